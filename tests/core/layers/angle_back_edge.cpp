// A graphics source that reaches up to the controls layer with the angle-bracket form.
#include <platform/graphics/fonts.h>
#  include <platform/controls/forms.h>
