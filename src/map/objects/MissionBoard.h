#pragma once
// The mission board; its state is kept in the placed entry.
#include <cstdint>
#include <type_traits>

#include "data/records/EnumMembers.h"

namespace MapObjects {

class MissionBoard {
  public:
    enum class State : std::int32_t {
        nouse = 0,
        koujichu = 1,
        complete = 2,
        open = 3,
        wait = 4,
        transport = 5,
        reward = 6,
        progress = 7,
        restart = 8,
    };
};

}  // namespace MapObjects

template <>
struct Data::EnumMemberCount<MapObjects::MissionBoard::State>
    : std::integral_constant<std::int32_t, 9> {};
