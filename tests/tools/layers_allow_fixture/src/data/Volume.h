#include "platform/widgets/Sound.h"
