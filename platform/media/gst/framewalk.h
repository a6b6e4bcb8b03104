// FrameWalk: the length of a bare MPEG audio (layer I/II/III) or ADTS AAC stream, counted frame by frame from its headers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// A stream of MPEG audio frames or ADTS AAC frames with no header that tells
// its length (no Xing, Info or VBRI frame) has a length that only the frames
// themselves know: its bit rate may change from frame to frame, so the byte
// size of the file says little. The walk reads each frame's header, adds up
// its samples and jumps to the next, reading the file in large blocks: the
// bytes in between are never looked at.
//
// The bytes are outside input: every read is bounds-checked, the walk only
// moves forward, and after a broken header it looks for the next one over a
// bounded stretch of bytes, then stops.
namespace FrameWalk {

// Reads up to `size` bytes at `offset` into `into`; returns how many it read
// (fewer at the end of the file, 0 past it or on failure).
using Reader = std::function<std::int64_t(std::int64_t offset, std::uint8_t *into, std::int64_t size)>;

enum class Kind { MpegAudio, Adts };

struct Walked
{
    Kind kind = Kind::MpegAudio;
    std::int64_t frames = 0;
    std::int64_t samples = 0;
    int sampleRate = 0;
    // The length in nanoseconds.
    std::int64_t nanoseconds() const;
};

// How far a broken header is looked past for the next good one.
inline constexpr int ResyncBytes = 4096;

// The frames of the stream in a file of `fileSize` bytes, skipping ID3v2 tags
// at its start and an ID3v1 or APE tag at its end. Nothing when the file does
// not start (after its tags) with a run of good frames, when its first MPEG
// frame carries a Xing, Info or VBRI header, which tells the length already,
// or when the MPEG stream keeps one bit rate throughout (sampled), so that its
// size tells it.
std::optional<Walked> walk(const Reader &read, std::int64_t fileSize);

// The same over bytes in memory.
std::optional<Walked> walk(const std::uint8_t *data, std::int64_t size);

} // namespace FrameWalk
