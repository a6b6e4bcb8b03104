// The PNG reader: chunks, zlib inflate, row filters, Adam7 interlacing and every colour type.
#include "platform/graphics/pictures.h"
#include "platform/graphics/picturecheck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

using namespace Qt::StringLiterals;
using namespace pictures;

namespace {

// The caller has checked that the bytes are there.
quint32 readBigEndian32(const uchar *p)
{
    // Assembles four bytes, most significant first, the order PNG uses for chunk lengths, CRCs and
    // header fields.
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// Every PNG file starts with these eight bytes; readPng compares them before reading any chunk.
constexpr uchar kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Fields of the IHDR chunk. Width and height are held as qint64 so that products such as width
// times channels times depth cannot overflow; channels is derived from the colour type.
struct PngHeader
{
    qint64 width = 0;
    qint64 height = 0;
    int depth = 0;
    int colourType = 0;
    bool interlaced = false;
    int channels = 0;
};

// One reduced image of the Adam7 scheme (or the whole image when not interlaced).
struct PngPass
{
    // A pass takes the pixels at columns xStart, xStart + xStep, … and rows yStart, yStart +
    // yStep, …
    int xStart, yStart, xStep, yStep;
};

// The seven Adam7 passes in the order their data appears in the stream.
constexpr PngPass kAdam7[7] = {
    {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
};
// A non-interlaced image is read as one pass covering every pixel.
constexpr PngPass kWholeImage[1] = {{0, 0, 1, 1}};

// Pixels a pass has along one side, rounding up. Size 10, start 4, step 8 gives (10 − 4 + 7) / 8 =
// 1; size 3 with start 4 gives 0.
qint64 passSpan(qint64 size, int start, int step)
{
    return size > start ? (size - start + step - 1) / step : 0;
}

// Packed bytes for one scanline without its filter byte, rounded up to whole bytes: 5 pixels of
// one channel at depth 2 take (10 + 7) / 8 = 2 bytes.
qint64 pngRowBytes(const PngHeader &header, qint64 pixels)
{
    return (pixels * header.channels * header.depth + 7) / 8;
}

// The decompressed size of the filtered scanlines of all passes.
qint64 pngRawSize(const PngHeader &header)
{
    // Each non-empty row adds one filter byte plus its packed bytes: a plain 10 × 3 8-bit
    // truecolour image needs 3 × (1 + 30) = 93 bytes.
    qint64 total = 0;
    const PngPass *passes = header.interlaced ? kAdam7 : kWholeImage;
    const int passCount = header.interlaced ? 7 : 1;
    for (int i = 0; i < passCount; ++i) {
        const qint64 w = passSpan(header.width, passes[i].xStart, passes[i].xStep);
        const qint64 h = passSpan(header.height, passes[i].yStart, passes[i].yStep);
        // An empty pass has no scanlines at all, not even filter bytes.
        if (w > 0 && h > 0)
            total += h * (1 + pngRowBytes(header, w));
    }
    return total;
}

// Validates a 13-byte IHDR body and fills in channels; any unknown or inconsistent value raises
// EInvalidGraphic.
PngHeader parsePngHeader(const uchar *data, quint32 length)
{
    if (length != 13)
        fail(u"PNG: bad IHDR length %1"_s.arg(length));
    PngHeader header;
    const quint32 width = readBigEndian32(data);
    const quint32 height = readBigEndian32(data + 4);
    // The PNG standard limits each side to 31 bits, so larger values get their own message before
    // the general size check.
    if (width > 0x7fffffffu || height > 0x7fffffffu)
        fail(u"PNG: bad picture size %1 x %2"_s.arg(width).arg(height));
    header.width = width;
    header.height = height;
    checkSize(u"PNG"_s, header.width, header.height);
    header.depth = data[8];
    header.colourType = data[9];
    const int depth = header.depth;
    bool depthOk = false;
    // Allowed bit depths depend on the colour type; 16-bit palette images and sub-byte truecolour
    // or alpha images are rejected.
    switch (header.colourType) {
    case 0: // greyscale
        header.channels = 1;
        depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case 2: // truecolour
        header.channels = 3;
        depthOk = depth == 8 || depth == 16;
        break;
    case 3: // palette
        header.channels = 1;
        depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    case 4: // greyscale with alpha
        header.channels = 2;
        depthOk = depth == 8 || depth == 16;
        break;
    case 6: // truecolour with alpha
        header.channels = 4;
        depthOk = depth == 8 || depth == 16;
        break;
    default:
        fail(u"PNG: bad colour type %1"_s.arg(header.colourType));
    }
    if (!depthOk)
        fail(u"PNG: bad bit depth %1 for colour type %2"_s.arg(depth).arg(header.colourType));
    if (data[10] != 0)
        fail(u"PNG: unknown compression method %1"_s.arg(data[10]));
    if (data[11] != 0)
        fail(u"PNG: unknown filter method %1"_s.arg(data[11]));
    if (data[12] > 1)
        fail(u"PNG: unknown interlace method %1"_s.arg(data[12]));
    // Only methods 0 and 1 remain here, so interlacing means Adam7.
    header.interlaced = data[12] == 1;
    return header;
}

// Inflates the concatenated IDAT data chunk by chunk into a buffer that grows
// with what the stream really yields, never past the size the header implies:
// a header that promises a huge picture costs nothing until the data is there.
class PngInflater
{
public:
    // The zero-initialised z_stream leaves the allocator fields null, so zlib uses its default
    // allocator; failure to start raises rather than leaving a half-built object.
    explicit PngInflater(qint64 expected) : m_expected(expected)
    {
        if (inflateInit(&m_stream) != Z_OK)
            fail(u"PNG: cannot start zlib"_s);
    }
    // Releases zlib's internal state, including when a later chunk makes readPng throw.
    ~PngInflater() { inflateEnd(&m_stream); }
    // Copying would share zlib's internal state between two objects, so it is forbidden.
    PngInflater(const PngInflater &) = delete;
    PngInflater &operator=(const PngInflater &) = delete;

    // Called once per IDAT chunk in file order; zlib keeps its state between calls, so a stream
    // split across chunks at any byte inflates the same as one chunk.
    void feed(const uchar *data, quint32 length)
    {
        // Compressed data past the end of the stream or past the image is
        // ignored, as other readers do.
        if (m_ended || m_produced == m_expected)
            return;
        m_stream.next_in = const_cast<Bytef *>(data);
        m_stream.avail_in = length;
        // Stops as soon as the expected size is reached, so surplus compressed data is never
        // inflated.
        while (m_stream.avail_in > 0 && m_produced < m_expected) {
            // The buffer grows only when full: doubling from 64 KiB and capped at the expected
            // size, so an expected 200000 bytes grows 65536, 131072, 200000.
            if (qint64(m_out.size()) == m_produced) {
                const qint64 grown = std::min(m_expected, std::max<qint64>(qint64(m_out.size()) * 2, 65536));
                m_out.resize(size_t(grown));
            }
            m_stream.next_out = m_out.data() + m_produced;
            m_stream.avail_out = uInt(qint64(m_out.size()) - m_produced);
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            // Produced bytes are read back from how much output room zlib left unused.
            m_produced = qint64(m_out.size()) - m_stream.avail_out;
            if (result == Z_STREAM_END) {
                m_ended = true;
                break;
            }
            // No progress: not expected with input and room left, but never spin on it.
            if (result == Z_BUF_ERROR)
                break;
            if (result != Z_OK) {
                const QString detail = m_stream.msg ? QString::fromLatin1(m_stream.msg)
                                                    : u"error %1"_s.arg(result);
                fail(u"PNG: corrupt zlib stream (%1)"_s.arg(detail));
            }
        }
        // Clears the input so zlib holds no pointer into a chunk body after this call.
        m_stream.next_in = nullptr;
        m_stream.avail_in = 0;
    }

    // True only when the stream yielded exactly the size the header implies; readPng refuses
    // anything shorter.
    bool complete() const { return m_produced == m_expected; }
    // Holds m_expected bytes once complete() is true.
    uchar *data() { return m_out.data(); }

private:
    z_stream m_stream{};
    std::vector<uchar> m_out;
    qint64 m_expected;
    qint64 m_produced = 0;
    bool m_ended = false;
};

// The Paeth predictor picks whichever neighbour is closest to left + up − upLeft, preferring left,
// then up. With 10, 20, 15: p = 15, distances 5, 5, 0, so 15 is chosen.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes the row's filter in place; prior is the row above after unfiltering,
// or null for the first row of a pass.
void unfilterRow(int type, uchar *row, const uchar *prior, qint64 length, int pixelBytes)
{
    // Neighbours outside the row or above the first row count as 0; all sums wrap modulo 256
    // through the uchar casts.
    switch (type) {
    case 0:
        break;
    case 1: // Sub
        // The first pixel's bytes have no left neighbour and stay as they are.
        for (qint64 i = pixelBytes; i < length; ++i)
            row[i] = uchar(row[i] + row[i - pixelBytes]);
        break;
    case 2: // Up
        // With no prior row, Up adds zero, so the row is left unchanged.
        if (prior)
            for (qint64 i = 0; i < length; ++i)
                row[i] = uchar(row[i] + prior[i]);
        break;
    case 3: // Average
        for (qint64 i = 0; i < length; ++i) {
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int up = prior ? prior[i] : 0;
            // The average is truncated: left 3 and up 4 add 3.
            row[i] = uchar(row[i] + (left + up) / 2);
        }
        break;
    case 4: // Paeth
        for (qint64 i = 0; i < length; ++i) {
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int up = prior ? prior[i] : 0;
            const int upLeft = prior && i >= pixelBytes ? prior[i - pixelBytes] : 0;
            row[i] = uchar(row[i] + paeth(left, up, upLeft));
        }
        break;
    default:
        fail(u"PNG: bad filter type %1"_s.arg(type));
    }
}

struct PngColours
{
    // Entries start transparent black; PLTE fills them opaque and tRNS may lower their alpha.
    QRgb palette[256] = {};
    int paletteSize = 0;
    bool hasTransparentColour = false; // a tRNS colour for greyscale or truecolour
    // Held at the header's full depth and compared with raw samples before scaling, so 16-bit keys
    // must match exactly.
    quint16 transparent[3] = {};
    // Chooses ARGB32 over RGB32 for the output image.
    bool hasAlpha = false;
};

// Sample number index of a row at the header's bit depth, at full precision.
inline int pngSample(const uchar *row, qint64 index, int depth)
{
    // For depths below 8, samples are packed from the high bit down: depth 2, index 5 is bit 10,
    // byte 1, shifted right by 8 − 2 − 2 = 4 and masked with 3.
    switch (depth) {
    case 8: return row[index];
    case 16: return row[index * 2] << 8 | row[index * 2 + 1];
    default: {
        const qint64 bit = index * depth;
        return row[bit / 8] >> (8 - depth - bit % 8) & ((1 << depth) - 1);
    }
    }
}

// A sample scaled to 8 bits: 16-bit samples keep their high byte.
inline int pngTo8(int sample, int depth)
{
    // Smaller depths scale up to fill 0–255: at depth 4, sample 1 becomes 17 and 15 becomes 255.
    if (depth == 16)
        return sample >> 8;
    if (depth == 8)
        return sample;
    return sample * 255 / ((1 << depth) - 1);
}

// Writes pixels to out, out + outStep, …, so an Adam7 pass lands on every xStep-th column of the
// image row.
void convertPngRow(const PngHeader &header, const PngColours &colours, const uchar *row, qint64 pixels,
                   QRgb *out, int outStep)
{
    const int depth = header.depth;
    for (qint64 x = 0; x < pixels; ++x, out += outStep) {
        switch (header.colourType) {
        case 0: {
            const int v = pngSample(row, x, depth);
            const int grey = pngTo8(v, depth);
            const bool clear = colours.hasTransparentColour && v == colours.transparent[0];
            *out = qRgba(grey, grey, grey, clear ? 0 : 255);
            break;
        }
        case 2: {
            const int r = pngSample(row, x * 3, depth);
            const int g = pngSample(row, x * 3 + 1, depth);
            const int b = pngSample(row, x * 3 + 2, depth);
            const bool clear = colours.hasTransparentColour && r == colours.transparent[0]
                               && g == colours.transparent[1] && b == colours.transparent[2];
            *out = qRgba(pngTo8(r, depth), pngTo8(g, depth), pngTo8(b, depth), clear ? 0 : 255);
            break;
        }
        case 3: {
            const int index = pngSample(row, x, depth);
            // The palette index is checked against the PLTE entry count, not 256, since shorter
            // palettes are allowed.
            if (index >= colours.paletteSize)
                fail(u"PNG: palette index %1 out of range"_s.arg(index));
            *out = colours.palette[index];
            break;
        }
        case 4: {
            const int grey = pngTo8(pngSample(row, x * 2, depth), depth);
            *out = qRgba(grey, grey, grey, pngTo8(pngSample(row, x * 2 + 1, depth), depth));
            break;
        }
        // Header validation leaves only colour type 6 here: four samples, the fourth being alpha.
        default: {
            *out = qRgba(pngTo8(pngSample(row, x * 4, depth), depth),
                         pngTo8(pngSample(row, x * 4 + 1, depth), depth),
                         pngTo8(pngSample(row, x * 4 + 2, depth), depth),
                         pngTo8(pngSample(row, x * 4 + 3, depth), depth));
            break;
        }
        }
    }
}

// raw holds each pass in turn, every row being a filter byte followed by rowBytes packed bytes,
// exactly as pngRawSize counted them.
QImage decodePngPixels(const PngHeader &header, const PngColours &colours, uchar *raw)
{
    // The casts to int are within range because checkSize has already limited each side to
    // kMaxPictureSide.
    QImage image(int(header.width), int(header.height),
                 colours.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        fail(u"PNG: out of memory"_s);
    // Filters work on whole bytes, so depths below 8 use a distance of 1; 16-bit RGBA uses 8.
    const int pixelBytes = std::max(1, header.channels * header.depth / 8);
    const PngPass *passes = header.interlaced ? kAdam7 : kWholeImage;
    const int passCount = header.interlaced ? 7 : 1;
    for (int p = 0; p < passCount; ++p) {
        const PngPass &pass = passes[p];
        const qint64 w = passSpan(header.width, pass.xStart, pass.xStep);
        const qint64 h = passSpan(header.height, pass.yStart, pass.yStep);
        // Empty passes contribute no bytes to raw, so they are skipped without advancing it.
        if (w == 0 || h == 0)
            continue;
        const qint64 rowBytes = pngRowBytes(header, w);
        const uchar *prior = nullptr;
        for (qint64 y = 0; y < h; ++y) {
            const int filter = raw[0];
            uchar *row = raw + 1;
            unfilterRow(filter, row, prior, rowBytes, pixelBytes);
            // Each pass row maps to image row yStart + y × yStep.
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(pass.yStart + y * pass.yStep)));
            convertPngRow(header, colours, row, w, out + pass.xStart, pass.xStep);
            // Unfiltering is in place, so the previous row within raw already holds plain bytes
            // for the next row's Up, Average and Paeth.
            prior = row;
            raw += 1 + rowBytes;
        }
    }
    return image;
}

QString chunkName(const uchar *type)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(type), 4);
}

bool isChunk(const uchar *type, const char *name)
{
    return std::memcmp(type, name, 4) == 0;
}

} // namespace

// Walks the chunks in file order, checking length, type letters and CRC for each, then decodes
// only after IEND once every IDAT byte has been inflated.
QImage readPng(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qint64 size = bytes.size();
    if (size < qint64(sizeof kPngSignature) || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0)
        fail(u"PNG: bad signature"_s);

    PngHeader header;
    PngColours colours;
    std::unique_ptr<PngInflater> inflater;
    bool seenHeader = false;
    bool seenPalette = false;
    bool idatEnded = false;
    qint64 pos = sizeof kPngSignature;
    for (;;) {
        // Reaching the end of the bytes without having broken out at IEND is an error.
        if (pos == size)
            fail(u"PNG: missing IEND chunk"_s);
        if (size - pos < 8)
            fail(u"PNG: truncated chunk header"_s);
        const quint32 length = readBigEndian32(data + pos);
        const uchar *type = data + pos + 4;
        // Chunk types must consist of ASCII letters only.
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                fail(u"PNG: bad chunk type"_s);
        const QString name = chunkName(type);
        if (length > 0x7fffffffu)
            fail(u"PNG: chunk %1 too long"_s.arg(name));
        // After the 8-byte length and type there must be room for the body plus a 4-byte CRC.
        if (size - pos - 8 < qint64(length) + 4)
            fail(u"PNG: truncated chunk %1"_s.arg(name));
        const uchar *body = type + 4;
        // The CRC covers the type and the body but not the length field.
        const bool crcOk = crc32(crc32(0, nullptr, 0), type, uInt(length) + 4) == readBigEndian32(body + length);
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // (A fuzzing build skips this, so that mutated chunks reach the decoder.)
        if (!crcOk)
            fail(u"PNG: bad CRC in chunk %1"_s.arg(name));
#else
        Q_UNUSED(crcOk);
#endif
        // Skips past length, type, body and CRC: 12 bytes plus the body.
        pos += 12 + qint64(length);

        const bool isHeader = isChunk(type, "IHDR");
        if (!seenHeader && !isHeader)
            fail(u"PNG: first chunk is %1, not IHDR"_s.arg(name));
        const bool isData = isChunk(type, "IDAT");
        // Once the data has begun, any other chunk ends it, so a later IDAT is refused.
        if (inflater && !isData)
            idatEnded = true;

        if (isHeader) {
            if (seenHeader)
                fail(u"PNG: duplicate IHDR"_s);
            header = parsePngHeader(body, length);
            // Alpha follows from the colour type here; tRNS may turn it on later for the other
            // types.
            colours.hasAlpha = header.colourType == 4 || header.colourType == 6;
            seenHeader = true;
        } else if (isChunk(type, "PLTE")) {
            if (seenPalette)
                fail(u"PNG: duplicate PLTE"_s);
            if (inflater)
                fail(u"PNG: PLTE after IDAT"_s);
            if (header.colourType == 0 || header.colourType == 4)
                fail(u"PNG: PLTE in a greyscale picture"_s);
            // A palette has between 1 and 256 entries of three bytes each.
            if (length == 0 || length % 3 != 0 || length / 3 > 256)
                fail(u"PNG: bad PLTE length %1"_s.arg(length));
            seenPalette = true;
            // Truecolour pictures may carry a suggested palette; only colour type 3 uses it.
            if (header.colourType == 3) {
                colours.paletteSize = int(length / 3);
                for (int i = 0; i < colours.paletteSize; ++i)
                    colours.palette[i] = qRgb(body[i * 3], body[i * 3 + 1], body[i * 3 + 2]);
            }
        } else if (isChunk(type, "tRNS")) {
            // tRNS is ancillary: a misplaced or malformed one is ignored, as other readers do.
            if (inflater)
                continue;
            // Entries beyond the tRNS length keep alpha 255; a tRNS longer than the palette is
            // ignored.
            if (header.colourType == 3 && seenPalette && qint64(length) <= colours.paletteSize) {
                for (quint32 i = 0; i < length; ++i)
                    colours.palette[i] = qRgba(qRed(colours.palette[i]), qGreen(colours.palette[i]),
                                               qBlue(colours.palette[i]), body[i]);
                colours.hasAlpha = true;
            } else if (header.colourType == 0 && length == 2) {
                // A greyscale key is one 16-bit value and a truecolour key three; other lengths
                // leave the picture opaque.
                colours.transparent[0] = quint16(body[0] << 8 | body[1]);
                colours.hasTransparentColour = colours.hasAlpha = true;
            } else if (header.colourType == 2 && length == 6) {
                for (int i = 0; i < 3; ++i)
                    colours.transparent[i] = quint16(body[i * 2] << 8 | body[i * 2 + 1]);
                colours.hasTransparentColour = colours.hasAlpha = true;
            }
        } else if (isData) {
            if (idatEnded)
                fail(u"PNG: IDAT chunks are not consecutive"_s);
            if (!inflater) {
                // Palette images need PLTE before their data, because the inflater sizing and
                // decoding happen without revisiting earlier chunks.
                if (header.colourType == 3 && !seenPalette)
                    fail(u"PNG: missing PLTE before IDAT"_s);
                // Created on the first IDAT, when IHDR is final, sized from the header.
                inflater = std::make_unique<PngInflater>(pngRawSize(header));
            }
            inflater->feed(body, length);
        } else if (isChunk(type, "IEND")) {
            // Bytes after IEND are never looked at.
            break;
        } else if (!(type[0] & 0x20)) {
            // A lowercase first letter marks a chunk safe to skip; this one is not.
            fail(u"PNG: unknown critical chunk %1"_s.arg(name));
        }
    }

    if (!inflater)
        fail(u"PNG: missing IDAT chunk"_s);
    if (!inflater->complete())
        fail(u"PNG: image data too short"_s);
    // Only a complete buffer reaches decoding, so every row decodePngPixels reads exists.
    return decodePngPixels(header, colours, inflater->data());
}
