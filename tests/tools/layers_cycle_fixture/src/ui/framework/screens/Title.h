#pragma once
#include "ui/story/Reader.h"
