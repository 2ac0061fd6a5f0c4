#pragma once
// The dialogs the error display opens for refused item and storage operations:
// the item-shortage dialog (buy the missing units, then retry), the last-items
// warning (retry on confirmation) and the silo and warehouse storage-full
// dialogs (expansion or the wagon).
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Exceptions.h"
#include "ui/framework/BaseDialog.h"

namespace Tarvel::UI {

// Fills "Grid" with one cell per line: "Components/item" cells whose
// "Icon" label carries the code and "Count" label the count.
void FillItemGrid(platform::engine::SceneObject& dialog, const Array<NotItem>& items,
                  float iconScale);

class ItemErrorDialog : public BaseDialog {
  public:
    std::function<void()> OnSubmit;
    void SetNotItemException(const NotItemException& error);
    // Opened with an ItemShortage, shows its error and takes its submit.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    std::int64_t UseGem() const { return useGem_; }

  private:
    void Buy();
    std::int64_t useGem_ = 0;
    std::shared_ptr<NotItemException> error_;
};

class LastItemErrorDialog : public BaseDialog {
  public:
    std::function<void()> OnSubmit;
    void SetLastItemException(const LastItemException& error);
    // Opened with LastItems, shows its error and takes its submit.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
};

// The storage-full dialog of the silo (Silo true) or the warehouse.
class StorageErrorDialog : public BaseDialog {
  public:
    std::function<void()> OnSubmit;
    // Opened with a StorageFullNotice, takes its submit.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;

  protected:
    explicit StorageErrorDialog(bool silo) : silo_(silo) {}
    void init() override;

  private:
    bool silo_;
};

class SiloErrorDialog : public StorageErrorDialog {
  public:
    SiloErrorDialog() : StorageErrorDialog(true) {}
};
class WarehouseErrorDialog : public StorageErrorDialog {
  public:
    WarehouseErrorDialog() : StorageErrorDialog(false) {}
};

void RegisterShortageDialogs();

}  // namespace Tarvel::UI
