// The reader of Windows device-independent bitmaps: uncompressed 1, 4, 8 and 24 bits.
#include "platform/graphics/pictures.h"
#include "platform/graphics/picturecheck.h"

using namespace Qt::StringLiterals;
using namespace pictures;

namespace {

// The caller has checked that the bytes are there.
quint32 readLittleEndian32(const uchar *p)
{
    // Assembles the four bytes least significant first: bytes 36 00 00 00 give 54.
    return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | quint32(p[0]);
}

quint16 readLittleEndian16(const uchar *p)
{
    // p[1] << 8 is computed as an int, so the high byte is not lost before the cast back to 16
    // bits.
    return quint16(p[1] << 8 | p[0]);
}

constexpr qint64 kBmpFileHeaderSize = 14;
constexpr qint64 kBmpInfoHeaderSize = 40;

// Gives the error message a name for each compression code this reader refuses. Any other code is
// shown as its number.
QString bmpCompressionName(quint32 compression)
{
    switch (compression) {
    case 1: return u"RLE8"_s;
    case 2: return u"RLE4"_s;
    case 3: return u"BITFIELDS"_s;
    case 4: return u"JPEG"_s;
    case 5: return u"PNG"_s;
    case 6: return u"ALPHABITFIELDS"_s;
    default: return QString::number(compression);
    }
}

} // namespace

QImage readBmp(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qint64 size = bytes.size();
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        fail(u"Bitmap: bad signature"_s);
    // Makes sure the four-byte info header size at offset 14 is present before it is read.
    if (size < kBmpFileHeaderSize + 4)
        fail(u"Bitmap: truncated header"_s);
    // Both fields are read unsigned into qint64, so neither can come out negative.
    const qint64 pixelOffset = readLittleEndian32(data + 10);
    const qint64 infoSize = readLittleEndian32(data + 14);
    // V4 and V5 headers extend the 40-byte one; their extra fields only matter
    // for compressions we do not read, so the pixel offset is all we need.
    if (infoSize < kBmpInfoHeaderSize)
        fail(u"Bitmap: unsupported header size %1"_s.arg(infoSize));
    if (size < kBmpFileHeaderSize + infoSize)
        fail(u"Bitmap: truncated header"_s);

    const uchar *info = data + kBmpFileHeaderSize;
    // Width and height are signed 32-bit fields. Width goes to checkSize with its sign as stored.
    const qint64 width = qint32(readLittleEndian32(info + 4));
    const qint64 signedHeight = qint32(readLittleEndian32(info + 8));
    const int planes = readLittleEndian16(info + 12);
    const int depth = readLittleEndian16(info + 14);
    const quint32 compression = readLittleEndian32(info + 16);
    const qint64 coloursUsed = readLittleEndian32(info + 32);

    if (planes != 1)
        fail(u"Bitmap: bad plane count %1"_s.arg(planes));
    if (compression != 0)
        fail(u"Bitmap: unsupported compression %1"_s.arg(bmpCompressionName(compression)));
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24)
        fail(u"Bitmap: unsupported bit depth %1"_s.arg(depth));
    // A negative height stores the rows top-down.
    const bool topDown = signedHeight < 0;
    // The magnitude is taken in qint64, so even the smallest qint32 height negates without
    // overflow.
    const qint64 height = topDown ? -signedHeight : signedHeight;
    checkSize(u"Bitmap"_s, width, height);

    QRgb palette[256];
    qint64 paletteSize = 0;
    if (depth <= 8) {
        const qint64 maxColours = qint64(1) << depth;
        // A count of 0 means the full table: 16 entries for 4 bits.
        paletteSize = coloursUsed == 0 ? maxColours : coloursUsed;
        if (paletteSize > maxColours)
            fail(u"Bitmap: too many palette colours (%1 for %2 bits)"_s.arg(paletteSize).arg(depth));
        const qint64 paletteStart = kBmpFileHeaderSize + infoSize;
        // Each palette entry takes 4 bytes, so 16 colours need 64 bytes after the headers.
        if (size - paletteStart < paletteSize * 4)
            fail(u"Bitmap: truncated palette"_s);
        for (qint64 i = 0; i < paletteSize; ++i) {
            const uchar *entry = data + paletteStart + i * 4;
            // Entries are stored blue, green, red, with the fourth byte unused.
            palette[i] = qRgb(entry[2], entry[1], entry[0]);
        }
    }

    if (pixelOffset > size)
        fail(u"Bitmap: pixel data offset past the end"_s);
    if (pixelOffset < kBmpFileHeaderSize + infoSize)
        fail(u"Bitmap: pixel data offset inside the header"_s);
    // Rows are padded to 4 bytes; the last row's padding may be missing.
    const qint64 rowBytes = (width * depth + 7) / 8;
    // For width 10 at 4 bits: 40 bits, rowBytes (40+7)/8 = 5, stride (40+31)/32*4 = 8.
    const qint64 stride = (width * depth + 31) / 32 * 4;
    // Every row but the last needs its full stride. With height 3 that is 8*2+5 = 21 bytes.
    if (size - pixelOffset < stride * (height - 1) + rowBytes)
        fail(u"Bitmap: truncated pixel data"_s);

    QImage image(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull())
        fail(u"Bitmap: out of memory"_s);
    for (qint64 row = 0; row < height; ++row) {
        const uchar *src = data + pixelOffset + row * stride;
        // Bottom-up files store the last scanline first, so file row 0 fills scanline height-1.
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(topDown ? row : height - 1 - row)));
        if (depth == 24) {
            for (qint64 x = 0; x < width; ++x, src += 3)
                out[x] = qRgb(src[2], src[1], src[0]);
            continue;
        }
        // Pixels are packed high bits first. At depth 4, x=3 is bit 12: byte 1, shift 8-4-4 = 0,
        // giving the low nibble. At depth 1, x=0 shifts by 7.
        const int mask = (1 << depth) - 1;
        for (qint64 x = 0; x < width; ++x) {
            const qint64 bit = x * depth;
            const int index = src[bit / 8] >> (8 - depth - bit % 8) & mask;
            // The palette array is filled only up to paletteSize, so larger indices are refused
            // rather than read.
            if (index >= paletteSize)
                fail(u"Bitmap: palette index %1 out of range"_s.arg(index));
            out[x] = palette[index];
        }
    }
    return image;
}
