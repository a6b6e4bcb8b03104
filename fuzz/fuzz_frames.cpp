// libFuzzer entry for the frame walk over MPEG audio and ADTS headers: any bytes give a length or none, within what the bytes can hold.
#include "platform/media/gst/framewalk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<FrameWalk::Walked> walked = FrameWalk::walk(data, std::int64_t(size));
    if (!walked)
        return 0;
    // Each frame counted takes at least a header's bytes, and holds at most
    // 4096 samples (four AAC blocks); a length is never negative.
    if (walked->frames < 0 || walked->frames * 7 > std::int64_t(size) || walked->samples > walked->frames * 4096
        || walked->sampleRate <= 0 || walked->nanoseconds() < 0)
        std::abort();
    return 0;
}
