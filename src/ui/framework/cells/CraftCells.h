#pragma once
// The cells of a producer's balloon: the recipe cell, dragged (as a copy) onto
// the slot row to start a production, and the production slot cell, bound to
// one slot of a placed object of the own record.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "data/records/Item.h"
#include "data/records/UserItem.h"
#include "platform/engine/Ref.h"
#include "platform/widgets/DragDrop.h"

namespace platform::widgets {
class Grid;
class Label;
class ProgressBar;
class Sprite;
}  // namespace platform::widgets

namespace Tarvel::UI::Cells {

class Create : public platform::widgets::DragDropItemOf<Create> {
  public:
    using ItemAction = std::function<void(const std::optional<::Data::Item>&)>;

    std::optional<::Data::Item> item;
    // Run with the item after a successful drop; copied into the dragged copy.
    ItemAction OnSuccess;
    // Run when a drag of the cell starts (its panel hides the hints).
    std::function<void()> OnDragStart;

    void SetItem(const ::Data::Item& product);
    // Chains an action after the ones held.
    void AddOnSuccess(ItemAction action);

    void OnDragDropStart() override;
    void OnClone(platform::widgets::DragDropItem& source) override;
    void OnDragDropRelease(platform::engine::SceneObject* surface) override;

  protected:
    void OnStart() override;

  private:
    // The checks of a drop on the slot row; throws the shortage, last-units
    // or full-slots error.
    void CheckDrop(platform::engine::SceneObject& root) const;
};

class Slot : public platform::engine::Component {
  public:
    std::int32_t index = -1;
    std::int32_t slot = -1;

    // The cell shows a product.
    bool IsActive() const;
    void SetItem(std::int32_t index, std::int32_t slot);
    // The production the cell is bound to, read from the own record now.
    std::optional<::Data::UserCrafting> crafting() const;
    std::int32_t GridIndex() const { return gridIndex_; }

  protected:
    void OnCreate() override;
    void OnUpdate() override;

  private:
    void lookUp();
    void findParts();

    bool found_ = false;
    platform::engine::Ref<platform::widgets::Grid> grid_;
    platform::widgets::Sprite* icon_ = nullptr;
    platform::widgets::Label* timer_ = nullptr;
    std::vector<platform::widgets::Label*> gemCount_;
    platform::widgets::ProgressBar* bar_ = nullptr;
    platform::engine::SceneObject* data_ = nullptr;
    std::int32_t gridIndex_ = -1;
};

}  // namespace Tarvel::UI::Cells
