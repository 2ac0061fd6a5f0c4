#include "core/DataManager.h"

#include "foundation/Define.h"
#include "platform/base/Numeric.h"

#include "core/MasterData.h"
#include "platform/base/Errors.h"
#include "platform/engine/Log.h"

namespace Tarvel {

void DataManager::OnCreate() {
    MyDataLoad(Owner);
}

void DataManager::OnPause(bool paused) {
    if (paused) SaveOwner();
}

void DataManager::Teardown() {
    SaveOwner();
    Singleton<DataManager>::Teardown();
}

void DataManager::MyDataLoad(std::shared_ptr<::Data::User>& slot) {
    IsOwner = true;
    ReLoadShop();
    if (slot) slot->Dispose();
    slot = ::Data::User::Load();
}

void DataManager::OtherDataLoad(std::shared_ptr<::Data::User> user) {
    IsOwner = false;
    Other = std::move(user);
}

void DataManager::ChangeOwner() {
    IsOwner = true;
    Other = nullptr;
}

void DataManager::SetItems(const std::vector<::Data::Item>& rows) {
    GameState::SetItems(rows);
}

void DataManager::ReLoadShop() {
    items.Clear();
    try {
        const auto rows = MasterData::LoadShop();
        if (!rows || rows->empty()) return;
        SetItems(*rows);
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("cannot read the item table: ") + e.what());
        items.Clear();
    }
}

void DataManager::Load(platform::codec::ByteView bytes, std::shared_ptr<::Data::User>& slot) {
    const auto copy = ::Data::User::Deserialize(bytes, false);
    if (!copy) throw platform::FormatException("the server sent no player record");
    if (!slot) throw platform::InvalidOperationException("no player record to take the copy over");
    isLoad = true;
    try {
        slot->Copy(*copy);
        FixUpMissionBoards(*slot);
    } catch (...) {
        isLoad = false;
        throw;
    }
    isLoad = false;
}

void DataManager::FixUpMissionBoards(::Data::User& user) {
    const auto mapping = user.Mapping();
    if (!mapping) return;
    for (std::int32_t i = 0; i < mapping->Count(); ++i) {
        const ::Data::UserItem board = mapping->Get(i);
        // A mission board waiting for its mission (state 4).
        if (board.Code != "multi_board" || board.State != 4) continue;
        try {
            if (board.Craftings && !board.Craftings->empty()) {
                const ::Data::UserCrafting& first = board.Craftings->front();
                if (first.Countdown() > 0) continue;
                const auto overdue =
                    platform::CheckedTruncate<std::int64_t>(first.TimeLimit().TotalSeconds());
                user.DeliveryMission(i, static_cast<double>(overdue + Define::MissionBackSecond));
            } else {
                user.OpenMission(i);
            }
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("mission board fix-up failed: ") + e.what());
        }
    }
}

void DataManager::SaveOwner() {
    if (!Owner) return;
    try {
        Owner->Save();
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("cannot save the player file: ") + e.what());
    }
}

}  // namespace Tarvel
