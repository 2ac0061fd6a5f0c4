// The wardrobe's pending item and its commit into the worn parts; follows.
#include <algorithm>

#include "data/player/Guid.h"
#include "data/player/User.h"
#include "platform/base/Errors.h"

namespace Data {

namespace {

// The worn part that an item category selects; none for any other category.
Tarvel::String* PartOf(::Data::Avatar& avatar, ::Data::ItemCategory category) {
    using C = ::Data::ItemCategory;
    switch (category) {
        case C::Hat:
            return &avatar.Hat;
        case C::Hair:
            return &avatar.Hair;
        case C::Face:
            return &avatar.Face;
        case C::Dress:
            return &avatar.Dress;
        case C::Necklace:
            return &avatar.Necklace;
        case C::Glasses:
            return &avatar.Glasses;
        case C::Earring:
            return &avatar.Earring;
        case C::Hand:
            return &avatar.Hand;
        case C::Bag:
            return &avatar.Bag;
        case C::Skin:
            return &avatar.Skin;
        default:
            return nullptr;
    }
}

}  // namespace

void User::BeginAvatar(const ::Data::Item& avatar) {
    changeAvatar_ = avatar;
}

std::optional<::Data::CostResult> User::CommitAvatar() {
    if (!changeAvatar()) return std::nullopt;
    const ::Data::Item item = *changeAvatar();

    const auto result = execItem(item);
    // Every commit gains one unit, also of a part already held: the behaviour
    // log and the "get_{code}" challenge count commits.
    userItemUpdate(item.Code, 1, false);

    ::Data::Avatar avatar = avatar_;
    if (Tarvel::String* part = PartOf(avatar, item.Category)) *part = item.Code;
    SetAvatar(avatar);
    return result;
}

std::int32_t User::countFollowsDone() const {
    std::int32_t n = 0;
    if (!follows_) return n;
    for (const auto& f : *follows_) {
        const auto other = f.User();
        if (other && other->TutorialCode() == ::Data::TutorialCode::Complete) ++n;
    }
    return n;
}

bool User::Follow(const User& user) {
    if (!follows_) throw platform::InvalidOperationException("The record has no follow list");
    const std::int64_t id = user.Id();
    const auto removed =
        follows_->RemoveAll([id](const ::Data::Friend& f) { return f.FriendUserId == id; });
    if (removed > 0) return true;

    if (countFollowsDone() >= lv_.Follow) {
        publishException(Tarvel::MaxFriendException());
        return false;
    }

    ::Data::Friend entry;
    entry.Id = NewTimeGuid();
    entry.FriendUserId = id;
    entry.Serialize = user.Serialize();
    follows_->Add(entry);

    badgeUpdate("follow", static_cast<std::int64_t>(countFollowsDone()));
    return true;
}

}  // namespace Data
