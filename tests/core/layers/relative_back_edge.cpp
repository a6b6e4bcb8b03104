// A core source that reaches up to the controls layer by a relative path.
#include "../controls/forms.h"
