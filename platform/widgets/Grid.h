#pragma once
// A grid: lays its children out in cells. Horizontal arrangement fills a row
// left to right (cells per line, 0 for one endless row) and then the next row
// below; vertical fills a column top to bottom and then the next column to the
// right. The pivot places the block of cells against the grid's position
// (TopLeft: the first cell sits on it; Center: the block is centred on it).
// Inactive children take no cell unless hide-inactive is off.
//
// Laying out happens on Reposition, at the grid's first frame, and in the
// frame step after RepositionNow was set (the flag then clears), so cells
// added in one frame are laid out once.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/widgets/Callbacks.h"
#include "platform/widgets/Clone.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

class Grid : public engine::Component, public Cloneable {
  public:
    enum class Arrangement { Horizontal, Vertical };
    enum class Sorting { None, Alphabetic };

    Arrangement GetArrangement() const { return arrangement_; }
    void SetArrangement(Arrangement a) { arrangement_ = a; }
    std::int32_t CellsPerLine() const { return perLine_; }
    void SetCellsPerLine(std::int32_t n) { perLine_ = n > 0 ? n : 0; }
    float CellWidth() const { return cellWidth_; }
    float CellHeight() const { return cellHeight_; }
    void SetCellSize(float width, float height) {
        cellWidth_ = width;
        cellHeight_ = height;
    }
    Pivot GetPivot() const { return pivot_; }
    void SetPivot(Pivot p) { pivot_ = p; }
    bool HideInactive() const { return hideInactive_; }
    void SetHideInactive(bool on) { hideInactive_ = on; }
    Sorting GetSorting() const { return sorting_; }
    void SetSorting(Sorting s) { sorting_ = s; }

    bool RepositionNow() const { return repositionNow_; }
    void SetRepositionNow(bool on) { repositionNow_ = on; }
    // Lays the children out at once and runs the reposition handlers.
    void Reposition();
    Callbacks& OnReposition() { return onReposition_; }

    // The children that take cells, in cell order.
    std::vector<engine::SceneObject*> Cells() const;
    // The cell index of a child (or of the child holding the object), or -1.
    std::int32_t IndexOf(const engine::SceneObject& object) const;

    // "arrangement", "cellsPerLine", "cellWidth", "cellHeight", "pivot",
    // "hideInactive", "sorting" ("None", "Alphabetic"), "repositionNow".
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const Grid& other);

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    Arrangement arrangement_ = Arrangement::Horizontal;
    std::int32_t perLine_ = 0;
    float cellWidth_ = 200;
    float cellHeight_ = 200;
    Pivot pivot_ = Pivot::TopLeft;
    bool hideInactive_ = true;
    Sorting sorting_ = Sorting::None;
    bool repositionNow_ = false;
    Callbacks onReposition_;
};

}  // namespace platform::widgets
