#pragma once
// The wish board; its state is kept in the placed entry.
#include <cstdint>
#include <type_traits>

#include "data/records/EnumMembers.h"

namespace MapObjects {

class QuestBoard {
  public:
    enum class State : std::int32_t {
        wait = 0,
        transport = 1,
        reward = 2,
        happy = 3,
    };
};

}  // namespace MapObjects

template <>
struct Data::EnumMemberCount<MapObjects::QuestBoard::State>
    : std::integral_constant<std::int32_t, 4> {};
