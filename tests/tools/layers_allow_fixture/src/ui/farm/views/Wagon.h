#pragma once
#include "ui/farm/Tutorial.h"
#include "ui/farm/views/Friends.h"
