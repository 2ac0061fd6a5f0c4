#pragma once
// What one area of the screens opens of another without including it: the
// farm's event view opens the album on its event page and the event draws, a
// reward chooses the build menu's tab, the character profile opens the album
// on a character's stories. The composition root (ui/Install.cpp) fills the
// links in; following an empty link logs a warning and does nothing.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "data/records/Item.h"

namespace Tarvel::UI {

struct FeatureLinks {
    // The album, on its event page.
    std::function<void()> OpenEventAlbum;
    // The gacha screen, on the event draws.
    std::function<void()> OpenEventGacha;
    // The tab the farm's build menu opens on next.
    std::function<void(::Data::ItemCategory)> SelectBuildCategory;
    // The album, on the stories of one character (its code).
    std::function<void(const std::string& hero)> OpenHeroAlbum;
};

FeatureLinks& Links();

// Logs that nothing answers the link of that name.
void LogUnansweredLink(std::string_view name);

// Runs the link, or logs that nothing answers it.
template <class F, class... Args>
void Follow(const F& link, std::string_view name, Args&&... args) {
    if (link) {
        link(std::forward<Args>(args)...);
        return;
    }
    LogUnansweredLink(name);
}

}  // namespace Tarvel::UI
