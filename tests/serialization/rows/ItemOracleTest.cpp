// Cross-checks a whole record against msgpack-cxx: an independent decoder sees
// our Item as a map with the record's keys in order and the same values, and an
// Item map packed by msgpack-cxx (keys in another order, an extra key) reads back
// into the same record.
#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/records/Item.h"
#include "serialization/Serializer.h"
#include "serialization/layouts/RowLayouts.h"

namespace {

using Tarvel::Formatters::MessagePackSerializer;

// The values need different integer sizes: 120 fits one byte, 300 needs 16 bits and 70000 needs
// 32. The name is not ASCII, so its UTF-8 bytes are tested too. Members not set here keep their
// defaults.
Data::Item Sample() {
    Data::Item item;
    item.Code = "wheat";
    item.Name = "小麦";
    item.Coin = 300;
    item.Tickets = Tarvel::MakeArray<std::int64_t>({0, 2});
    item.Gem = 70000;
    item.Category = Data::ItemCategory::Incubator;
    item.FixSecond = 120;
    item.Rare = static_cast<Data::ItemRare>(3);
    return item;
}

TEST(ItemOracle, MsgpackCxxReadsOurKeysInOrderWithTheirValues) {
    const auto bytes = MessagePackSerializer::Serialize(Sample());
    // The handle owns the memory of the unpacked objects. The map reference and the copies in
    // values point into it, so it must outlive the last check.
    const auto handle = msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const msgpack::object& map = handle.get();
    ASSERT_EQ(map.type, msgpack::type::MAP);
    // Members left at their defaults are written as well, so the count is that of the whole record
    // and changes when Item gains or loses a key.
    ASSERT_EQ(map.via.map.size, 22u);
    std::vector<std::string> keys;
    std::map<std::string, msgpack::object> values;
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        const auto& kv = map.via.map.ptr[i];
        // The vector keeps the wire order, which the sorted std::map would lose.
        keys.push_back(kv.key.as<std::string>());
        values[keys.back()] = kv.val;
    }
    EXPECT_EQ(keys.front(), "Code");
    EXPECT_EQ(values["Code"].as<std::string>(), "wheat");
    EXPECT_EQ(values["Name"].as<std::string>(), "小麦");
    EXPECT_EQ(values["Coin"].as<std::int64_t>(), 300);
    EXPECT_EQ(values["Gem"].as<std::int64_t>(), 70000);
    EXPECT_EQ(values["Tickets"].as<std::vector<std::int64_t>>(), (std::vector<std::int64_t>{0, 2}));
    EXPECT_EQ(values["FixSecond"].as<std::int32_t>(), 120);
    EXPECT_EQ(values["Category"].as<std::uint32_t>(),
              static_cast<std::uint32_t>(Data::ItemCategory::Incubator));
    EXPECT_EQ(values["Rare"].as<std::int16_t>(), 3);
    EXPECT_TRUE(values["Craftings"].is_nil());
    EXPECT_TRUE(values["Description"].is_nil());
}

TEST(ItemOracle, AMapPackedByMsgpackCxxReadsIntoTheSameRecord) {
    msgpack::sbuffer buf;
    msgpack::packer<msgpack::sbuffer> pk(buf);
    // The number must match the key and value pairs packed below, or the reader loses its place.
    pk.pack_map(5);
    pk.pack(std::string("Gem"));
    pk.pack(std::int64_t{70000});
    pk.pack(std::string("Unknown"));
    // The unknown key carries a map with an array inside. The reader has to skip all of it to
    // arrive at the next key, Code, which skipping just the outer header would not do.
    pk.pack(std::map<std::string, std::vector<int>>{{"x", {1, 2, 3}}});
    pk.pack(std::string("Code"));
    pk.pack(std::string("wheat"));
    pk.pack(std::string("FixSecond"));
    pk.pack(120);
    pk.pack(std::string("Tickets"));
    pk.pack(std::vector<std::int64_t>{0, 2});
    const auto item = MessagePackSerializer::Deserialize<Data::Item>(
        platform::codec::ByteView(reinterpret_cast<const std::uint8_t*>(buf.data()), buf.size()));
    EXPECT_EQ(item.Code, "wheat");
    EXPECT_EQ(item.Gem, 70000);
    EXPECT_EQ(item.FixSecond, 120);
    ASSERT_TRUE(item.Tickets);
    EXPECT_EQ(*item.Tickets, (std::vector<std::int64_t>{0, 2}));
    // Name was not in the input, so it keeps its default, the null text.
    EXPECT_TRUE(item.Name.IsNull());
}

}  // namespace
