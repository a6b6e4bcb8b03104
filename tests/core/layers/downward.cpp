// A controls source that uses only its own and lower layers.
#include "platform/controls/forms.h"
#include "platform/graphics/fonts.h"
#include "platform/core/classes.h"
#include <QWidget>
