// The map objects' states as the record stores them: a slot's stored integer
// read back as the state enumeration of its object.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "data/records/UserItem.h"
#include "foundation/Exceptions.h"
#include "map/objects/Barn.h"
#include "map/objects/Incubator.h"
#include "map/objects/MissionBoard.h"
#include "map/objects/QuestBoard.h"
#include "map/objects/UniqueIncubator.h"

namespace {

Data::UserItem WithState(std::int32_t state) {
    Data::UserItem item;
    item.State = state;
    return item;
}

TEST(UserItemToState, ReadsTheMemberWhoseValueIsStored) {
    using MapObjects::Barn;
    using MapObjects::MissionBoard;
    EXPECT_EQ(WithState(4).ToState<Barn::State>(), Barn::State::wait);
    EXPECT_EQ(WithState(0).ToState<Barn::State>(), Barn::State::none);
    EXPECT_EQ(WithState(8).ToState<MissionBoard::State>(), MissionBoard::State::restart);
    EXPECT_EQ(WithState(3).ToState<MapObjects::QuestBoard::State>(),
              MapObjects::QuestBoard::State::happy);
    EXPECT_EQ(WithState(5).ToState<MapObjects::Incubator::State>(),
              MapObjects::Incubator::State::making);
    EXPECT_EQ(WithState(6).ToState<MapObjects::UniqueIncubator::State>(),
              MapObjects::UniqueIncubator::State::reward);
}

TEST(UserItemToState, OutOfRangeStatesThrow) {
    EXPECT_THROW(WithState(5).ToState<MapObjects::Barn::State>(), Tarvel::NotStateException);
    EXPECT_THROW(WithState(9).ToState<MapObjects::MissionBoard::State>(),
                 Tarvel::NotStateException);
    EXPECT_THROW(WithState(4).ToState<MapObjects::QuestBoard::State>(), Tarvel::NotStateException);
    // A negative stored state is out of range too (a chosen departure: the
    // original checks only the upper bound; see docs/ARCHITECTURE.md).
    EXPECT_THROW(WithState(-1).ToState<MapObjects::Barn::State>(), Tarvel::NotStateException);
    EXPECT_THROW(WithState(std::numeric_limits<std::int32_t>::min())
                     .ToState<MapObjects::UniqueIncubator::State>(),
                 Tarvel::NotStateException);
    // Not an enumeration.
    EXPECT_THROW(WithState(0).ToState<int>(), Tarvel::NotStateException);
}

TEST(UserCraftingToState, ConvertsWithoutRangeCheck) {
    Data::UserCrafting slot;
    slot.State = 12;
    EXPECT_EQ(static_cast<int>(slot.ToState<MapObjects::Barn::State>()), 12);
}

}  // namespace
