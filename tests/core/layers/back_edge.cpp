// A core source that reaches up to the controls layer.
#include "platform/core/classes.h"
#include "platform/controls/forms.h"
