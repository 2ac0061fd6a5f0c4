/*
 * Maps an option's code to its Japanese dialog label by a linear search of a fixed table.
 */
#include "data/records/PlayerParts.h"

#include <string_view>

namespace Data {

Tarvel::String Option::Name() const {
    struct Label {
        std::string_view code;
        std::string_view name;
    };
    static constexpr Label kLabels[] = {
        {"Pay", "クリスタルの使用確認設定"},
        {"Grid", "グリッド表示の設定"},
        {"NotificationField", "作物の通知"},
        {"NotificationTree", "果樹の通知"},
        {"NotificationBarn", "動物の通知"},
        {"NotificationIncubator", "施設での生産が完了した通知"},
        {"NotificationBuiller", "施設の建築が完了した通知"},
        {"NotificationMission", "気球の通知"},
    };
    // The code must match an entry exactly, case included; one without a value or not listed falls
    // through to the empty label.
    if (Code.HasValue()) {
        for (const auto& l : kLabels)
            if (Code.view() == l.code) return Tarvel::String(l.name);
    }
    return Tarvel::String("");
}

}  // namespace Data
