/*
 * Checks small derived values of player records: option labels, the audio on/off flag, a wagon's
 * sale total and gacha display names. Unknown codes and kinds yield an empty string, while an
 * overflowing sale throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "data/DataEx.h"
#include "data/records/PlayerParts.h"
#include "data/records/PlayerState.h"
#include "platform/base/Errors.h"

namespace {

TEST(OptionName, LabelsOfTheKnownCodes) {
    const struct {
        const char* code;
        const char* name;
    } cases[] = {
        {"Pay", "クリスタルの使用確認設定"},
        {"Grid", "グリッド表示の設定"},
        {"NotificationField", "作物の通知"},
        {"NotificationTree", "果樹の通知"},
        {"NotificationBarn", "動物の通知"},
        {"NotificationIncubator", "施設での生産が完了した通知"},
        {"NotificationBuiller", "施設の建築が完了した通知"},
        {"NotificationMission", "気球の通知"},
        {"pay", ""},  // exact, case-sensitive match
        {"", ""},
    };
    for (const auto& c : cases) {
        Data::Option o;
        o.Code = c.code;
        EXPECT_EQ(o.Name(), Tarvel::String(c.name)) << c.code;
    }
    // A null code still gives a real empty string, so callers need no null check on the label.
    const Data::Option missing;
    EXPECT_FALSE(missing.Name().IsNull());
    EXPECT_TRUE(missing.Name().empty());
}

TEST(AudioFlag, OnExactlyWhenTheVolumeIsAboveZero) {
    const struct {
        float volume;
        bool flag;
    } cases[] = {{0.0f, false},
                 {0.01f, true},
                 {0.5f, true},
                 {-0.5f, false},
                 {std::numeric_limits<float>::quiet_NaN(), false}};
    // The flag follows volume > 0. NaN fails that comparison and counts as off, just as zero and
    // negative volumes do.
    for (const auto& c : cases) {
        Data::Audio a;
        a.Volume = c.volume;
        EXPECT_EQ(a.Flag(), c.flag) << c.volume;
    }
}

TEST(WagonSale, CountTimesCoin) {
    Data::Wagon w;
    w.Count = 5;
    w.Coin = 12;
    EXPECT_EQ(w.Sale(), 60);
    // A negative count is not rejected; it carries through to a negative total, -3 * 12 = -36.
    w.Count = -3;
    EXPECT_EQ(w.Sale(), -36);
    // Half the int64 maximum times the coin value 12 exceeds the range, so the product must be
    // checked rather than wrapped.
    w.Count = std::numeric_limits<std::int64_t>::max() / 2;
    EXPECT_THROW((void)w.Sale(), platform::OverflowException);
}

TEST(DataExGachaName, DisplayNamesOfTheGachaKinds) {
    using Data::GachaCategory;
    EXPECT_EQ(Tarvel::DataEx::Name(GachaCategory::Deco), Tarvel::String("デコガチャ"));
    EXPECT_EQ(Tarvel::DataEx::Name(GachaCategory::Story), Tarvel::String("ストーリーガチャ"));
    EXPECT_EQ(Tarvel::DataEx::Name(GachaCategory::Event), Tarvel::String("期間限定ガチャ"));
    // A value without a display name gives an empty string instead of throwing.
    EXPECT_EQ(Tarvel::DataEx::Name(static_cast<GachaCategory>(7)), Tarvel::String(""));
}

}  // namespace
