#pragma once
#include "ui/farm/dialogs/Ask.h"
