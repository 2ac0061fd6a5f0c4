#include "platform/base/Errors.h"
#include "ui/farm/Field.h"
