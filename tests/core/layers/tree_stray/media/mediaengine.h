// The fixture tree's media module interface.
#pragma once
#include "platform/media/mediatypes.h"
