#pragma once
// The shop hub: the way to the gacha screen, the farm's decorations and the
// store's coin and ticket tabs, and the after-story page.
#include "data/records/Story.h"
#include "platform/engine/Ref.h"
#include "ui/framework/BaseUI.h"

namespace Tarvel::UI {

class ShopUI : public BaseUI {
  public:
    void createAfterStory();
    void hide();

  protected:
    void OnInit() override;

  private:
    void Back();
    void ShowPage(platform::engine::SceneObject* page);
    void Purchase(const ::Data::Love& row);
    void Buy(const ::Data::Love& row);

    platform::engine::Ref<platform::engine::SceneObject> topView_, afterstoryView_;
};

}  // namespace Tarvel::UI
