#pragma once
// The friend list in the build menu's friend tab, the visit bar and farm
// visits (and the way home).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/player/User.h"
#include "foundation/Exceptions.h"
#include "platform/engine/Ref.h"
#include "ui/farm/FarmPanel.h"
#include "ui/framework/BaseUI.h"

namespace Tarvel::UI::Farm {

class FriendsPanel : public FarmPanel {
  public:
    using FarmPanel::FarmPanel;

    platform::engine::Ref<SceneObject> friendView;
    std::vector<std::shared_ptr<::Data::User>> friends;

    void Init();
    void createFriendGrid(const std::vector<std::shared_ptr<::Data::User>>& list);
    // Adapts the screen to the displayed farm.
    void changeUser();
    // Visits a player, then runs the action.
    void changeUser(std::int64_t userId, std::function<void()> callback);
    void GoHome();
    void LikeVisited();
    void FollowVisited();
    void Search();
    void Invite(bool line);
    void TintInviteMarks();
    static std::string ShareText();

  private:
    void TabOpened(std::int32_t tab);
    void WagonStage1();
    // The overlay's progress notifier.
    Progress ShowLoading(std::function<void()>& destroy);
};

}  // namespace Tarvel::UI::Farm
