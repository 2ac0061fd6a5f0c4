#pragma once
// A one-per-farm producer; its state is kept in the placed entry.
#include <cstdint>
#include <type_traits>

#include "data/records/EnumMembers.h"

namespace MapObjects {

class UniqueIncubator {
  public:
    enum class State : std::int32_t {
        nouse = 0,
        koujichu = 1,
        complete = 2,
        open = 3,
        wait = 4,
        making = 5,
        reward = 6,
    };
};

}  // namespace MapObjects

template <>
struct Data::EnumMemberCount<MapObjects::UniqueIncubator::State>
    : std::integral_constant<std::int32_t, 7> {};
