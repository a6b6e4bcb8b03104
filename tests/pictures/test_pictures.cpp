// Tests of the picture readers: decoded pixels against Qt's own readers, and bad input of every kind.
#include "platform/core/exceptions.h"
#include "platform/core/warmup.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/pictures.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImageWriter>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

// Selects the decoder a test row uses; rows store it as an int and cast it back with
// Reader(reader), and Any, like any value outside the first three, goes through decodeAny and its
// dispatch by signature.
enum class Reader { Bmp, Png, Jpeg, Any };

// The program's own dispatch by signature, with every format registered.
QImage decodeAny(const QByteArray &bytes)
{
    // A function-local static, so the PNG and JPEG readers are registered once, on the first call
    // only; decodedAheadFollowsTheRegistry runs before any test that calls this and needs them
    // still unregistered.
    static const bool registered = [] {
        TPicture::RegisterPngAndJpeg();
        return true;
    }();
    // The flag exists only to run the lambda once; nothing reads it.
    Q_UNUSED(registered);
    return TPicture::decode(bytes);
}

// Calls one reader directly, so a test can check it apart from the signature dispatch that
// decodeAny uses.
QImage decode(Reader reader, const QByteArray &bytes)
{
    switch (reader) {
    case Reader::Bmp: return readBmp(bytes);
    case Reader::Png: return readPng(bytes);
    case Reader::Jpeg: return readJpeg(bytes);
    case Reader::Any: break;
    }
    return decodeAny(bytes);
}

// A deterministic scramble, so fixtures have busy pixels that exercise every
// filter and every bit of a sample.
quint32 noise(quint32 x, quint32 y, quint32 c)
{
    // Each coordinate is multiplied by its own constant and the products are combined with xor.
    // Two xor-shift rounds around a multiply then carry high bits down, so the low bits that
    // callers keep with % or & change from pixel to pixel too.
    quint32 h = x * 0x9e3779b1u ^ y * 0x85ebca77u ^ c * 0xc2b2ae3du;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}

// Most significant byte first, as PNG stores chunk lengths, CRCs and IHDR fields; char() keeps
// only the low 8 bits of each shift.
void putBigEndian32(QByteArray &out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// Least significant byte first, the order of every numeric field in a bitmap header.
void putLittleEndian16(QByteArray &out, quint32 v)
{
    out.append(char(v)).append(char(v >> 8));
}

void putLittleEndian32(QByteArray &out, quint32 v)
{
    putLittleEndian16(out, v);
    putLittleEndian16(out, v >> 16);
}

// Overwrites one little-endian 32-bit bitmap field in place, so a test can corrupt a single header
// value; offset + 3 must lie inside bytes.
void patchLittleEndian32(QByteArray &bytes, int offset, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(v >> (8 * i));
}

// Writes a big-endian 16-bit value in place; used for the height and width fields of a JPEG frame
// header.
void patchBigEndian16(QByteArray &bytes, qsizetype offset, quint32 v)
{
    bytes[offset] = char(v >> 8);
    bytes[offset + 1] = char(v);
}

// The first pixel where the pictures differ by more than tolerance in a
// channel, as text; empty when they match.
QString difference(const QImage &ours, const QImage &reference, int tolerance)
{
    // A size mismatch is reported alone, before any pixel is compared.
    if (ours.size() != reference.size())
        return u"size %1x%2, reference %3x%4"_s.arg(ours.width()).arg(ours.height())
            .arg(reference.width()).arg(reference.height());
    // Both sides go to ARGB32 so that every scanline can be read as QRgb, whether the source was
    // RGB32, indexed or greyscale.
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = rowA[x];
            const QRgb q = rowB[x];
            // A fully transparent pixel has no colour to compare; Qt makes it black.
            if (qAlpha(p) == 0 && qAlpha(q) == 0)
                continue;
            // Each channel is checked on its own, alpha included: with tolerance 1, 0x7f against
            // 0x80 passes, while 0x7e against 0x80 fails and ends the search at that pixel.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                return u"pixel %1,%2: ours %3, reference %4"_s.arg(x).arg(y)
                    .arg(p, 8, 16, QLatin1Char('0')).arg(q, 8, 16, QLatin1Char('0'));
        }
    }
    // An empty string means a match; callers test it with isEmpty().
    return {};
}

// ---------------------------------------------------------------------------
// Bitmaps built by hand

struct BmpFile
{
    // Width and height of the picture in pixels; the stored height turns negative when topDown is
    // set.
    int width = 4;
    int height = 3;
    // 24 writes blue, green and red bytes with no palette; any other depth is packed as palette
    // indices of that many bits.
    int depth = 24;
    bool topDown = false;
    // 40 is the basic info header; 108 and 124 give the longer V4 and V5 headers, padded with
    // zeros.
    quint32 headerSize = 40;
    // Written verbatim into the compression field, while the pixels stay uncompressed; the error
    // tests rely on this.
    quint32 compression = 0;
    int paletteSize = 0;           // 0: 2^depth entries, written as "colours used" 0
    // Shortens only the last row written to the file to the bytes its pixels need.
    bool dropLastRowPadding = false;
    // The callback's result goes straight into the packed bits, so it must fit in depth bits;
    // values that do not fit spill into neighbouring pixels.
    std::function<int(int, int)> index = {}; // palette index at x, y; default: noise
};

QByteArray makeBmp(const BmpFile &f)
{
    // The palette length: the given size, or every value the depth can hold (depth 4 gives 16),
    // and none for 24-bit.
    const int colours = f.depth <= 8 ? (f.paletteSize ? f.paletteSize : 1 << f.depth) : 0;
    // Rows are padded to whole 32-bit words: width 5 at 24 bits is 120 bits, so (120 + 31) / 32 *
    // 4 = 16 bytes, 15 of pixels and 1 of padding; width 4 needs exactly 12 bytes and gets no
    // padding.
    const int stride = (f.width * f.depth + 31) / 32 * 4;
    // The 14-byte file header, the info header, then 4 bytes per palette entry: a full 8-bit
    // palette after a 40-byte header puts the pixels at 14 + 40 + 1024 = 1078.
    const quint32 pixelOffset = 14 + f.headerSize + 4 * colours;
    QByteArray pixels;
    for (int row = 0; row < f.height; ++row) {
        // Bitmaps store the bottom row first unless the height is negative; mapping the stored row
        // back to the picture row y gives a picture the same pixels in both orders.
        const int y = f.topDown ? row : f.height - 1 - row;
        QByteArray line(stride, '\0');
        for (int x = 0; x < f.width; ++x) {
            if (f.depth == 24) {
                // The file order is blue, green, red, so channel 0 of the noise ends up as the
                // decoded red.
                line[x * 3] = char(noise(x, y, 2));
                line[x * 3 + 1] = char(noise(x, y, 1));
                line[x * 3 + 2] = char(noise(x, y, 0));
                continue;
            }
            // Without a callback the index is reduced modulo the palette length, so it always
            // names a palette entry.
            const int value = f.index ? f.index(x, y) : int(noise(x, y, 0) % quint32(colours));
            const int bit = x * f.depth;
            // Packs indices from the most significant bit: at depth 4, x = 0 shifts by 4 into the
            // high nibble and x = 1 shifts by 0 into the low one; at depth 1, x = 3 shifts by 8 -
            // 1 - 3 = 4.
            line[bit / 8] = char(uchar(line[bit / 8]) | value << (8 - f.depth - bit % 8));
        }
        // For width 5 at 24 bits this keeps 15 of the 16 bytes; the file size and image size
        // fields are written afterwards, from the shortened data.
        if (row == f.height - 1 && f.dropLastRowPadding)
            line.truncate((f.width * f.depth + 7) / 8);
        pixels += line;
    }
    QByteArray out("BM");
    // The file header: total size, four reserved zero bytes, then the pixel offset at byte 10.
    putLittleEndian32(out, pixelOffset + pixels.size());
    putLittleEndian32(out, 0);
    putLittleEndian32(out, pixelOffset);
    // The info header starts at byte 14: header size, width at 18, height at 22, planes at 26, bit
    // depth at 28 and compression at 30. The error tests patch these offsets.
    putLittleEndian32(out, f.headerSize);
    putLittleEndian32(out, quint32(f.width));
    // The height goes out in two's complement, so a top-down bitmap stores -height.
    putLittleEndian32(out, quint32(f.topDown ? -f.height : f.height));
    putLittleEndian16(out, 1);
    putLittleEndian16(out, quint32(f.depth));
    putLittleEndian32(out, f.compression);
    putLittleEndian32(out, quint32(pixels.size()));
    putLittleEndian32(out, 2835);
    putLittleEndian32(out, 2835);
    // Colours used, at byte 46: 0 leaves the palette length implied by the bit depth.
    putLittleEndian32(out, f.paletteSize);
    putLittleEndian32(out, 0);
    // The fields of the V4/V5 headers stay zero: no colour masks, no colour space.
    out.append(QByteArray(f.headerSize - 40, '\0'));
    // Each palette entry is blue, green, red and a zero byte, 4 bytes that match the 4 * colours
    // in pixelOffset.
    for (int i = 0; i < colours; ++i) {
        out.append(char(noise(i, 0, 9))).append(char(noise(i, 0, 8))).append(char(noise(i, 0, 7)));
        out.append('\0');
    }
    return out + pixels;
}

// ---------------------------------------------------------------------------
// PNG files built by hand

QByteArray pngChunk(const char *type, const QByteArray &body)
{
    // The length counts only the body; the CRC, from zlib's crc32 starting at 0, covers the 4-byte
    // type and the body but not the length. type must point to at least 4 bytes.
    QByteArray out;
    putBigEndian32(out, quint32(body.size()));
    const QByteArray typed = QByteArray(type, 4) + body;
    out += typed;
    putBigEndian32(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
    return out;
}

// The parameters come in a different order from the IHDR bytes, which are width, height, depth,
// colour type, compression, filter and interlace: 13 bytes of body, 25 bytes for the whole chunk.
QByteArray pngHeader(quint32 width, quint32 height, int depth, int colourType, int interlace = 0,
                     int compression = 0, int filter = 0)
{
    QByteArray body;
    putBigEndian32(body, width);
    putBigEndian32(body, height);
    body.append(char(depth)).append(char(colourType)).append(char(compression)).append(char(filter))
        .append(char(interlace));
    return pngChunk("IHDR", body);
}

QByteArray pngFile(const QList<QByteArray> &chunks)
{
    // The 8-byte PNG signature, with its length given explicitly so that the escape bytes are
    // taken verbatim.
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    for (const QByteArray &chunk : chunks)
        out += chunk;
    return out;
}

// compressBound gives the largest possible output; the buffer is cut back to the size compress2
// reports, at the highest compression level, 9.
QByteArray zlibCompress(const QByteArray &raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
              uLong(raw.size()), 9);
    out.truncate(qsizetype(size));
    return out;
}

// Picks whichever neighbour is closest to left + up - upper-left, with ties going to left, then
// up: for a = 10, b = 20, c = 15, p = 15 and pc = 0, so upper-left wins.
int paethPredictor(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Applies filter type to one scanline; prior is the unfiltered row above (zeros for the first).
QByteArray filterRow(int type, const QByteArray &row, const QByteArray &prior, int pixelBytes)
{
    // The filter type byte leads each row. Neighbours left of the first pixel count as zero, the
    // average rounds down, and char() wraps the difference modulo 256. Type 0, and any unknown
    // type, predicts 0 and copies the row unchanged.
    QByteArray out(1, char(type));
    for (int i = 0; i < row.size(); ++i) {
        const int x = uchar(row[i]);
        const int left = i >= pixelBytes ? uchar(row[i - pixelBytes]) : 0;
        const int up = uchar(prior[i]);
        const int upLeft = i >= pixelBytes ? uchar(prior[i - pixelBytes]) : 0;
        const int predicted = type == 1 ? left : type == 2 ? up : type == 3 ? (left + up) / 2
                            : type == 4 ? paethPredictor(left, up, upLeft) : 0;
        out.append(char(x - predicted));
    }
    return out;
}

struct PngFile
{
    // The defaults give an 8-bit truecolour picture of odd size, so rows and Adam7 passes are not
    // whole multiples of a byte or a block.
    int width = 13;
    int height = 11;
    int depth = 8;
    // The PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
    int colourType = 2;
    bool interlaced = false;
    int paletteSize = 0; // colour type 3: 0 means 2^depth entries
    QByteArray transparency = {}; // the tRNS body, if any
    // Must be at least 1; a count larger than the compressed stream gives one-byte chunks.
    int idatPieces = 1;      // the compressed stream split over this many IDAT chunks
    QList<QByteArray> extraBeforeData = {}; // whole chunks placed between the header and the data
    QList<QByteArray> extraAfterData = {}; // whole chunks between the data and IEND
};

int pngChannels(int colourType)
{
    // Samples per pixel for each colour type; palette and greyscale both fall to the default of 1.
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// The unfiltered scanlines of one pass (or of the whole picture).
QList<QByteArray> pngPassRows(const PngFile &f, int x0, int y0, int dx, int dy)
{
    // colours matters only for a palette picture, where the samples are indices.
    const int channels = pngChannels(f.colourType);
    const int colours = f.paletteSize ? f.paletteSize : 1 << f.depth;
    QList<QByteArray> rows;
    // Samples rows y0, y0 + dy, ... and columns x0, x0 + dx, ...; the whole picture uses a start
    // of 0 and a step of 1.
    for (int y = y0; y < f.height; y += dy) {
        QByteArray bits;
        int bitCount = 0;
        quint32 accumulator = 0;
        for (int x = x0; x < f.width; x += dx) {
            for (int c = 0; c < channels; ++c) {
                quint32 v = noise(x, y, c);
                // Palette samples become indices within the palette; other samples are masked to
                // depth bits, up to 0xffff at 16 bits.
                v = f.colourType == 3 ? v % quint32(colours) : v & ((1u << f.depth) - 1);
                // Make a few pixels hit the tRNS colour exactly.
                if (f.colourType != 3 && (x + y) % 5 == 0 && f.transparency.size() >= 2 * (c + 1))
                    v = uchar(f.transparency[2 * c]) << 8 | uchar(f.transparency[2 * c + 1]);
                // Samples are shifted in most significant bit first, and a byte is emitted
                // whenever 8 bits are waiting; at 16 bits at most 7 + 16 bits are held, well
                // inside 32.
                accumulator = accumulator << f.depth | v;
                bitCount += f.depth;
                while (bitCount >= 8) {
                    bits.append(char(accumulator >> (bitCount - 8)));
                    bitCount -= 8;
                }
            }
        }
        // A part byte at the end of a row is left-aligned with zero fill: 3 pixels at 1 bit give 3
        // bits, shifted left by 5.
        if (bitCount > 0)
            bits.append(char(accumulator << (8 - bitCount)));
        // A pass with no column inside the picture yields no bytes, and so no rows.
        if (!bits.isEmpty())
            rows.append(bits);
    }
    return rows;
}

// The filtered, uncompressed image data; rows cycle through all five filter types.
QByteArray pngRawData(const PngFile &f)
{
    // For each Adam7 pass: first column, first row, column step, row step.
    static const int adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const int whole[1][4] = {{0, 0, 1, 1}};
    // Bytes per whole pixel, the distance to the left neighbour when filtering; sub-byte depths
    // round down to 0, so the minimum of 1 applies (2-bit grey: 2 / 8 = 0, used as 1). RGBA at 16
    // bits gives 8.
    const int pixelBytes = std::max(1, pngChannels(f.colourType) * f.depth / 8);
    QByteArray raw;
    for (int p = 0; p < (f.interlaced ? 7 : 1); ++p) {
        const int *pass = f.interlaced ? adam7[p] : whole[0];
        // A pass whose first column is outside the picture contributes nothing, not even filter
        // bytes: in a 1-pixel-wide picture, passes 2, 4 and 6 are skipped here.
        if (f.width <= pass[0])
            continue; // empty pass: no rows at all
        const QList<QByteArray> rows = pngPassRows(f, pass[0], pass[1], pass[2], pass[3]);
        QByteArray prior;
        for (int y = 0; y < rows.size(); ++y) {
            // prior starts empty in each pass, so the first row of every pass is filtered against
            // zeros, as each pass is filtered on its own.
            if (prior.isEmpty())
                prior = QByteArray(rows[y].size(), '\0');
            // Adding the pass number to the row shifts where the cycle starts, so every pass meets
            // several of the five filter types.
            raw += filterRow((p + y) % 5, rows[y], prior, pixelBytes);
            prior = rows[y];
        }
    }
    return raw;
}

QByteArray makePng(const PngFile &f)
{
    // The chunk order is IHDR, PLTE for a palette, tRNS, the extras, the IDAT pieces, the extras
    // after them, then IEND; PLTE and tRNS precede the image data, as PNG requires.
    QList<QByteArray> chunks{pngHeader(f.width, f.height, f.depth, f.colourType, f.interlaced ? 1 : 0)};
    if (f.colourType == 3) {
        QByteArray palette;
        for (int i = 0; i < (f.paletteSize ? f.paletteSize : 1 << f.depth); ++i)
            palette.append(char(noise(i, 1, 0))).append(char(noise(i, 1, 1))).append(char(noise(i, 1, 2)));
        chunks.append(pngChunk("PLTE", palette));
    }
    if (!f.transparency.isEmpty())
        chunks.append(pngChunk("tRNS", f.transparency));
    chunks += f.extraBeforeData;
    const QByteArray stream = zlibCompress(pngRawData(f));
    // The chunk size is rounded up: a 250-byte stream in 3 pieces gives chunks of 84, 84 and 82
    // bytes.
    const qsizetype piece = (stream.size() + f.idatPieces - 1) / f.idatPieces;
    for (qsizetype at = 0; at < stream.size(); at += piece)
        chunks.append(pngChunk("IDAT", stream.mid(at, piece)));
    chunks += f.extraAfterData;
    chunks.append(pngChunk("IEND", {}));
    return pngFile(chunks);
}

// A small valid opaque picture, the starting point of the PNG error cases.
QList<QByteArray> validPngChunks()
{
    // The defaults are 8-bit truecolour, so these data match the hand-made IHDR for 4 x 3 at depth
    // 8, type 2. The chunks stay apart because tests index them as IHDR, IDAT and IEND.
    PngFile f;
    f.width = 4;
    f.height = 3;
    return {pngHeader(4, 3, 8, 2), pngChunk("IDAT", zlibCompress(pngRawData(f))), pngChunk("IEND", {})};
}

// ---------------------------------------------------------------------------
// Pictures written by Qt

QImage busyImage(int width, int height, QImage::Format format)
{
    // Drawn at ARGB32, then converted: alpha is noise only when the target is ARGB32, so every
    // other target starts out opaque.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Smooth gradients with a few hard edges, like artwork.
            const int r = (x * 255) / std::max(1, width - 1);
            // The max() keeps a one-pixel side from dividing by zero; blue alternates in 4 x 4
            // blocks.
            const int g = (y * 255) / std::max(1, height - 1);
            const int b = ((x / 4 + y / 4) % 2) ? 220 : 30;
            const int a = format == QImage::Format_ARGB32 ? int(noise(x, y, 3) % 256) : 255;
            image.setPixel(x, y, qRgba(r, g, b, a));
        }
    return image.convertToFormat(format);
}

// Writes through a QBuffer into bytes; quality -1 leaves the writer at its default. A failure
// calls qFatal, which stops the whole run, because the data functions build their fixtures with
// this and have no way to fail a row.
QByteArray qtWritten(const QImage &image, const char *format, int quality = -1, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("Qt could not write a %s fixture: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// Every index is taken modulo the table length, so each pixel names an entry in the colour table.
QImage qtIndexed(int width, int height, int colours)
{
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table.append(qRgb(int(noise(i, 2, 0) % 256), int(noise(i, 2, 1) % 256), int(noise(i, 2, 2) % 256)));
    image.setColorTable(table);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, uint(noise(x, y, 5) % uint(colours)));
    return image;
}

// Quality 90 unless given; progressive asks for a progressive JPEG, which the reader under test
// rejects.
QByteArray qtJpeg(int width, int height, QImage::Format format = QImage::Format_RGB32, int quality = 90,
                  bool progressive = false)
{
    return qtWritten(busyImage(width, height, format), "jpeg", quality, progressive);
}

// The offset of the first start-of-frame segment's height field.
qsizetype jpegFrameSizeOffset(const QByteArray &jpeg)
{
    // Looks for the baseline frame marker only. After the two marker bytes come a 2-byte length
    // and a 1-byte sample precision, so +5 reaches the height, with the width right after it. -1
    // when there is no such marker, as in a progressive file.
    const qsizetype sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    return sof < 0 ? -1 : sof + 5;
}

QByteArray jpegWithSize(int width, int height)
{
    // Only the frame header's size changes; the scan data still encode the 8 x 8 picture, so the
    // reader must check the size before reading the scan.
    QByteArray bytes = qtJpeg(8, 8);
    const qsizetype at = jpegFrameSizeOffset(bytes);
    patchBigEndian16(bytes, at, quint32(height));
    patchBigEndian16(bytes, at + 2, quint32(width));
    return bytes;
}

} // namespace

// QTest runs the private slots in the order they are declared, and calls each _data slot just
// before its test, once per row.
class TestPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First: it needs the PNG and JPEG readers not yet made available.
    void decodedAheadFollowsTheRegistry();
    void bitmapsMatchQt_data();
    void bitmapsMatchQt();
    void pngsMatchQt_data();
    void pngsMatchQt();
    void jpegsMatchQt_data();
    void jpegsMatchQt();
    void resourcePicturesMatchQt();
    void largestSizeIsAccepted_data();
    void largestSizeIsAccepted();
    void badInputIsRejected_data();
    void badInputIsRejected();
    void everyTruncationIsRejected_data();
    void everyTruncationIsRejected();
    void everyChangedPngByteIsRejected();
    void signatureChoosesTheReader_data();
    void signatureChoosesTheReader();
    void bitmapLastRowMayLackPadding();
};

namespace {

// The columns shared by the three comparison tests: the file, whether our reader must give ARGB32
// rather than RGB32, and the largest difference allowed per channel.
void addMatchColumns()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<int>("tolerance");
}

// Decodes with our reader and with Qt's; empty when they agree, else what differs.
QString matchProblem(Reader reader, const QByteArray &bytes, bool alpha, int tolerance)
{
    // Qt reads first, so a fixture Qt cannot read is reported as such, not blamed on our reader.
    QImage reference;
    if (!reference.loadFromData(bytes))
        return u"Qt cannot read the picture"_s;
    QImage ours;
    // Only EInvalidGraphic is turned into a message; any other exception leaves this function.
    try {
        ours = decode(reader, bytes);
    } catch (const EInvalidGraphic &e) {
        return u"our reader failed: "_s + e.message();
    }
    // The format must be exactly ARGB32 or RGB32; indexed or greyscale output fails here, even
    // when the pixels would match.
    if (ours.format() != (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32))
        return u"format %1, expected %2"_s.arg(int(ours.format())).arg(alpha ? u"ARGB32"_s : u"RGB32"_s);
    return difference(ours, reference, tolerance);
}

// Reads the current row, so it must be called from a test slot whose data slot called
// addMatchColumns.
void checkMatchesQt(Reader reader)
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, alpha);
    QFETCH(int, tolerance);
    const QString problem = matchProblem(reader, bytes, alpha, tolerance);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

} // namespace

void TestPictures::bitmapsMatchQt_data()
{
    addMatchColumns();
    // Every bitmap row is opaque and exact: these bitmaps carry no alpha, and decoding them
    // involves no rounding.
    const auto row = [](const char *name, const BmpFile &f) { QTest::newRow(name) << makeBmp(f) << false << 0; };
    row("24-bit 1x1", {.width = 1, .height = 1});
    // 4 pixels at 3 bytes fill exactly 12 bytes; width 5 in the next row needs 15 bytes and so one
    // byte of padding.
    row("24-bit 4x3, rows without padding", {.width = 4, .height = 3});
    row("24-bit 5x3, rows padded", {.width = 5, .height = 3});
    row("24-bit top-down", {.width = 7, .height = 5, .topDown = true});
    row("8-bit full palette", {.width = 7, .height = 5, .depth = 8});
    row("8-bit 20-colour palette", {.width = 9, .height = 4, .depth = 8, .paletteSize = 20});
    row("8-bit top-down", {.width = 6, .height = 5, .depth = 8, .topDown = true});
    row("4-bit palette", {.width = 9, .height = 3, .depth = 4});
    // 17 and 33 one-bit pixels leave part bytes and need 4 and 8 bytes per row.
    row("1-bit palette", {.width = 17, .height = 3, .depth = 1});
    row("1-bit top-down", {.width = 33, .height = 2, .depth = 1, .topDown = true});
    // The longer headers move the palette and pixel data further out: 14 + 108 = 122 bytes before
    // the pixels here.
    row("V4 header", {.width = 5, .height = 2, .headerSize = 108});
    row("V5 header, 8-bit", {.width = 5, .height = 2, .depth = 8, .headerSize = 124});
    QTest::newRow("Qt's writer, 24-bit") << qtWritten(busyImage(31, 9, QImage::Format_RGB32), "bmp") << false << 0;
    QTest::newRow("Qt's writer, 8-bit") << qtWritten(qtIndexed(19, 7, 200), "bmp") << false << 0;
    QTest::newRow("Qt's writer, 16x16 glyph")
        << qtWritten(qtIndexed(16, 16, 16), "bmp") << false << 0;
}

void TestPictures::bitmapsMatchQt()
{
    checkMatchesQt(Reader::Bmp);
}

void TestPictures::pngsMatchQt_data()
{
    addMatchColumns();
    // addRow with "%s" keeps the row name from being used as a format string.
    const auto row = [](const QString &name, const PngFile &f, bool alpha, int tolerance = 0) {
        QTest::addRow("%s", qPrintable(name)) << makePng(f) << alpha << tolerance;
    };
    struct Kind { int colourType, depth; bool alpha; };
    // Fifteen colour-type and depth pairs, each built plain and with Adam7 interlacing.
    const Kind kinds[] = {{0, 1, false}, {0, 2, false}, {0, 4, false}, {0, 8, false}, {0, 16, false},
                          {2, 8, false}, {2, 16, false}, {3, 1, false}, {3, 2, false}, {3, 4, false},
                          {3, 8, false}, {4, 8, true}, {4, 16, true}, {6, 8, true}, {6, 16, true}};
    for (const Kind &k : kinds)
        for (bool interlaced : {false, true}) {
            // The other fields keep their defaults: 13 x 11, no palette size, no tRNS.
            PngFile f{.depth = k.depth, .colourType = k.colourType, .interlaced = interlaced};
            // Qt rounds 16-bit samples to 8 bits; we keep the high byte.
            row(u"colour type %1, %2 bits%3"_s.arg(k.colourType).arg(k.depth)
                    .arg(interlaced ? u", Adam7"_s : QString()),
                f, k.alpha, k.depth == 16 ? 1 : 0);
        }
    // Small interlaced pictures leave some of the seven passes empty.
    for (QSize size : {QSize(1, 1), QSize(2, 1), QSize(1, 5), QSize(3, 3), QSize(5, 2), QSize(8, 8), QSize(9, 9)})
        row(u"Adam7 %1x%2"_s.arg(size.width()).arg(size.height()),
            {.width = size.width(), .height = size.height(), .interlaced = true}, false);
    // Indices are taken modulo 5, so the 4-bit values stay below the palette length.
    row(u"palette, 5 of 16 colours"_s, {.depth = 4, .colourType = 3, .paletteSize = 5}, false);
    // Only the first four palette entries have tRNS alpha; in PNG the other 36 are opaque.
    row(u"palette with a shorter tRNS"_s,
        {.depth = 8, .colourType = 3, .paletteSize = 40, .transparency = QByteArray("\x00\x80\xff\x10", 4)}, true);
    row(u"2-bit palette with tRNS, Adam7"_s,
        {.depth = 2, .colourType = 3, .interlaced = true, .transparency = QByteArray("\x40\x00", 2)}, true);
    // Pixels with (x + y) % 5 == 0 take exactly the tRNS grey, so some become transparent and
    // others stay opaque.
    row(u"greyscale 8 bits with tRNS"_s, {.depth = 8, .colourType = 0, .transparency = QByteArray("\x00\x2a", 2)},
        true);
    row(u"greyscale 2 bits with tRNS"_s, {.depth = 2, .colourType = 0, .transparency = QByteArray("\x00\x01", 2)},
        true);
    // Three 16-bit samples, compared with 8-bit pixels whose red, green and blue are forced to
    // 0x11, 0x22 and 0x33.
    row(u"truecolour with tRNS"_s,
        {.colourType = 2, .transparency = QByteArray("\x00\x11\x00\x22\x00\x33", 6)}, true);
    // 100000 pieces exceed the stream's length, so the piece size rounds to 1 byte per IDAT.
    row(u"data split into one-byte IDAT chunks"_s, {.colourType = 6, .idatPieces = 100000}, true);
    // The empty IDAT follows the others directly, so the IDAT chunks are still consecutive.
    row(u"data split over 3 IDAT chunks, then an empty one"_s,
        {.interlaced = true, .idatPieces = 3, .extraAfterData = {pngChunk("IDAT", {})}}, false);
    // A lowercase first letter marks these chunks as ancillary, so the reader must skip them, the
    // unknown zzZz included.
    row(u"ancillary chunks are skipped"_s,
        {.extraBeforeData = {pngChunk("tEXt", "Comment\0made by hand"), pngChunk("zzZz", "x")},
         .extraAfterData = {pngChunk("tIME", QByteArray(7, '\1'))}},
        false);
    // A truecolour file may carry a PLTE as a suggested palette; the pixels must still come from
    // the RGB samples.
    row(u"truecolour with a suggested palette"_s,
        {.extraBeforeData = {pngChunk("PLTE", QByteArray(9, '\x7f'))}}, false);
    QTest::newRow("Qt's writer, RGB32") << qtWritten(busyImage(37, 21, QImage::Format_RGB32), "png") << false << 0;
    QTest::newRow("Qt's writer, ARGB32") << qtWritten(busyImage(37, 21, QImage::Format_ARGB32), "png") << true << 0;
    QTest::newRow("Qt's writer, greyscale")
        << qtWritten(busyImage(23, 8, QImage::Format_Grayscale8), "png") << false << 0;
    QTest::newRow("Qt's writer, indexed") << qtWritten(qtIndexed(23, 8, 77), "png") << false << 0;
    // A 640-pixel row goes through every filter and through many deflate blocks.
    QTest::newRow("Qt's writer, 640x22 title strip")
        << qtWritten(busyImage(640, 22, QImage::Format_RGB32), "png") << false << 0;
}

void TestPictures::pngsMatchQt()
{
    checkMatchesQt(Reader::Png);
}

void TestPictures::jpegsMatchQt_data()
{
    addMatchColumns();
    // Qt decodes through the same libjpeg, so the pixels should agree exactly;
    // a tolerance of 2 per channel still allows a Qt build whose reader picks
    // another IDCT or upsampling method, whose rounding differs by a step or two.
    QTest::newRow("colour 37x23") << qtJpeg(37, 23) << false << 2;
    // Sizes that are not multiples of the 8-pixel block size leave partial blocks at the right and
    // bottom edges.
    QTest::newRow("colour 1x60 edge") << qtJpeg(1, 60) << false << 2;
    QTest::newRow("colour 97x7 piece") << qtJpeg(97, 7) << false << 2;
    QTest::newRow("colour, quality 100") << qtJpeg(40, 40, QImage::Format_RGB32, 100) << false << 2;
    QTest::newRow("colour, quality 10") << qtJpeg(40, 40, QImage::Format_RGB32, 10) << false << 2;
    // A greyscale JPEG must still decode to RGB32, as the row's alpha false requires.
    QTest::newRow("greyscale 16x16") << qtJpeg(16, 16, QImage::Format_Grayscale8) << false << 2;
    QTest::newRow("greyscale 33x9") << qtJpeg(33, 9, QImage::Format_Grayscale8) << false << 2;
}

void TestPictures::jpegsMatchQt()
{
    checkMatchesQt(Reader::Jpeg);
}

void TestPictures::resourcePicturesMatchQt()
{
    // Whatever pictures the program ships; with none yet there is nothing to check.
    // A loop, not a data table: QTest refuses a data table without rows.
    const QString root = QStringLiteral(KAVRO_SOURCE_DIR "/resources");
    // Only these three extensions are matched, in every subfolder, with Reader::Any, so dispatch
    // by signature is checked as well.
    QDirIterator it(root, {u"*.bmp"_s, u"*.png"_s, u"*.jpg"_s}, QDir::Files, QDirIterator::Subdirectories);
    int checked = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        // The expected alpha comes from Qt's own decode of the same bytes.
        const QByteArray bytes = file.readAll();
        // JPEG: see jpegsMatchQt_data for the tolerance.
        const QString problem = matchProblem(Reader::Any, bytes, QImage::fromData(bytes).hasAlphaChannel(),
                                             path.endsWith(u".jpg"_s) ? 2 : 0);
        QVERIFY2(problem.isEmpty(), qPrintable(path + u": "_s + problem));
        ++checked;
    }
    // Passes with zero pictures found; the count only goes to the log.
    qInfo("%d pictures under %s", checked, qPrintable(root));
}

void TestPictures::largestSizeIsAccepted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    // 1-bit greyscale keeps the fixtures small: a 16384-pixel row needs 2048 bytes.
    const auto widePng = [](int w, int h) {
        return makePng({.width = w, .height = h, .depth = 1, .colourType = 0});
    };
    // Each side may reach kMaxPictureSide when the other side is tiny; the error tests below show
    // that 8192 x 8193 goes over the pixel count the readers allow.
    QTest::newRow("PNG 16384x1") << widePng(kMaxPictureSide, 1) << QSize(kMaxPictureSide, 1);
    QTest::newRow("PNG 1x16384") << widePng(1, kMaxPictureSide) << QSize(1, kMaxPictureSide);
    QTest::newRow("bitmap 16384x1") << makeBmp({.width = kMaxPictureSide, .height = 1, .depth = 1})
                                    << QSize(kMaxPictureSide, 1);
    QTest::newRow("bitmap 1x16384, top-down")
        << makeBmp({.width = 1, .height = kMaxPictureSide, .depth = 1, .topDown = true}) << QSize(1, kMaxPictureSide);
    QTest::newRow("JPEG 16384x2") << qtJpeg(kMaxPictureSide, 2) << QSize(kMaxPictureSide, 2);
}

void TestPictures::largestSizeIsAccepted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    // Through the signature dispatch, so registering the formats and choosing the reader are
    // covered as well.
    QCOMPARE(decodeAny(bytes).size(), size);
}

void TestPictures::badInputIsRejected_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // a part of the expected message

    const auto add = [](const char *name, Reader reader, const QByteArray &bytes, const QString &message) {
        QTest::newRow(name) << int(reader) << bytes << message;
    };

    // --- bitmaps
    const QByteArray bmp = makeBmp({.width = 4, .height = 3});
    // Takes the file by value, so each row gets its own corrupted copy.
    const auto patched = [](QByteArray bytes, int offset, quint32 value) {
        patchLittleEndian32(bytes, offset, value);
        return bytes;
    };
    add("bitmap: empty", Reader::Bmp, {}, u"Bitmap: bad signature"_s);
    add("bitmap: bad signature", Reader::Bmp, "BX" + bmp.mid(2), u"Bitmap: bad signature"_s);
    // 10 bytes end inside the 14-byte file header; 40 bytes end inside the info header, which runs
    // to byte 54.
    add("bitmap: truncated file header", Reader::Bmp, bmp.left(10), u"Bitmap: truncated header"_s);
    add("bitmap: truncated info header", Reader::Bmp, bmp.left(40), u"Bitmap: truncated header"_s);
    add("bitmap: OS/2 core header", Reader::Bmp, patched(bmp, 14, 12), u"Bitmap: unsupported header size 12"_s);
    // Header size 0xfffffff0 plus the 14 bytes before it passes 2^32; the row expects "truncated
    // header", not a sum that wrapped round to a small value.
    add("bitmap: header size past the end", Reader::Bmp, patched(bmp, 14, 0xfffffff0u),
        u"Bitmap: truncated header"_s);
    add("bitmap: pixel offset past the end", Reader::Bmp, patched(bmp, 10, quint32(bmp.size()) + 1),
        u"Bitmap: pixel data offset past the end"_s);
    add("bitmap: pixel offset 4 GiB", Reader::Bmp, patched(bmp, 10, 0xffffffffu),
        u"Bitmap: pixel data offset past the end"_s);
    // Offset 20 lies inside the 54 bytes of headers.
    add("bitmap: pixel offset inside the header", Reader::Bmp, patched(bmp, 10, 20),
        u"Bitmap: pixel data offset inside the header"_s);
    add("bitmap: truncated pixel data", Reader::Bmp, bmp.chopped(1), u"Bitmap: truncated pixel data"_s);
    // Height 4 needs 4 * 12 = 48 bytes of pixels, but the file holds 36.
    add("bitmap: rows claimed beyond the data", Reader::Bmp, patched(bmp, 22, 4),
        u"Bitmap: truncated pixel data"_s);
    // makeBmp writes uncompressed rows under the RLE field, so only the compression field can
    // cause the rejection.
    add("bitmap: RLE8 compression", Reader::Bmp, makeBmp({.depth = 8, .compression = 1}),
        u"Bitmap: unsupported compression RLE8"_s);
    add("bitmap: RLE4 compression", Reader::Bmp, makeBmp({.depth = 4, .compression = 2}),
        u"Bitmap: unsupported compression RLE4"_s);
    add("bitmap: bit fields", Reader::Bmp, makeBmp({.compression = 3}),
        u"Bitmap: unsupported compression BITFIELDS"_s);
    {
        QByteArray sixteen = bmp;
        // Byte 28 is the low byte of the bit depth, and byte 26 that of the plane count; the pixel
        // data stay 24-bit.
        sixteen[28] = 16;
        add("bitmap: 16 bits", Reader::Bmp, sixteen, u"Bitmap: unsupported bit depth 16"_s);
        QByteArray planes = bmp;
        planes[26] = 2;
        add("bitmap: two planes", Reader::Bmp, planes, u"Bitmap: bad plane count 2"_s);
    }
    add("bitmap: zero width", Reader::Bmp, patched(bmp, 18, 0), u"Bitmap: bad picture size 0 x 3"_s);
    // The width is read as signed, so 0xfffffffc shows as -4.
    add("bitmap: negative width", Reader::Bmp, patched(bmp, 18, quint32(-4)), u"Bitmap: bad picture size -4 x 3"_s);
    add("bitmap: zero height", Reader::Bmp, patched(bmp, 22, 0), u"Bitmap: bad picture size 4 x 0"_s);
    // The message shows 2147483648, so the height's magnitude must be computed beyond the range of
    // int.
    add("bitmap: most negative height", Reader::Bmp, patched(bmp, 22, 0x80000000u),
        u"Bitmap: picture too large (4 x 2147483648)"_s);
    add("bitmap: wider than the cap", Reader::Bmp, patched(bmp, 18, kMaxPictureSide + 1),
        u"Bitmap: picture too large (16385 x 3)"_s);
    // Each side is under the cap, but 8192 * 8193 pixels is over it.
    add("bitmap: more pixels than the cap", Reader::Bmp, patched(patched(bmp, 18, 8192), 22, 8193),
        u"Bitmap: picture too large (8192 x 8193)"_s);
    // Byte 46 is the colours-used field: 257 entries cannot be addressed by 8-bit indices.
    add("bitmap: more colours than 8 bits hold", Reader::Bmp, patched(makeBmp({.depth = 8}), 46, 257),
        u"Bitmap: too many palette colours (257 for 8 bits)"_s);
    // The full 8-bit palette takes 1024 bytes from byte 54; stopping 1000 bytes in leaves it
    // incomplete.
    add("bitmap: truncated palette", Reader::Bmp, makeBmp({.depth = 8}).left(14 + 40 + 1000),
        u"Bitmap: truncated palette"_s);
    // Only column 3 gets index 2, one past the two-entry palette; the rest use index 1.
    add("bitmap: palette index out of range", Reader::Bmp,
        makeBmp({.depth = 8, .paletteSize = 2, .index = [](int x, int) { return x == 3 ? 2 : 1; }}),
        u"Bitmap: palette index 2 out of range"_s);

    // --- PNG
    const QList<QByteArray> good = validPngChunks();
    const QByteArray &ihdr = good[0];
    const QByteArray &idat = good[1];
    const QByteArray &iend = good[2];
    const QByteArray png = pngFile(good);
    const QByteArray plte = pngChunk("PLTE", QByteArray(9, '\x40'));
    // Indices 0 to 3, for a file whose PLTE has three colours.
    const QByteArray fourColourData =
        pngChunk("IDAT", zlibCompress(pngRawData({.width = 4, .height = 3, .depth = 2, .colourType = 3})));
    PngFile eightBitGrey{.width = 4, .height = 3, .colourType = 0};
    // Rows of 1 filter byte and 4 grey bytes: 15 bytes in all, with row 2's filter byte at index
    // 5.
    const QByteArray rawGrey = pngRawData(eightBitGrey);
    add("PNG: empty", Reader::Png, {}, u"PNG: bad signature"_s);
    // Only the last signature byte differs.
    add("PNG: bad signature", Reader::Png, "\x89PNG\r\n\x1a\r" + png.mid(8), u"PNG: bad signature"_s);
    // A signature with no chunks after it is reported as a missing IEND, not as truncation.
    add("PNG: signature only", Reader::Png, png.left(8), u"PNG: missing IEND chunk"_s);
    add("PNG: truncated signature", Reader::Png, png.left(5), u"PNG: bad signature"_s);
    // 5 bytes into the first chunk's 8 bytes of length and type.
    add("PNG: truncated chunk header", Reader::Png, png.left(8 + 5), u"PNG: truncated chunk header"_s);
    add("PNG: truncated IHDR", Reader::Png, png.left(8 + 8 + 6), u"PNG: truncated chunk IHDR"_s);
    // IHDR takes 25 bytes after the signature; one byte less cuts its CRC.
    add("PNG: truncated IHDR CRC", Reader::Png, png.left(8 + 25 - 1), u"PNG: truncated chunk IHDR"_s);
    add("PNG: truncated IDAT", Reader::Png, pngFile({ihdr, idat.chopped(3)}), u"PNG: truncated chunk IDAT"_s);
    // PNG limits chunk lengths to 2^31 - 1, so 0x80000000 is refused as too long before any data
    // is missing.
    add("PNG: chunk length over 2 GiB", Reader::Png, pngFile({ihdr, QByteArray("\x80\0\0\0IDAT", 8)}),
        u"PNG: chunk IDAT too long"_s);
    add("PNG: chunk length of 4 GiB", Reader::Png, pngFile({ihdr, QByteArray("\xff\xff\xff\xffIDAT", 8)}),
        u"PNG: chunk IDAT too long"_s);
    // A chunk type may only hold letters; the digit makes it invalid, whatever its CRC.
    add("PNG: chunk type with a digit", Reader::Png, pngFile({ihdr, pngChunk("ID4T", "x"), idat, iend}),
        u"PNG: bad chunk type"_s);
    {
        QByteArray bad = png;
        // Byte 19 is the last byte of IHDR's width, 4 becomes 5, and the stored CRC no longer
        // matches.
        bad[8 + 8 + 3] = char(bad[8 + 8 + 3] ^ 1);
        add("PNG: bad CRC in IHDR", Reader::Png, bad, u"PNG: bad CRC in chunk IHDR"_s);
        QByteArray badData = png;
        // The last byte of the IDAT chunk, which is the last byte of its CRC.
        const qsizetype dataCrc = 8 + ihdr.size() + idat.size() - 1;
        badData[dataCrc] = char(badData[dataCrc] ^ 0x80);
        add("PNG: bad CRC in IDAT", Reader::Png, badData, u"PNG: bad CRC in chunk IDAT"_s);
    }
    add("PNG: first chunk not IHDR", Reader::Png, pngFile({idat, ihdr, iend}), u"PNG: first chunk is IDAT, not IHDR"_s);
    add("PNG: ancillary chunk before IHDR", Reader::Png, pngFile({pngChunk("tEXt", "a"), ihdr, idat, iend}),
        u"PNG: first chunk is tEXt, not IHDR"_s);
    add("PNG: duplicate IHDR", Reader::Png, pngFile({ihdr, ihdr, idat, iend}), u"PNG: duplicate IHDR"_s);
    // Bytes 8 to 19 of the IHDR chunk are the first 12 of its 13 body bytes.
    add("PNG: short IHDR", Reader::Png, pngFile({pngChunk("IHDR", ihdr.mid(8, 12)), idat, iend}),
        u"PNG: bad IHDR length 12"_s);
    add("PNG: zero width", Reader::Png, pngFile({pngHeader(0, 3, 8, 2), idat, iend}),
        u"PNG: bad picture size 0 x 3"_s);
    add("PNG: zero height", Reader::Png, pngFile({pngHeader(4, 0, 8, 2), idat, iend}),
        u"PNG: bad picture size 4 x 0"_s);
    // 2^31 is beyond PNG's largest width of 2^31 - 1, so it is a bad size; 2^31 - 1 itself is
    // legal, so it is refused only by the cap.
    add("PNG: width of 2^31", Reader::Png, pngFile({pngHeader(0x80000000u, 3, 8, 2), idat, iend}),
        u"PNG: bad picture size 2147483648 x 3"_s);
    add("PNG: huge width", Reader::Png, pngFile({pngHeader(0x7fffffffu, 3, 8, 2), idat, iend}),
        u"PNG: picture too large (2147483647 x 3)"_s);
    add("PNG: wider than the cap", Reader::Png, pngFile({pngHeader(kMaxPictureSide + 1, 1, 8, 2), idat, iend}),
        u"PNG: picture too large (16385 x 1)"_s);
    // 1-bit greyscale, so only the pixel count can be over the limit.
    add("PNG: more pixels than the cap", Reader::Png, pngFile({pngHeader(8192, 8193, 1, 0), idat, iend}),
        u"PNG: picture too large (8192 x 8193)"_s);
    add("PNG: truecolour at 4 bits", Reader::Png, pngFile({pngHeader(4, 3, 4, 2), idat, iend}),
        u"PNG: bad bit depth 4 for colour type 2"_s);
    add("PNG: palette at 16 bits", Reader::Png, pngFile({pngHeader(4, 3, 16, 3), plte, idat, iend}),
        u"PNG: bad bit depth 16 for colour type 3"_s);
    add("PNG: greyscale at 3 bits", Reader::Png, pngFile({pngHeader(4, 3, 3, 0), idat, iend}),
        u"PNG: bad bit depth 3 for colour type 0"_s);
    add("PNG: RGBA at 1 bit", Reader::Png, pngFile({pngHeader(4, 3, 1, 6), idat, iend}),
        u"PNG: bad bit depth 1 for colour type 6"_s);
    add("PNG: colour type 5", Reader::Png, pngFile({pngHeader(4, 3, 8, 5), idat, iend}),
        u"PNG: bad colour type 5"_s);
    // interlace is passed as 0 to reach the compression parameter, which is set to 1.
    add("PNG: compression method 1", Reader::Png, pngFile({pngHeader(4, 3, 8, 2, 0, 1), idat, iend}),
        u"PNG: unknown compression method 1"_s);
    add("PNG: filter method 1", Reader::Png, pngFile({pngHeader(4, 3, 8, 2, 0, 0, 1), idat, iend}),
        u"PNG: unknown filter method 1"_s);
    add("PNG: interlace method 2", Reader::Png, pngFile({pngHeader(4, 3, 8, 2, 2), idat, iend}),
        u"PNG: unknown interlace method 2"_s);
    add("PNG: missing IDAT", Reader::Png, pngFile({ihdr, iend}), u"PNG: missing IDAT chunk"_s);
    add("PNG: missing IEND", Reader::Png, pngFile({ihdr, idat}), u"PNG: missing IEND chunk"_s);
    // The empty IDAT and the full one are separated by a tEXt chunk.
    add("PNG: IDAT chunks apart", Reader::Png,
        pngFile({ihdr, pngChunk("IDAT", {}), pngChunk("tEXt", "a"), idat, iend}),
        u"PNG: IDAT chunks are not consecutive"_s);
    // An uppercase first letter marks the chunk critical, so an unknown one cannot be skipped.
    add("PNG: unknown critical chunk", Reader::Png, pngFile({ihdr, pngChunk("ABCD", "x"), idat, iend}),
        u"PNG: unknown critical chunk ABCD"_s);
    add("PNG: missing PLTE", Reader::Png, pngFile({pngHeader(4, 3, 2, 3), fourColourData, iend}),
        u"PNG: missing PLTE before IDAT"_s);
    // A PLTE is optional in truecolour, but after IDAT it is still an error.
    add("PNG: PLTE after IDAT", Reader::Png, pngFile({ihdr, idat, plte, iend}), u"PNG: PLTE after IDAT"_s);
    add("PNG: duplicate PLTE", Reader::Png, pngFile({pngHeader(4, 3, 2, 3), plte, plte, fourColourData, iend}),
        u"PNG: duplicate PLTE"_s);
    add("PNG: PLTE in greyscale", Reader::Png, pngFile({pngHeader(4, 3, 8, 0), plte, idat, iend}),
        u"PNG: PLTE in a greyscale picture"_s);
    add("PNG: empty PLTE", Reader::Png, pngFile({pngHeader(4, 3, 2, 3), pngChunk("PLTE", {}), idat, iend}),
        u"PNG: bad PLTE length 0"_s);
    add("PNG: PLTE length not a multiple of 3", Reader::Png,
        pngFile({pngHeader(4, 3, 2, 3), pngChunk("PLTE", QByteArray(10, 'x')), idat, iend}),
        u"PNG: bad PLTE length 10"_s);
    // 771 bytes are 257 colours, more than an 8-bit index can reach.
    add("PNG: PLTE of 257 colours", Reader::Png,
        pngFile({pngHeader(4, 3, 8, 3), pngChunk("PLTE", QByteArray(771, 'x')), idat, iend}),
        u"PNG: bad PLTE length 771"_s);
    add("PNG: palette index out of range", Reader::Png,
        pngFile({pngHeader(4, 3, 2, 3), plte, fourColourData, iend}), u"PNG: palette index 3 out of range"_s);
    // zlib requires the two header bytes, read as a big-endian number, to be a multiple of 31;
    // 0x7800 is not. The text in brackets is zlib's own message.
    add("PNG: corrupt zlib header", Reader::Png, pngFile({ihdr, pngChunk("IDAT", QByteArray("\x78\x00garbage", 9)), iend}),
        u"PNG: corrupt zlib stream (incorrect header check)"_s);
    // The header is valid, but the first block's three low bits, 1 then 11, name the reserved
    // block type.
    add("PNG: corrupt deflate data", Reader::Png,
        pngFile({ihdr, pngChunk("IDAT", QByteArray("\x78\x9c\xff\xff\xff\xff\xff\xff", 8)), iend}),
        u"PNG: corrupt zlib stream (invalid block type)"_s);
    // A stream cut after 10 bytes must be reported as missing image data, not as a zlib error.
    add("PNG: zlib stream cut short", Reader::Png,
        pngFile({ihdr, pngChunk("IDAT", zlibCompress(pngRawData({.width = 4, .height = 3})).left(10)), iend}),
        u"PNG: image data too short"_s);
    // A complete, valid stream that inflates to 14 of the 15 bytes needed.
    add("PNG: one byte of image data missing", Reader::Png,
        pngFile({pngHeader(4, 3, 8, 0), pngChunk("IDAT", zlibCompress(rawGrey.chopped(1))), iend}),
        u"PNG: image data too short"_s);
    {
        QByteArray badFilter = rawGrey;
        badFilter[5] = 5; // the second row's filter byte
        add("PNG: filter type 5", Reader::Png,
            pngFile({pngHeader(4, 3, 8, 0), pngChunk("IDAT", zlibCompress(badFilter)), iend}),
            u"PNG: bad filter type 5"_s);
    }

    // --- JPEG
    const QByteArray jpeg = qtJpeg(16, 16);
    // A valid start-of-image marker followed by 300 bytes of noise.
    QByteArray garbage("\xff\xd8", 2);
    for (int i = 0; i < 300; ++i)
        garbage.append(char(noise(i, 7, 7)));
    // After the "JPEG: " prefix these are libjpeg's messages; 0x42 0x4d are the "BM" of the
    // bitmap.
    add("JPEG: empty", Reader::Jpeg, {}, u"JPEG: Empty input file"_s);
    add("JPEG: not a JPEG", Reader::Jpeg, bmp, u"JPEG: Not a JPEG file: starts with 0x42 0x4d"_s);
    add("JPEG: start marker only", Reader::Jpeg, jpeg.left(2), u"JPEG: Premature end of JPEG file"_s);
    add("JPEG: truncated in the header", Reader::Jpeg, jpeg.left(100), u"JPEG: Premature end of JPEG file"_s);
    // Only the prefix is fixed, since the text depends on where the cut falls; badInputIsRejected
    // still requires text after it.
    add("JPEG: truncated in the scan", Reader::Jpeg, jpeg.chopped(40), u"JPEG: "_s);
    add("JPEG: missing end marker", Reader::Jpeg, jpeg.chopped(2), u"JPEG: Premature end of JPEG file"_s);
    add("JPEG: garbage after the start marker", Reader::Jpeg, garbage, u"JPEG: "_s);
    add("JPEG: wider than the cap", Reader::Jpeg, jpegWithSize(kMaxPictureSide + 1, 8),
        u"JPEG: picture too large (16385 x 8)"_s);
    add("JPEG: more pixels than the cap", Reader::Jpeg, jpegWithSize(8192, 8193),
        u"JPEG: picture too large (8192 x 8193)"_s);
    // The header says zero width, while the scan still holds 8 x 8 data.
    add("JPEG: zero width", Reader::Jpeg, jpegWithSize(0, 8), u"JPEG: "_s);
    add("JPEG: progressive", Reader::Jpeg, qtJpeg(16, 16, QImage::Format_RGB32, 90, true),
        u"JPEG: progressive pictures are not supported"_s);

    // --- by signature
    add("any: empty", Reader::Any, {}, u"Unknown picture format"_s);
    add("any: GIF", Reader::Any, "GIF89a\1\0\1\0", u"Unknown picture format"_s);
    // One byte of the two-byte "BM" signature does not select the bitmap reader.
    add("any: one byte of a bitmap", Reader::Any, "B", u"Unknown picture format"_s);
}

// A row fails if anything decodes; otherwise the message must start with the expected prefix and
// must not end in ": ", so each message has to name its fault.
void TestPictures::badInputIsRejected()
{
    QFETCH(int, reader);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        // QFAIL returns from the slot, so no other row's result can mix with this one.
        const QImage image = decode(Reader(reader), bytes);
        QFAIL(qPrintable(u"decoded a %1x%2 picture"_s.arg(image.width()).arg(image.height())));
    } catch (const EInvalidGraphic &e) {
        QVERIFY2(e.message().startsWith(message) && !e.message().endsWith(u": "_s),
                 qPrintable(u"message \"%1\", expected \"%2...\""_s.arg(e.message(), message)));
    }
}

void TestPictures::everyTruncationIsRejected_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<QByteArray>("bytes");
    // Widths with unpadded rows, so that every byte of the file is needed.
    QTest::newRow("24-bit bitmap") << int(Reader::Bmp) << makeBmp({.width = 4, .height = 3});
    QTest::newRow("4-bit bitmap") << int(Reader::Bmp) << makeBmp({.width = 8, .height = 2, .depth = 4});
    QTest::newRow("palette PNG") << int(Reader::Png) << makePng({.width = 6, .height = 5, .colourType = 3});
    QTest::newRow("Adam7 RGBA PNG") << int(Reader::Png)
                                    << makePng({.width = 6, .height = 5, .colourType = 6, .interlaced = true});
    QTest::newRow("colour JPEG") << int(Reader::Jpeg) << qtJpeg(19, 11);
    QTest::newRow("greyscale JPEG") << int(Reader::Jpeg) << qtJpeg(19, 11, QImage::Format_Grayscale8);
}

void TestPictures::everyTruncationIsRejected()
{
    QFETCH(int, reader);
    QFETCH(QByteArray, bytes);
    // The whole file must decode, or the rejections below would prove nothing.
    QVERIFY(!decode(Reader(reader), bytes).isNull());
    // Every proper prefix, from empty to one byte short, must raise EInvalidGraphic.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        // A copy, so that AddressSanitizer sees the end of the shortened buffer.
        const QByteArray cut(bytes.constData(), length);
        bool rejected = false;
        try {
            decode(Reader(reader), cut);
        } catch (const EInvalidGraphic &) {
            rejected = true;
        }
        QVERIFY2(rejected, qPrintable(u"the first %1 of %2 bytes decoded"_s.arg(length).arg(bytes.size())));
    }
}

void TestPictures::everyChangedPngByteIsRejected()
{
    // The signature and the CRCs cover every byte of a PNG file: any change to
    // one must be noticed, wherever it falls.
    const QByteArray png = makePng({.width = 5, .height = 4, .colourType = 3, .transparency = "\x10\x20"});
    QVERIFY(!readPng(png).isNull());
    // The lowest and the highest bit of every byte are flipped, one at a time: two decodes per
    // byte.
    for (qsizetype at = 0; at < png.size(); ++at)
        for (int flip : {0x01, 0x80}) {
            QByteArray changed = png;
            changed[at] = char(changed[at] ^ flip);
            bool rejected = false;
            try {
                readPng(changed);
            } catch (const EInvalidGraphic &) {
                rejected = true;
            }
            QVERIFY2(rejected, qPrintable(u"byte %1 xor %2 went unnoticed"_s.arg(at).arg(flip)));
        }
}

void TestPictures::signatureChoosesTheReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("reader");
    // Valid files of each format; the damaged rows below carry only a signature and a few bytes.
    QTest::newRow("bitmap") << makeBmp({.depth = 8}) << int(Reader::Bmp);
    QTest::newRow("PNG") << makePng({}) << int(Reader::Png);
    QTest::newRow("JPEG") << qtJpeg(9, 9) << int(Reader::Jpeg);
    // Damaged files still reach their own reader, which names the fault.
    QTest::newRow("damaged bitmap") << QByteArray("BM\0\0", 4) << int(Reader::Bmp);
    QTest::newRow("damaged PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << int(Reader::Png);
    QTest::newRow("damaged JPEG") << QByteArray("\xff\xd8\xff\xe0", 4) << int(Reader::Jpeg);
}

// Decodes once directly and once by signature: both must succeed with equal pictures, or both must
// fail with the same message.
void TestPictures::signatureChoosesTheReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, reader);
    QImage direct;
    QString directError;
    try {
        direct = decode(Reader(reader), bytes);
    } catch (const EInvalidGraphic &e) {
        directError = e.message();
    }
    try {
        const QImage picked = decodeAny(bytes);
        // If the direct read failed, the dispatch must not have succeeded.
        QVERIFY2(directError.isEmpty(), qPrintable(directError));
        QCOMPARE(picked, direct);
    } catch (const EInvalidGraphic &e) {
        QVERIFY(!directError.isEmpty());
        QCOMPARE(e.message(), directError);
    }
}

// Width 5 at 24 bits gives 15 bytes of pixels and 1 of padding per row; the file without the last
// row's padding must decode to the same picture as the padded one.
void TestPictures::bitmapLastRowMayLackPadding()
{
    // Some writers stop after the last pixel; the missing padding holds nothing.
    const QImage padded = readBmp(makeBmp({.width = 5, .height = 3}));
    QCOMPARE(readBmp(makeBmp({.width = 5, .height = 3, .dropLastRowPadding = true})), padded);
    // Top-down, the last row in the file is the picture's bottom row instead of its top, so both
    // ends are covered.
    QCOMPARE(readBmp(makeBmp({.width = 5, .height = 3, .topDown = true, .dropLastRowPadding = true})), padded);
}

// The stored pictures decoded ahead on another thread are handed out only as
// the program's own reads would have them: not before the program has made
// their format available, and the same pixels as a read of their bytes.
void TestPictures::decodedAheadFollowsTheRegistry()
{
    // Reads one file from the Qt resource ":/pictures/"; empty when it cannot be opened.
    const auto stored = [](const QString &name) {
        QFile file(u":/pictures/"_s + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The picture must exist, or the refusal checked below would prove nothing.
    QVERIFY(!stored(u"title.png"_s).isEmpty());
    WarmUp::start();
    warmUpGraphics();
    // Waits for the warm-up to end, so the checks below see what was decoded ahead rather than
    // racing it.
    WarmUp::join();
    // PNG is not available yet: refused, though decoded ahead.
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, TPicture::fromResource(u"title.png"_s));
    // A bitmap is: the same pixels as its bytes decoded here, and again on a second read.
    const QImage direct = readBmp(stored(u"play_normal.bmp"_s));
    // Read twice: the second read must give the same pixels as the first.
    QCOMPARE(TPicture::fromResource(u"play_normal.bmp"_s), direct);
    QCOMPARE(TPicture::fromResource(u"play_normal.bmp"_s), direct);
    // Once PNG is available, the picture reads.
    TPicture::RegisterPngAndJpeg();
    QCOMPARE(TPicture::fromResource(u"title.png"_s), readPng(stored(u"title.png"_s)));
    QCOMPARE(TPicture::fromResource(u"logo.jpg"_s), readJpeg(stored(u"logo.jpg"_s)));
    TPicture::ForgetDecodedAhead();
}

// QTEST_MAIN makes the application object and runs the slots; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPictures)
#include "test_pictures.moc"

