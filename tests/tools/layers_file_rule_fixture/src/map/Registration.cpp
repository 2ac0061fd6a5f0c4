#include "serialization/Services.h"
