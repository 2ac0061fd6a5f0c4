#pragma once
// A producing building; its state is kept in the placed entry.
#include <cstdint>
#include <type_traits>

#include "data/records/EnumMembers.h"
#include "map/objects/MapObject.h"

namespace MapObjects {

class Incubator : public MapObject {
  public:
    enum class State : std::int32_t {
        none = 0,
        koujichu = 1,
        complete = 2,
        open = 3,
        wait = 4,
        making = 5,
    };
};

}  // namespace MapObjects

template <>
struct Data::EnumMemberCount<MapObjects::Incubator::State>
    : std::integral_constant<std::int32_t, 6> {};
