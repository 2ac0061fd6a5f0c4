#pragma once
#include "core/Manager.h"
#include "platform/base/Low.h"
