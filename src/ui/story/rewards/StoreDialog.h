#pragma once
// The store catalog: a coin tab and a ticket tab, the player's balances and a
// grid of the rows of the tab shown. A tapped row goes to the opener's action
// with the cell's position in the grid; the catalog itself buys nothing.
#include "data/records/Store.h"
#include "platform/engine/Ref.h"
#include "ui/framework/BaseDialog.h"
#include "ui/framework/StoreTypes.h"

namespace Tarvel::UI {

class StoreDialog : public BaseDialog, public IStoreDialog {
  public:
    using Parameter = StoreDialogParameter;
    using Callback = StoreDialogCallback;

    // Opens with a StoreDialog::Parameter; any other box is an argument error.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    // Shows the coin or ticket tab (the toggle's change rebuilds the grid);
    // any other category is an argument error.
    void SetCategory(::Data::StoreCategory category) override;
    void createGrid();

    const Parameter& data() const { return data_; }

  protected:
    void init() override;

  private:
    void WriteBalances(bool gem, bool coin, bool tickets);
    Parameter data_;
    platform::engine::Ref<platform::engine::SceneObject> coin_, ticket_;
};

}  // namespace Tarvel::UI
