// The core's and the map's enumerations on the wire, through the registry
// entries those layers fill when they install their services.
#include <gtest/gtest.h>

#include "core/SceneName.h"
#include "map/objects/MissionBoard.h"
#include "platform/codec/MsgPack.h"
#include "serialization/Serializer.h"

namespace {

using platform::codec::Bytes;

TEST(StateEnumFormatters, HigherLayersWriteThroughTheEntriesTheyFill) {
    EXPECT_EQ(Tarvel::MessagePackSerializer::Serialize(MapObjects::MissionBoard::State::restart),
              Bytes{0x08});
    EXPECT_EQ(Tarvel::MessagePackSerializer::Serialize(Tarvel::SceneName::LoginBonus), Bytes{0x0C});
}

}  // namespace
