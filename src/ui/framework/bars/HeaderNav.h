#pragma once
// The header bar of a screen: level and experience, storage fill, one
// character's affection, event points, coins, crystals and tickets of the own
// player record (also while a friend's farm is shown), refreshed by the
// record's change topics. Its silo, warehouse and love areas show while a
// gained item flies to them and hide one second after the last arrival; its
// ticket area slides in while the build menu or the wardrobe is open.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/Component.h"

class ItemParticleManager;

namespace Tarvel::UI {

class HeaderNav : public platform::engine::Component {
  public:
    // The flying-icon manager among the header's descendants (looked up on
    // every access); null when the layout has none.
    ItemParticleManager* ParticleManager() const;

    void ShowSiloArea();
    void ShowWareHouseArea();
    // Fills and shows the love area for a character the own record has met;
    // any other code changes nothing.
    void ShowLoveArea(const std::string& heroCode);
    // Restarts the one-second countdown of each shown storage or love area.
    void HideArea();
    void ShowTicketArea();
    void HideTicketArea();

    // "{0}/{1}" of the event points and the next threshold, or "-" (with a
    // full bar) when there is no running event or no threshold above.
    static std::string EventPointText(std::int64_t point, std::optional<std::int64_t> next);

  protected:
    void OnStart() override;

  private:
    void RefreshLevel();
    void RefreshStorage(bool silo);
    void RefreshEvent();
    void RefreshBalances();
    void RefreshTickets();
    // The ticket area was shown before the header started: the start keeps
    // it up instead of hiding it.
    bool ticketAreaAsked_ = false;
};

void RegisterHeaderNav();

}  // namespace Tarvel::UI
