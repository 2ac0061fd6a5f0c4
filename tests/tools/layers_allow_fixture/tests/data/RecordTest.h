#pragma once
#include "core/DataManager.h"
