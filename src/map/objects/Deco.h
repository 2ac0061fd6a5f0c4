#pragma once
// A decoration.
#include "map/objects/MapObject.h"

namespace MapObjects {

class Deco : public MapObject {};

}  // namespace MapObjects
