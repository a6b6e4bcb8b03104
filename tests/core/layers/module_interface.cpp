// A media module source that uses only its own headers and its interface headers.
#include "platform/media/gst/busbridge.h"
#include <platform/media/mediaengine.h>
#include "platform/media/mediatypes.h"
#include <gst/gst.h>
