/*
 * Decides which children take cells and writes their local positions from their cell index. Cells
 * settles both membership and order, and IndexOf and Reposition go through it, so an index from
 * one matches a place from the other as long as the children and settings stay the same. The
 * setters only store values: a change shows after Reposition is called or after repositionNow_ is
 * set for OnUpdate to pick up.
 */
#include "platform/widgets/Grid.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/Errors.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

std::vector<engine::SceneObject*> Grid::Cells() const {
    std::vector<engine::SceneObject*> cells;
    const auto& o = Object();
    for (std::size_t i = 0; i < o.ChildCount(); ++i) {
        engine::SceneObject* c = o.Child(i);
        if (c->IsDestroyed() || (hideInactive_ && !c->ActiveSelf())) continue;
        cells.push_back(c);
    }
    // The stable sort keeps child order among equal names. Names compare character by character,
    // so "Cell10" comes before "Cell2".
    if (sorting_ == Sorting::Alphabetic)
        std::stable_sort(cells.begin(), cells.end(),
                         [](auto* a, auto* b) { return a->Name() < b->Name(); });
    return cells;
}

// Climbs from the object to the direct child of this grid that holds it. The grid itself, an
// object outside it and a child that takes no cell give -1.
std::int32_t Grid::IndexOf(const engine::SceneObject& object) const {
    const engine::SceneObject* child = &object;
    while (child && child->Parent() != &Object()) child = child->Parent();
    if (!child) return -1;
    const auto cells = Cells();
    const auto it = std::find(cells.begin(), cells.end(), child);
    return it == cells.end() ? -1 : static_cast<std::int32_t>(it - cells.begin());
}

void Grid::Reposition() {
    // Cleared before the handlers run, so a handler that sets the flag again gets another layout
    // at a later update.
    repositionNow_ = false;
    const auto cells = Cells();
    const auto n = static_cast<std::int32_t>(cells.size());
    // With no limit all cells share one line; the minimum of 1 keeps the divisions below valid for
    // an empty grid.
    const std::int32_t line = perLine_ > 0 ? perLine_ : std::max(n, 1);
    // Rounds up: 7 cells at 3 per line give (7 + 2) / 3 = 3 lines.
    const std::int32_t lines = n == 0 ? 0 : (n + line - 1) / line;
    // Cells along a line and lines, as columns and rows of the block.
    const bool horizontal = arrangement_ == Arrangement::Horizontal;
    const std::int32_t cols = horizontal ? std::min(n, line) : lines;
    const std::int32_t rows = horizontal ? lines : std::min(n, line);
    const auto po = PivotOffset(pivot_);
    // Moves the block so that the pivot falls on the grid's origin. An offset of (0.5, 0.5) with 3
    // columns of width 200 gives a shift of -200, placing them at -200, 0 and 200. Rows run
    // downwards, hence 1 - po.y.
    const float shiftX = -po.x * static_cast<float>(std::max(cols - 1, 0)) * cellWidth_;
    const float shiftY = (1 - po.y) * static_cast<float>(std::max(rows - 1, 0)) * cellHeight_;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t along = i % line, across = i / line;
        const std::int32_t col = horizontal ? along : across;
        const std::int32_t row = horizontal ? across : along;
        auto& t = cells[i]->GetTransform();
        // The layout is flat, so each cell keeps its own z.
        const auto z = t.LocalPosition().z;
        t.SetLocalPosition({static_cast<float>(col) * cellWidth_ + shiftX,
                            -static_cast<float>(row) * cellHeight_ + shiftY, z});
    }
    onReposition_.Invoke("grid reposition handler");
}

void Grid::OnStart() {
    Reposition();
}

void Grid::OnUpdate() {
    if (repositionNow_) Reposition();
}

void Grid::CopyFrom(const Grid& o) {
    arrangement_ = o.arrangement_;
    perLine_ = o.perLine_;
    cellWidth_ = o.cellWidth_;
    cellHeight_ = o.cellHeight_;
    pivot_ = o.pivot_;
    hideInactive_ = o.hideInactive_;
    sorting_ = o.sorting_;
    repositionNow_ = o.repositionNow_;
}

void Grid::ReadProperties(const nlohmann::json& p) {
    std::string s;
    json::Read(p, "arrangement", s);
    if (s == "Horizontal")
        arrangement_ = Arrangement::Horizontal;
    else if (s == "Vertical")
        arrangement_ = Arrangement::Vertical;
    else if (!s.empty())
        throw FormatException("property 'arrangement' must be \"Horizontal\" or \"Vertical\"");
    // Starts from the current value and goes through the setter, which turns a negative count into
    // 0.
    std::int32_t perLine = perLine_;
    json::Read(p, "cellsPerLine", perLine);
    SetCellsPerLine(perLine);
    json::Read(p, "cellWidth", cellWidth_);
    json::Read(p, "cellHeight", cellHeight_);
    s.clear();
    json::Read(p, "pivot", s);
    if (!s.empty()) pivot_ = ParsePivot(s);
    json::Read(p, "hideInactive", hideInactive_);
    s.clear();
    json::Read(p, "sorting", s);
    if (s == "None")
        sorting_ = Sorting::None;
    else if (s == "Alphabetic")
        sorting_ = Sorting::Alphabetic;
    else if (!s.empty())
        throw FormatException("property 'sorting' must be \"None\" or \"Alphabetic\"");
    json::Read(p, "repositionNow", repositionNow_);
}

}  // namespace platform::widgets
