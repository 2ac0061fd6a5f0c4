// Gacha answers and mailbox presents.
#include "data/CoreServices.h"
#include "data/player/User.h"
#include "platform/base/Log.h"

namespace Data {

void User::ExecuteGacha(const ::Data::GachaResult& result, ::Data::GachaCategory category) {
    // The crystal balance is the server's, taken over part by part under the cap.
    if (result.Gem) {
        ::Data::Property gem;
        gem.SetPurchase(result.Gem->Purchase());
        gem.SetNonPurchase(result.Gem->NonPurchase());
        SetGem(gem);
    } else {
        // An answer without a balance leaves the crystals as they are.
        platform::engine::Log::Warning("ExecuteGacha: the answer carries no crystal balance");
    }

    if (!result.Gachas) return;
    switch (category) {
        case GachaCategory::Story:
            for (const auto& draw : *result.Gachas) {
                if (result.IsSub) {
                    userItemUpdate(draw.Sub.Code, draw.Sub.Count, true);
                } else if (!readers().ContainsKey(draw.ChapterId)) {
                    addChapterReader(Tarvel::CoreServices::Get()->LoadChapter(draw.ChapterId));
                }
            }
            break;
        case GachaCategory::Deco:
            for (const auto& draw : *result.Gachas) userItemUpdate(draw.Code, 1, true);
            break;
        default:
            break;
    }
}

std::optional<::Data::PresentResult> User::ExecutePresentGet(std::int32_t index) {
    try {
        if (!present_ || index < 0 || index >= present_->Count()) return std::nullopt;
        ::Data::Present present = present_->Get(index);
        if (present.State != 0) return std::nullopt;
        // The present is marked taken before the grant publishes its topic, so
        // every snapshot that holds the granted units also holds the mark: a
        // kill between the two topics can never let it be taken twice.
        present.State = 1;
        present_->SetWithoutCallback(index, present);
        try {
            userItemUpdate(present.Code, present.Count, true);
        } catch (...) {
            present.State = 0;
            present_->SetWithoutCallback(index, present);
            throw;
        }
        publish(Target::Present);
        return ::Data::PresentResult{present.Code, present.Count};
    } catch (const std::exception& e) {
        platform::engine::Log::Warning(std::string("ExecutePresentGet: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace Data
