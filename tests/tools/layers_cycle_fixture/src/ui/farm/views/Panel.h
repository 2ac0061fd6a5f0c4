#pragma once
#include "ui/effects/Glow.h"
