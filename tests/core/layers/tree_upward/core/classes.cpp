// A core source of the fixture tree that gained an include of a higher layer.
#include "platform/core/classes.h"
#include <platform/graphics/graphics.h>
