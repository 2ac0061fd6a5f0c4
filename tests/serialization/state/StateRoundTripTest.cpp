/*
 * Fills the payload and player-state records with values and checks that they survive encoding and
 * decoding. Flat records are compared directly with the original. Records that hold lists come
 * back with list objects of their own, so they are encoded a second time and compared byte by
 * byte, and the lists are then compared by content. Equal bytes alone would not show a field that
 * the writer leaves out, which is why some fields are also checked by value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "StateSupport.h"

namespace {

using statetest::ExpectStableRoundTrip;
using statetest::Pack;
using statetest::Unpack;

// The numbers differ from each other and from 0, so a lost or swapped field shows up in the
// comparison.
Data::Gift SomeGift(const char* code) {
    Data::Gift g;
    g.Code = code;
    g.Count = 2;
    g.Coin = 30;
    g.Exp = 4;
    return g;
}

TEST(StateRoundTrip, FlatRecordsComeBackEqual) {
    Data::Asset asset{7, Data::AssetCategory::Texture, "key", "https://cdn/a.png"};
    EXPECT_EQ(Unpack<Data::Asset>(Pack(asset)), asset);

    Data::Banner banner{"https://cdn/b.png", Data::BannerCategory::Shop};
    EXPECT_EQ(Unpack<Data::Banner>(Pack(banner)), banner);

    Data::Present present{"p1", "title", "", "coin", 500, 1, 1700000000};
    EXPECT_EQ(Unpack<Data::Present>(Pack(present)), present);

    // 123456789012 needs more than 32 bits, so a user id cut to 32 bits would not compare equal.
    Data::Friend fr{"id", 123456789012LL, "QUJD"};
    EXPECT_EQ(Unpack<Data::Friend>(Pack(fr)), fr);

    Data::Option opt{"o", "Grid", true};
    EXPECT_EQ(Unpack<Data::Option>(Pack(opt)), opt);

    // 0.25 has an exact binary form, so comparing the floats for equality is sound.
    Data::Audio audio{0.25f};
    EXPECT_EQ(Unpack<Data::Audio>(Pack(audio)), audio);

    // A null string and an empty one stand side by side here, so both wire forms, nil and length
    // 0, occur within one record.
    Data::Avatar avatar{"a",          "hair_1",         "face_1", "dress_1", "skin_1",
                        "hat_remove", Tarvel::String(), "",       "earring", "hand",
                        "bag"};
    EXPECT_EQ(Unpack<Data::Avatar>(Pack(avatar)), avatar);

    Data::Wagon wagon{"w", "milk", 5, 12, 1700000001, Data::WagonState::Shipping};
    EXPECT_EQ(Unpack<Data::Wagon>(Pack(wagon)), wagon);

    Data::UserHero hero{"h", "hina", 1200, 3};
    EXPECT_EQ(Unpack<Data::UserHero>(Pack(hero)), hero);

    Data::UserEvent ev{"e", "ev01", 350, 300};
    EXPECT_EQ(Unpack<Data::UserEvent>(Pack(ev)), ev);

    // The last twelve amounts run from 1 to 12 without a repeat, so two exchanged keys would be
    // noticed.
    Data::Payload payload{"buy", "seed", 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(Unpack<Data::Payload>(Pack(payload)), payload);

    Data::Post post{77, 2, Data::PostTarget::Wagon, std::vector<std::uint8_t>{1, 2, 3}};
    EXPECT_EQ(Unpack<Data::Post>(Pack(post)), post);

    Data::UserCrafting slot{"s", "QUJD", 1700000100, 1, true};
    EXPECT_EQ(Unpack<Data::UserCrafting>(Pack(slot)), slot);

    Data::Property gem;
    // Purchase goes first because the setter of the free part caps it against the paid part; 10
    // and 20 stay well below that.
    gem.SetPurchase(10);
    gem.SetNonPurchase(20);
    EXPECT_EQ(Unpack<Data::Property>(Pack(gem)), gem);
}

TEST(StateRoundTrip, NestedRecordsKeepEveryValue) {
    Data::Bonus bonus;
    bonus.Category = Data::BonusCategory::Event;
    bonus.Day = 3;
    bonus.Hero = Data::CharMotion{};
    // A default pose is still a present one: it is written as a map, not as nil.
    bonus.Comment = "line";
    bonus.Voice = "voice_01";
    bonus.Present = Tarvel::MakeArray({SomeGift("coin"), SomeGift("gem")});
    bonus.Background = "bg";
    bonus.Currently = true;
    bonus.EndTime = 1700000000;
    ExpectStableRoundTrip(bonus);
    const auto b = Unpack<Data::Bonus>(Pack(bonus));
    ASSERT_NE(b.Present, nullptr);
    EXPECT_EQ(*b.Present, *bonus.Present);
    EXPECT_EQ(b.EndTime, bonus.EndTime);

    // Sub is held by value and there is no list, so this record can be compared directly.
    Data::Gacha draw{12, Data::GachaCategory::Story, "story_01", 42, SomeGift("ticket_a")};
    EXPECT_EQ(Unpack<Data::Gacha>(Pack(draw)), draw);

    Data::GachaResult result;
    result.Gachas = Tarvel::MakeArray({draw, draw});
    // A balance of zeros is present, unlike the nil that an unset Gem gives.
    result.Gem = Data::Property{};
    result.IsSub = true;
    ExpectStableRoundTrip(result);
    const auto r = Unpack<Data::GachaResult>(Pack(result));
    ASSERT_NE(r.Gachas, nullptr);
    EXPECT_EQ(*r.Gachas, *result.Gachas);

    Data::UserItem placed{"i",
                          "barn",
                          0,
                          0,
                          "10x-4.5x0",
                          1700000000,
                          3,
                          4,
                          true,
                          Tarvel::MakeArray({Data::UserCrafting{"s", "", 9, 0, false}}),
                          Data::SaveCategory::Warehouse};
    // The slot list is a pointer, so the record is compared through its bytes here and the slots
    // by content below.
    ExpectStableRoundTrip(placed);
    const auto back = Unpack<Data::UserItem>(Pack(placed));
    EXPECT_EQ(back.SaveCategory, Data::SaveCategory::Warehouse);
    ASSERT_NE(back.Craftings, nullptr);
    EXPECT_EQ(*back.Craftings, *placed.Craftings);

    Data::DummyGeneration dummy;
    dummy.Dummy2 = Tarvel::MakeArray({Data::Asset{}});
    dummy.Dummy9 = Tarvel::MakeArray({Data::Friend{}});
    // This entry carries its own slot list, which puts lists of maps inside lists of maps. The
    // lists left unset are null and must stay so for the bytes to match.
    dummy.Dummy18 = Tarvel::MakeArray({placed});
    ExpectStableRoundTrip(dummy);
}

}  // namespace
