// The friend list, the visit bar and farm visits (built by the farm views).
#include "ui/farm/MapUI.h"
#include "ui/farm/views/MapUIViews.h"

namespace Tarvel::UI {

void MapUI::initFriend() {
    ViewsOf(*this).initFriend();
}
void MapUI::changeUser() {
    ViewsOf(*this).changeUser();
}
void MapUI::changeUser(std::int64_t userId, std::function<void()> afterVisit) {
    ViewsOf(*this).changeUser(userId, std::move(afterVisit));
}
void MapUI::createFriendGrid(const std::vector<std::shared_ptr<::Data::User>>& players) {
    ViewsOf(*this).createFriendGrid(players);
}
void MapUI::sendLike() {
    ViewsOf(*this).LikeVisited();
}
void MapUI::toggleFollow() {
    ViewsOf(*this).FollowVisited();
}
void MapUI::goHome() {
    ViewsOf(*this).GoHome();
}

}  // namespace Tarvel::UI
