/*
 * Pins the map keys of the payload and player-state records: their spelling, their number and
 * their order on the wire. ExpectKeys packs a value-initialised record, compares the leading
 * bytes, and then walks the map with KeysOf, which skips the values. Renaming, adding or
 * reordering a key in a layout therefore fails here even if a round trip still works.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StateSupport.h"

namespace {

using statetest::Bytes;
using statetest::KeysOf;
using statetest::Pack;
using Keys = std::vector<std::string>;

// Header bytes and key list of a zeroed record.
template <class T>
void ExpectKeys(const Bytes& header, const Keys& keys) {
    const Bytes bytes = Pack(T{});
    // The length is checked first, since building the prefix from a shorter buffer would run past
    // its end.
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(header.size())), header);
    EXPECT_EQ(KeysOf(bytes), keys);
}

TEST(StateKeys, ServerPayloads) {
    // A one-byte map header is 0x80 plus the number of keys, so 0x84 goes with four names. A new
    // key changes both the header and the list.
    ExpectKeys<Data::Asset>({0x84}, {"Version", "Category", "Key", "Url"});
    ExpectKeys<Data::Banner>({0x82}, {"Url", "Category"});
    ExpectKeys<Data::Bonus>({0x89}, {"Category", "Day", "Hero", "Comment", "Voice", "Present",
                                     "Background", "Currently", "EndTime"});
    ExpectKeys<Data::Gacha>({0x85}, {"Rate", "Category", "Code", "ChapterId", "Sub"});
    ExpectKeys<Data::GachaResult>({0x83}, {"Gachas", "Gem", "IsSub"});
    ExpectKeys<Data::Present>(
        {0x87}, {"Id", "Title", "Description", "Code", "Count", "State", "CreatedTime"});
    ExpectKeys<Data::Post>({0x84}, {"UserId", "Index", "Target", "Serialize"});
}

TEST(StateKeys, PlayerStateParts) {
    ExpectKeys<Data::Property>({0x82}, {"Purchase", "NonPurchase"});
    ExpectKeys<Data::Friend>({0x83}, {"Id", "FriendUserId", "Serialize"});
    ExpectKeys<Data::Audio>({0x82}, {"Flag", "Volume"});
    ExpectKeys<Data::Option>({0x83}, {"Id", "Code", "Flag"});
    ExpectKeys<Data::Avatar>({0x8B}, {"Id", "Hair", "Face", "Dress", "Skin", "Hat", "Necklace",
                                      "Glasses", "Earring", "Hand", "Bag"});
    ExpectKeys<Data::Wagon>({0x86}, {"Id", "Code", "Count", "Coin", "CreatedTime", "State"});
    ExpectKeys<Data::UserHero>({0x84}, {"Id", "Code", "Love", "Lv"});
    ExpectKeys<Data::UserEvent>({0x84}, {"Id", "Code", "Point", "KeepPoint"});
    // Fifteen keys fill the one-byte header to its limit, 0x80 + 15 = 0x8F.
    ExpectKeys<Data::Payload>(
        {0x8F}, {"action", "code", "volume", "gem_purchase", "gem_nonpurchase", "coin_purchase",
                 "coin_nonpurchase", "ticket_a_purchase", "ticket_a_nonpurchase",
                 "ticket_b_purchase", "ticket_b_nonpurchase", "ticket_c_purchase",
                 "ticket_c_nonpurchase", "ticket_d_purchase", "ticket_d_nonpurchase"});
    ExpectKeys<Data::UserItem>(
        {0x8B}, {"Id", "Code", "Count", "Limit", "Position", "FixTime", "OperationCount", "State",
                 "IsDeleted", "Craftings", "SaveCategory"});
    ExpectKeys<Data::UserCrafting>({0x85}, {"Id", "Serialize", "FixTime", "State", "IsBooking"});
}

TEST(StateKeys, DummyGenerationSkipsElevenAndNineteen) {
    Keys keys;
    // The numbers 1 to 18 without 11 give 17 keys, in rising order.
    for (int i = 1; i <= 18; ++i)
        if (i != 11) keys.push_back("Dummy" + std::to_string(i));
    // 17 keys are too many for the one-byte header, so 0xDE with a 16-bit count follows: 0x0011 =
    // 17. The remaining bytes are the first key, where 0xA6 announces six characters.
    ExpectKeys<Data::DummyGeneration>({0xDE, 0x00, 0x11, 0xA6, 'D', 'u', 'm', 'm', 'y', '1'}, keys);
}

}  // namespace
