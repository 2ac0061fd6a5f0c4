#pragma once
// What the screens hand the store catalog, and the interface the catalog shows
// them: switching the tab of a store that is already showing.
#include <functional>

#include "data/records/Store.h"
#include "platform/base/Math.h"

namespace Tarvel::UI {

// A tapped store row and where its cell sits.
struct StoreDialogCallback {
    platform::engine::Vector3 Position;
    ::Data::Store Store;
};

// The store's opening record: the first tab and the row-tap action.
struct StoreDialogParameter {
    ::Data::StoreCategory Category = ::Data::StoreCategory::Coin;
    std::function<void(const StoreDialogCallback&)> Callback;
};

class IStoreDialog {
  public:
    virtual ~IStoreDialog() = default;
    virtual void SetCategory(::Data::StoreCategory category) = 0;
};

// The footer menu as the dialogs see it: every dialog opening closes it.
class IFooterNav {
  public:
    virtual ~IFooterNav() = default;
    virtual void Close() = 0;
};

}  // namespace Tarvel::UI
