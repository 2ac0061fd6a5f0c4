#pragma once
#include "ui/farm/views/Friends.h"
#include "ui/farm/Tutorial.h"
