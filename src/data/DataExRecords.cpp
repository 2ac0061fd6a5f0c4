/*
 * Gives gacha kinds their Japanese display names and turns the stored seconds of recipes and items
 * into finish moments or durations.
 */
#include "data/DataExRecords.h"

namespace Tarvel::DataEx {

Tarvel::String Name(::Data::GachaCategory category) {
    switch (category) {
        case ::Data::GachaCategory::Deco:
            return Tarvel::String("デコガチャ");
        case ::Data::GachaCategory::Story:
            return Tarvel::String("ストーリーガチャ");
        case ::Data::GachaCategory::Event:
            return Tarvel::String("期間限定ガチャ");
    }
    // Reached only by a value outside the three named kinds.
    return Tarvel::String("");
}

Tarvel::DateTime FixTime(const ::Data::Crafting& crafting) {
    return Tarvel::DateTime::UtcNow() + Tarvel::TimeSpan::FromSeconds(crafting.FixSecond);
}

// The clock is read on each call, so keep the result; asking again later gives a later finish.
Tarvel::DateTime FixTime(const ::Data::Item& item) {
    return Tarvel::DateTime::UtcNow() + Tarvel::TimeSpan::FromSeconds(item.FixSecond);
}

Tarvel::TimeSpan TimeLimit(const ::Data::Item& item) {
    return Tarvel::TimeSpan(0, 0, item.FixSecond);
}

}  // namespace Tarvel::DataEx
