#pragma once
// The home screen: the partner character who speaks when tapped, the mailbox
// button with its count of presents not taken, the settings and help buttons,
// the daily opening of the news, and the end of tutorial step 28. Beside it the
// challenge list and the silo list dialogs.
#include <optional>
#include <string>

#include "data/player/User.h"
#include "data/records/PlayerState.h"
#include "platform/engine/Ref.h"
#include "ui/framework/BaseDialog.h"
#include "ui/framework/BaseUI.h"

namespace platform::character {
class CharacterModel;
}

namespace Tarvel::UI {

class HomeUI : public BaseUI {
  public:
    // The partner the player chose when met, else a random displayed
    // character met; none without any.
    static std::optional<::Data::UserHero> newHero();
    const std::optional<::Data::UserHero>& Hero() const { return hero; }
    void PartnerTouch();
    platform::character::CharacterModel* Model() const;
    // The number of presents not yet taken.
    static int OpenPresents(const ::Data::User& owner);

  protected:
    void OnInit() override;

  private:
    void RefreshPresents();
    std::optional<::Data::UserHero> hero;
    platform::engine::Ref<platform::engine::SceneObject> model_;
    platform::Disposable voice_;
};

class HomeDialog : public BaseDialog {
  public:
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    void createGrid(const std::string& where);
    // The English name of the local weekday ("Sunday" .. "Saturday").
    static std::string Today();

  protected:
    void init() override;
};

class InfoDialog : public BaseDialog {
  protected:
    void init() override;
};

void RegisterHomeScreen();

}  // namespace Tarvel::UI
