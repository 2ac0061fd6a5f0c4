// The friend list, the visit bar and farm visits of the farm screen.
#include "ui/farm/MapUI.h"

namespace Tarvel::UI {

void MapUI::initFriend() {}
void MapUI::changeUser() {}
void MapUI::changeUser(std::int64_t userId, std::function<void()> afterVisit) {
    (void)userId;
    (void)afterVisit;
}
void MapUI::createFriendGrid(const std::vector<std::shared_ptr<::Data::User>>& players) {
    (void)players;
}
void MapUI::sendLike() {}
void MapUI::toggleFollow() {}
void MapUI::goHome() {}

}  // namespace Tarvel::UI
