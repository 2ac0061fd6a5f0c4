#pragma once
// The cells that start a drag on the farm map instead of being dragged: the
// build-menu cell (a new object to place), the tool cell of the production
// balloons (seed, feed, clearing tool or harvest basket) and the seed cell of
// an inventory entry. The map carries the dragged object from then on.
#include <exception>
#include <functional>
#include <optional>

#include "data/records/Item.h"
#include "data/records/UserItem.h"
#include "platform/widgets/DragDrop.h"

namespace Tarvel::UI::Cells {

class Shop : public platform::widgets::DragDropItemOf<Shop> {
  public:
    std::optional<::Data::Item> item;
    // Run when a drag of the cell starts (its panel hides the hints).
    std::function<void()> OnDragStart;

    void SetItem(const ::Data::Item& row);

    void OnDragDropStart() override;
    void HandlePress(bool pressed) override;

  protected:
    void OnStart() override;
};

class Helper : public platform::widgets::DragDropItemOf<Helper> {
  public:
    std::optional<::Data::Item> item;
    std::optional<::Data::UserItem> userItem;

    // A seed, feed or tool by its code.
    void SetCode(const Tarvel::String& code);
    // The harvest basket.
    void SetHarvest();

    void OnDragDropStart() override;
};

class Seed : public platform::widgets::DragDropItemOf<Seed> {
  public:
    std::optional<::Data::Item> item;
    std::optional<::Data::UserItem> userItem;
    // Told when a drag starts without stock.
    std::function<void(std::exception_ptr)> OnError;

    void SetItem(const ::Data::UserItem& entry);

    void OnDragDropStart() override;
    void HandleDrag(platform::engine::Vector2 delta) override;
    void HandleDragEnd() override;
};

}  // namespace Tarvel::UI::Cells
