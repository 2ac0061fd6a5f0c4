#pragma once
// The level-up notice: the new level and every item it releases, then, once
// closed, the story-release notice of the main chapter the level unlocks.
#include <vector>

#include "data/records/Item.h"
#include "ui/framework/BaseDialog.h"

namespace Tarvel::UI {

class LevelUpDialog : public BaseDialog {
  public:
    // One released entry: an item and its entry for the level.
    struct Entry {
        ::Data::Item item;
        ::Data::ItemLevel level;
    };
    // The entries released at a level, in table order (map-only kinds left out).
    static std::vector<Entry> Released(const std::vector<::Data::Item>& items, std::int64_t lv);

    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    using BaseDialog::Close;
    void Close() override;

  protected:
    void init() override;

  private:
    void BuildList();
};

}  // namespace Tarvel::UI
