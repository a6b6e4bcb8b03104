// A source in a folder that is neither a layer nor a module: the check must not pass it by.
#include "platform/app/application.h"
