// FrameWalk: frame headers of MPEG audio and ADTS AAC read through large blocks, bounds-checked, to count a stream's samples.
#include "platform/media/gst/framewalk.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace FrameWalk {

namespace {

// Reads go to the file a megabyte at a time: a one-hour stream is a few dozen
// reads, and the frames in between are jumped over within the block.
constexpr std::int64_t BlockBytes = 1 << 20;
// A new block starts this far before the bytes asked for, so that looking a
// little back after looking ahead (a resync) finds its bytes still there.
constexpr std::int64_t BackBytes = 64 << 10;
// A stream is taken for one when it starts with this many good frames in a row.
constexpr int LockFrames = 3;
// The longest header looked at: ADTS with its check sum.
constexpr int HeaderBytes = 9;

// A window of the file, moved forward as the walk goes.
class Blocks
{
public:
    Blocks(const Reader &read, std::int64_t end) : m_read(read), m_end(end) {}

    std::int64_t end() const { return m_end; }
    void setEnd(std::int64_t end) { m_end = std::clamp<std::int64_t>(end, 0, m_end); }

    // `size` bytes at `offset`, or null when they do not all lie in the file.
    const std::uint8_t *at(std::int64_t offset, std::int64_t size)
    {
        if (offset < 0 || size <= 0 || size > BlockBytes - BackBytes || offset > m_end - size)
            return nullptr;
        if (offset < m_start || offset + size > m_start + m_have) {
            if (m_buffer.empty())
                m_buffer.resize(BlockBytes);
            m_start = std::max<std::int64_t>(offset - BackBytes, 0);
            const std::int64_t want = std::min(BlockBytes, m_end - m_start);
            const std::int64_t got = m_read(m_start, m_buffer.data(), want);
            m_have = std::clamp<std::int64_t>(got, 0, want);
            if (offset + size > m_start + m_have)
                return nullptr;
        }
        return m_buffer.data() + (offset - m_start);
    }

private:
    const Reader &m_read;
    std::int64_t m_end;
    std::vector<std::uint8_t> m_buffer;
    std::int64_t m_start = 0;
    std::int64_t m_have = 0;
};

struct Frame
{
    Kind kind = Kind::MpegAudio;
    // MPEG: 3 for MPEG-1, 2 for MPEG-2, 0 for MPEG-2.5; ADTS: the profile.
    int version = 0;
    // MPEG: 1, 2 or 3; ADTS: 0.
    int layer = 0;
    int sampleRate = 0;
    int channelMode = 0;
    // MPEG: bits per second; ADTS: 0 (its frames carry none).
    int bitRate = 0;
    int length = 0;
    int samples = 0;

    bool sameStreamAs(const Frame &other) const
    {
        return kind == other.kind && version == other.version && layer == other.layer
            && sampleRate == other.sampleRate;
    }
};

// Bit rates in kbit/s by bit rate index: MPEG-1 layers I, II, III, then
// MPEG-2 and 2.5 layer I, then their layers II and III.
constexpr int BitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
constexpr int MpegRates[3] = {44100, 48000, 32000};
constexpr int AdtsRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// The frame whose header starts at `h` (HeaderBytes bytes), if it is one.
// Free-format MPEG frames (bit rate index 0) have no length in their header
// and are not taken.
std::optional<Frame> parseHeader(const std::uint8_t *h)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return std::nullopt;
    Frame frame;
    const int layerBits = (h[1] >> 1) & 3;
    if (layerBits == 0) {
        // Layer bits 00 are reserved in MPEG audio and mark ADTS, whose sync
        // word is twelve bits long.
        if ((h[1] & 0xF0) != 0xF0)
            return std::nullopt;
        const int rateIndex = (h[2] >> 2) & 0xF;
        if (rateIndex >= 13)
            return std::nullopt;
        const bool checked = (h[1] & 1) == 0;
        const int length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
        if (length < (checked ? 9 : 7))
            return std::nullopt;
        frame.kind = Kind::Adts;
        frame.version = h[2] >> 6;
        frame.sampleRate = AdtsRates[rateIndex];
        frame.channelMode = ((h[2] & 1) << 2) | (h[3] >> 6);
        frame.length = length;
        frame.samples = 1024 * ((h[6] & 3) + 1);
        return frame;
    }
    const int version = (h[1] >> 3) & 3;
    const int bitRateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    frame.kind = Kind::MpegAudio;
    frame.version = version;
    frame.layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? frame.layer - 1 : (frame.layer == 1 ? 3 : 4);
    const int bitRate = BitRates[table][bitRateIndex] * 1000;
    frame.bitRate = bitRate;
    frame.sampleRate = MpegRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int padding = (h[2] >> 1) & 1;
    frame.channelMode = h[3] >> 6;
    if (frame.layer == 1) {
        frame.samples = 384;
        frame.length = (12 * bitRate / frame.sampleRate + padding) * 4;
    } else if (frame.layer == 2 || mpeg1) {
        frame.samples = 1152;
        frame.length = 144 * bitRate / frame.sampleRate + padding;
    } else {
        frame.samples = 576;
        frame.length = 72 * bitRate / frame.sampleRate + padding;
    }
    return frame;
}

// The frame at `offset` when it is whole within the file and of the stream
// that `like` belongs to (any stream without one).
std::optional<Frame> frameAt(Blocks &blocks, std::int64_t offset, const Frame *like)
{
    const std::uint8_t *h = blocks.at(offset, HeaderBytes);
    if (!h)
        return std::nullopt;
    std::optional<Frame> frame = parseHeader(h);
    if (!frame || (like && !frame->sameStreamAs(*like)) || frame->length > blocks.end() - offset)
        return std::nullopt;
    return frame;
}

// Whether `count` good frames of one stream follow each other from `offset`
// (or the file ends after fewer of them).
bool runOfFrames(Blocks &blocks, std::int64_t offset, const Frame &first, int count)
{
    for (int i = 0; i < count && offset < blocks.end(); ++i) {
        const std::optional<Frame> frame = frameAt(blocks, offset, &first);
        if (!frame)
            return false;
        offset += frame->length;
    }
    return true;
}

// The first offset in [from, from + ResyncBytes] where a good frame starts
// that a good frame follows, both of the stream `like` names (any without).
std::optional<std::int64_t> resync(Blocks &blocks, std::int64_t from, const Frame *like, int run)
{
    const std::int64_t last = std::min(from + ResyncBytes, blocks.end() - HeaderBytes);
    for (std::int64_t offset = from; offset <= last; ++offset) {
        const std::optional<Frame> frame = frameAt(blocks, offset, like);
        if (frame && runOfFrames(blocks, offset, *frame, run))
            return offset;
    }
    return std::nullopt;
}

// Where the ID3v2 tags at the start of the file end.
std::int64_t afterId3v2(Blocks &blocks)
{
    std::int64_t offset = 0;
    while (const std::uint8_t *tag = blocks.at(offset, 10)) {
        if (std::memcmp(tag, "ID3", 3) != 0 || ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80))
            break;
        const std::int64_t size = (std::int64_t(tag[6]) << 21) | (tag[7] << 14) | (tag[8] << 7) | tag[9];
        const bool footer = tag[5] & 0x10;
        offset += 10 + size + (footer ? 10 : 0);
    }
    return offset;
}

// Takes an ID3v1 tag and an APE tag off the end of the file.
void dropEndTags(Blocks &blocks)
{
    if (const std::uint8_t *tag = blocks.at(blocks.end() - 128, 3); tag && std::memcmp(tag, "TAG", 3) == 0)
        blocks.setEnd(blocks.end() - 128);
    const std::uint8_t *footer = blocks.at(blocks.end() - 32, 32);
    if (!footer || std::memcmp(footer, "APETAGEX", 8) != 0)
        return;
    const auto le32 = [](const std::uint8_t *p) {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    };
    // The size counts the items and the footer; a header, when there is one, comes before them.
    const std::int64_t size = std::int64_t(le32(footer + 12)) + ((le32(footer + 20) & 0x80000000u) ? 32 : 0);
    blocks.setEnd(blocks.end() - std::max<std::int64_t>(size, 32));
}

// Whether the first MPEG frame is a Xing, Info or VBRI frame, which holds the
// stream's frame count: GStreamer reads the length from it.
bool hasLengthHeader(Blocks &blocks, std::int64_t offset, const Frame &frame)
{
    if (frame.kind != Kind::MpegAudio)
        return false;
    const bool mono = frame.channelMode == 3;
    const int xing = 4 + (frame.version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    const auto tagAt = [&](int at, const char *tag) {
        const std::uint8_t *bytes = at + 4 <= frame.length ? blocks.at(offset + at, 4) : nullptr;
        return bytes && std::memcmp(bytes, tag, 4) == 0;
    };
    return tagAt(xing, "Xing") || tagAt(xing, "Info") || tagAt(36, "VBRI");
}

// Whether an MPEG stream keeps one bit rate: frames found at points spread
// over the file all have the first frame's. Its length then follows from the
// file's size exactly, as GStreamer works it out, and nothing needs counting.
// (ADTS frames tell no bit rate: those are always counted.) Each point is one
// small read, so a long file costs no more than a short one.
bool constantBitRate(const Reader &read, std::int64_t from, std::int64_t end, const Frame &first)
{
    if (first.kind != Kind::MpegAudio)
        return false;
    constexpr int Points = 16;
    // Enough for a resync and a few of the longest frames (1,729 bytes).
    constexpr std::int64_t ChunkBytes = 16 << 10;
    std::vector<std::uint8_t> chunk(ChunkBytes);
    for (int i = 1; i <= Points; ++i) {
        const std::int64_t at = from + (end - from) * i / (Points + 1);
        const std::int64_t want = std::min(ChunkBytes, end - at);
        const std::int64_t got = std::clamp<std::int64_t>(read(at, chunk.data(), want), 0, want);
        const Reader fromChunk = [&](std::int64_t offset, std::uint8_t *into, std::int64_t size) {
            const std::int64_t n = std::clamp<std::int64_t>(std::min(size, got - offset), 0, got);
            if (offset >= 0 && n > 0)
                std::memcpy(into, chunk.data() + offset, size_t(n));
            return n;
        };
        Blocks blocks(fromChunk, got);
        const std::optional<std::int64_t> offset = resync(blocks, 0, &first, 2);
        const std::optional<Frame> frame = offset ? frameAt(blocks, *offset, &first) : std::nullopt;
        if (!frame || frame->bitRate != first.bitRate)
            return false;
    }
    return true;
}

} // namespace

std::int64_t Walked::nanoseconds() const
{
    if (sampleRate <= 0)
        return 0;
    constexpr std::int64_t second = 1000000000;
    return samples / sampleRate * second + samples % sampleRate * second / sampleRate;
}

std::optional<Walked> walk(const Reader &read, std::int64_t fileSize)
{
    Blocks blocks(read, std::max<std::int64_t>(fileSize, 0));
    const std::int64_t start = afterId3v2(blocks);
    dropEndTags(blocks);
    // The stream starts at once after its tags, or after a little junk.
    const std::optional<std::int64_t> first = resync(blocks, start, nullptr, LockFrames);
    if (!first)
        return std::nullopt;
    const Frame stream = *frameAt(blocks, *first, nullptr);
    if (hasLengthHeader(blocks, *first, stream) || constantBitRate(read, *first, blocks.end(), stream))
        return std::nullopt;

    Walked walked;
    walked.kind = stream.kind;
    walked.sampleRate = stream.sampleRate;
    std::int64_t offset = *first;
    while (offset < blocks.end()) {
        std::optional<Frame> frame = frameAt(blocks, offset, &stream);
        if (!frame) {
            // A damaged stretch: the stream goes on at the next good pair of
            // frames close by, or it ends here.
            const std::optional<std::int64_t> next = resync(blocks, offset + 1, &stream, 2);
            if (!next)
                break;
            offset = *next;
            frame = frameAt(blocks, offset, &stream);
        }
        ++walked.frames;
        walked.samples += frame->samples;
        offset += frame->length;
    }
    return walked;
}

std::optional<Walked> walk(const std::uint8_t *data, std::int64_t size)
{
    const Reader fromMemory = [data, size](std::int64_t offset, std::uint8_t *into, std::int64_t want) {
        if (offset < 0 || offset >= size || want <= 0)
            return std::int64_t(0);
        const std::int64_t n = std::min(want, size - offset);
        std::memcpy(into, data + offset, size_t(n));
        return n;
    };
    return walk(fromMemory, size);
}

} // namespace FrameWalk
