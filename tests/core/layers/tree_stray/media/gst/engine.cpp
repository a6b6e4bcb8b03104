// The fixture tree's media module, using only its interface.
#include "platform/media/mediaengine.h"
