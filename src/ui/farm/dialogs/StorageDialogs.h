#pragma once
// The silo's and the warehouse's contents and expansion dialogs (the twins of
// the storage-full dialogs): what is stored with the used and maximum count,
// and the next expansion step with its three materials, what is missing and
// its crystal price.
#include <cstdint>
#include <optional>

#include "data/records/Store.h"
#include "platform/rx/Disposable.h"
#include "ui/framework/BaseDialog.h"

namespace Tarvel::UI {

// The "{0}/{1}" count of a storage (used units over capacity).
std::string StorageCountText(bool silo);
// Rewrites the dialog's "Count" on every capacity change of the own record,
// for the dialog's lifetime.
void FollowCapacity(BaseDialog& dialog, bool silo);
// The next expansion step: the first row above the current capacity.
std::optional<::Data::Ex> NextStorageStep(bool silo);

class StorageContentsDialog : public BaseDialog {
  public:
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;

  protected:
    explicit StorageContentsDialog(bool silo) : silo_(silo) {}
    void init() override;

  private:
    void Fill();
    bool silo_;
};

class StorageExpansionDialog : public BaseDialog {
  public:
    // Crystal price of the missing materials, as of the last opening.
    std::int64_t insteadGem = 0;
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    // The submit button: the expansion at the price of the inventory now.
    void Submit();

  protected:
    explicit StorageExpansionDialog(bool silo) : silo_(silo) {}
    void init() override;

  private:
    void Fill();
    void ShowPrice();
    // Expands with that price and closes every dialog; failures go to the
    // error display.
    void Expand(std::int64_t price);
    bool silo_;
};

class SiloDialog : public StorageContentsDialog {
  public:
    SiloDialog() : StorageContentsDialog(true) {}
};
class WarehouseDialog : public StorageContentsDialog {
  public:
    WarehouseDialog() : StorageContentsDialog(false) {}
};
class SiloItemDialog : public StorageExpansionDialog {
  public:
    SiloItemDialog() : StorageExpansionDialog(true) {}
};
class WarehouseItemDialog : public StorageExpansionDialog {
  public:
    WarehouseItemDialog() : StorageExpansionDialog(false) {}
};

void RegisterStorageDialogs();

}  // namespace Tarvel::UI
