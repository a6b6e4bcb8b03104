// The JPEG reader: sequential JPEG through libjpeg, with its errors turned into ours.
#include "platform/graphics/pictures.h"
#include "platform/graphics/picturecheck.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

// jpeglib.h needs size_t and FILE declared before it, and jerror.h needs jpeglib.h.
#include <jpeglib.h>
#include <jerror.h>

using namespace Qt::StringLiterals;
using namespace pictures;

// libjpeg reports fatal errors by calling error_exit, which must not return.
// Ours longjmps back to the setjmp in the small functions below. Between a
// setjmp and the libjpeg call that may jump, no C++ object with a destructor
// lives, and nothing is thrown: the C++ caller learns of the failure from the
// return value and throws once the libjpeg frames are gone.

namespace {

struct JpegErrorManager
{
    jpeg_error_mgr base; // first, so libjpeg's pointer to it is a pointer to us
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct JpegJob
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
};

void jpegErrorExit(j_common_ptr info)
{
    auto *error = reinterpret_cast<JpegErrorManager *>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings about damaged data (a truncated file, bad entropy codes) are fatal
// for us: libjpeg would otherwise fill the rest of the picture with grey.
void jpegEmitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    switch (info->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
        ++info->err->num_warnings;
        return;
    default:
        jpegErrorExit(info);
    }
}

void jpegOutputMessage(j_common_ptr)
{
}

// Reads the header and chooses the output colours. False when libjpeg failed.
bool jpegReadHeader(JpegJob *job, const uchar *data, unsigned long size)
{
    if (setjmp(job->error.jump))
        return false;
    jpeg_create_decompress(&job->info);
    jpeg_mem_src(&job->info, data, size);
    jpeg_read_header(&job->info, TRUE);
    // Other colour spaces keep libjpeg's choice; the caller refuses them.
    if (job->info.jpeg_color_space == JCS_GRAYSCALE)
        job->info.out_color_space = JCS_GRAYSCALE;
    else if (job->info.jpeg_color_space == JCS_YCbCr || job->info.jpeg_color_space == JCS_RGB)
        job->info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&job->info);
    return true;
}

void jpegDecodeRows(JpegJob *job, uchar *bits, qsizetype bytesPerLine)
{
    jpeg_decompress_struct *info = &job->info;
    jpeg_start_decompress(info);
    const JDIMENSION width = info->output_width;
    const int components = info->output_components;
    // Allocated from libjpeg's own pool, so a jump out of here cannot leak it.
    JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                width * JDIMENSION(components), 1);
    while (info->output_scanline < info->output_height) {
        QRgb *out = reinterpret_cast<QRgb *>(bits + qsizetype(info->output_scanline) * bytesPerLine);
        if (jpeg_read_scanlines(info, row, 1) != 1)
            ERREXIT(info, JERR_INPUT_EOF);
        const JSAMPLE *src = row[0];
        if (components == 1) {
            for (JDIMENSION x = 0; x < width; ++x)
                out[x] = qRgb(src[x], src[x], src[x]);
        } else {
            for (JDIMENSION x = 0; x < width; ++x, src += 3)
                out[x] = qRgb(src[0], src[1], src[2]);
        }
    }
    jpeg_finish_decompress(info);
}

// Decodes into an image the caller allocated. False when libjpeg failed.
bool jpegDecode(JpegJob *job, uchar *bits, qsizetype bytesPerLine)
{
    if (setjmp(job->error.jump))
        return false;
    jpegDecodeRows(job, bits, bytesPerLine);
    return true;
}

QString jpegMessage(const JpegJob &job)
{
    return u"JPEG: "_s + QString::fromLatin1(job.error.message);
}

// Releases libjpeg's memory however readJpeg leaves; jpeg_destroy is safe on a
// zeroed or half-created object.
struct JpegJobCleanup
{
    JpegJob *job;
    ~JpegJobCleanup() { jpeg_destroy_decompress(&job->info); }
};

} // namespace

QImage readJpeg(QByteArrayView bytes)
{
    // Plain C structures: zeroing is their proper start state.
    auto job = std::make_unique<JpegJob>();
    std::memset(job.get(), 0, sizeof(JpegJob));
    job->info.err = jpeg_std_error(&job->error.base);
    job->error.base.error_exit = jpegErrorExit;
    job->error.base.emit_message = jpegEmitMessage;
    job->error.base.output_message = jpegOutputMessage;
    const JpegJobCleanup cleanup{job.get()};

    if (!jpegReadHeader(job.get(), reinterpret_cast<const uchar *>(bytes.data()),
                        static_cast<unsigned long>(bytes.size())))
        fail(jpegMessage(*job));
    const J_COLOR_SPACE space = job->info.jpeg_color_space;
    if (space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB)
        fail(u"JPEG: unsupported colour space (CMYK or YCCK)"_s);
    // A progressive picture needs its whole coefficient array in memory; the
    // program's own pictures are sequential.
    if (job->info.progressive_mode)
        fail(u"JPEG: progressive pictures are not supported"_s);
    checkSize(u"JPEG"_s, job->info.output_width, job->info.output_height);

    QImage image(int(job->info.output_width), int(job->info.output_height), QImage::Format_RGB32);
    if (image.isNull())
        fail(u"JPEG: out of memory"_s);
    if (!jpegDecode(job.get(), image.bits(), image.bytesPerLine()))
        fail(jpegMessage(*job));
    return image;
}
