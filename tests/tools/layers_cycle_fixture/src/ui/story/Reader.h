#pragma once
#include "ui/framework/screens/Title.h"
