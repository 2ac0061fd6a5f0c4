/*
 * Runs screen actions behind a catch that turns a thrown failure into the error display, and reads
 * placed entries by index from the own or the displayed record, checking the bounds first.
 */
#include "ui/farm/FarmScreen.h"

#include "core/DataManager.h"
#include "map/Map.h"
#include "platform/base/Log.h"
#include "platform/engine/Ref.h"

namespace Tarvel::UI {

FarmScreen::MoveParticleHooks& FarmScreen::MoveParticles() {
    static MoveParticleHooks hooks;
    return hooks;
}

std::optional<::Data::ItemCategory>& FarmScreen::SelectedCategory() {
    static std::optional<::Data::ItemCategory> category;
    return category;
}

void FarmScreen::CheckHintTile() {
    if (auto* map = Map::Map::Instance()) map->CheckHintTile();
}

void FarmScreen::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        platform::engine::Log::Error("farm screen action failed");
        ShowError(std::current_exception(), nullptr, nullptr);
    }
}

std::function<void()> FarmScreen::Guard(std::function<void()> action) {
    // The handler may outlive the screen, so it holds a Ref and does nothing once Get returns
    // null.
    platform::engine::Ref<FarmScreen> self = this;
    return [self, action = std::move(action)] {
        if (FarmScreen* ui = self.Get()) ui->guarded(action);
    };
}

std::shared_ptr<::Data::User> FarmScreen::Displayed() {
    return DataManager::Instance().User();
}

std::optional<::Data::UserItem> FarmScreen::EntryOf(const std::shared_ptr<::Data::User>& user,
                                                    std::int32_t index) {
    if (!user || !user->Mapping() || index < 0) return std::nullopt;
    const auto& list = *user->Mapping();
    // With 3 entries, index 2 gives the stored entry, 3 gives one of empty fields and -1 gives
    // nullopt.
    if (index >= list.Count()) return ::Data::UserItem{};
    return list[index];
}

std::optional<::Data::UserItem> FarmScreen::OwnEntry(std::int32_t index) {
    return EntryOf(Own(), index);
}

}  // namespace Tarvel::UI
