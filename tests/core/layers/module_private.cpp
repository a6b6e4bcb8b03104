// A media module source that includes a media layer header that is not one of its interfaces.
#include "platform/media/gst/busbridge.h"
#include "platform/media/mediatypes.h"
#include "platform/media/mplayer.h"
