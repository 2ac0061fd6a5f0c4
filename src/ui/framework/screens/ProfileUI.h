#pragma once
// The character profile screen: a list page of character buttons and one
// character page with its voice lines and stills (story cells).
#include <map>
#include <string>
#include <vector>

#include "data/records/PlayerState.h"
#include "data/records/Story.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "ui/framework/BaseUI.h"

namespace Tarvel::UI {

namespace Cells {

// Names its object after a character and shows the character's name in its
// "Label"; the character is given before the badge starts.
class CharacterBadge : public platform::engine::Component {
  public:
    std::optional<::Data::UserHero> Hero;

  protected:
    void OnStart() override;
};

// Gives its object an alpha tween when it starts.
class ComonBtnTween : public platform::engine::Component {
  protected:
    void OnStart() override;
};

class ProfileInit : public platform::engine::Component {
  public:
    std::string charaName;
    void SetCode(const std::string& code);
    // The character is among those the player has met.
    bool Met() const { return met_; }
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;

  private:
    void Build();
    void createVoice(const std::vector<::Data::Love>& rows, std::int64_t love);
    void createStill(const std::vector<::Data::Love>& rows);
    bool met_ = false;
};

}  // namespace Cells

class ProfileUI : public BaseUI {
  public:
    void createProfileInfo(const std::string& code);
    void hide();
    void Back();
    platform::engine::SceneObject* CharaView() const { return charaView.Get(); }
    platform::engine::SceneObject* TopView() const { return topView.Get(); }

  protected:
    void OnInit() override;

  private:
    platform::engine::Ref<platform::engine::SceneObject> topView, charaView;
};

void RegisterProfileScreen();

}  // namespace Tarvel::UI
