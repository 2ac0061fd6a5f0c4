#pragma once
// The item-like list cell: one fill operation per use finds its children by
// path below the cell and shows one record. The cell keeps no state.
#include <cstdint>
#include <string>

#include "data/records/Store.h"
#include "platform/engine/Component.h"

namespace Tarvel::UI::Cells {

class Item : public platform::engine::Component {
  public:
    // "[505050FF]x{0}[-]".
    static std::string StockText(std::int64_t count);
    // "[505050FF]{0}/{1}[-]", or with the owned number in red when fewer are
    // owned than needed.
    static std::string OwnedOfNeeded(std::int64_t owned, std::int64_t needed);

    // One inventory entry with its stock.
    void SetUserItem(const std::string& code, std::int64_t count);
    // One missing item; an empty stock for a count of 0.
    void SetItemError(const std::string& code, std::int64_t count);
    // One store row priced in crystals.
    void SetStore(const ::Data::Store& store);
    // One storage-expansion material: adds the missing units' crystal price
    // (gemPerUnit, none when the item is unknown) to insteadGem.
    void SetDevote(const std::string& code, std::int64_t needed, std::int64_t owned,
                   std::optional<std::int64_t> gemPerUnit, std::int64_t& insteadGem);

  private:
    void SetIcon(const std::string& path, const std::string& sprite);
    void SetText(const std::string& path, const std::string& text);
    void Show(const std::string& path, bool on);
};

void RegisterCells();

}  // namespace Tarvel::UI::Cells
