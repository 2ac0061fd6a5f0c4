#pragma once
// The own player record as the farm screen's parts read it.
#include <cstdint>
#include <memory>

#include "core/DataManager.h"

namespace Tarvel::UI::Farm {

// The own record (DataManager.Owner); may be null.
inline std::shared_ptr<::Data::User> Own() {
    return DataManager::Instance().Owner;
}
// The own level; 0 without a record.
inline std::int64_t OwnLevel() {
    const auto u = Own();
    return u ? u->Lv().Lv : 0;
}

}  // namespace Tarvel::UI::Farm
