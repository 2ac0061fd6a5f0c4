#pragma once
// The footer menu: a button that slides a panel of six scene toggles up and
// down, with badges for unread chapters and unworn wardrobe entries of the own
// record. A locked scene is refused with a message.
#include <string>

#include "core/SceneName.h"
#include "data/player/User.h"
#include "platform/engine/Component.h"
#include "ui/framework/StoreTypes.h"

namespace Tarvel::UI {

class FooterNav : public platform::engine::Component, public IFooterNav {
  public:
    // Open above this local y; the two resting places.
    static constexpr float kOpenAbove = -400;
    static constexpr float kOpenY = 250;
    static constexpr float kClosedY = -500;

    void Close() override;
    bool IsOpen() const;
    // The refusal text of a locked scene, or empty when the player may go.
    static std::string Refusal(SceneName scene, const ::Data::User& owner);
    // Some chapter has been unlocked and never read.
    static bool HasUnread(const ::Data::User& owner);
    // Some wardrobe entry is held with count 0.
    static bool HasNewDress(const ::Data::User& owner);

  protected:
    void OnStart() override;

  private:
    void Menu();
    void Refresh();
};

void RegisterFooterNav();

}  // namespace Tarvel::UI
