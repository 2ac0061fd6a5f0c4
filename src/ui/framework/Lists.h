#pragma once
// The one way a screen rebuilds a list from nothing: the grid goes inactive,
// its old cells switched off at once (so the grid's layout never counts them)
// and removed at the end of the frame; new cells are added; on the next frame
// the grid comes back and lays out once, and the scroll view returns to its
// start then or some frames later.
#include <functional>
#include <string>

#include "platform/engine/SceneObject.h"

namespace Tarvel::UI {

struct ListReveal {
    // Frames after the grid came back at which the scroll view returns to its
    // start: 0 the same frame, negative never.
    int resetScrollAfter = 0;
    // The scroll view to reset; null: the first one above the grid.
    platform::engine::SceneObject* scroll = nullptr;
    // False leaves the grid hidden (the caller shows it later).
    bool showGrid = true;
};

// The grid object under a scroll view (its first child with a grid layout).
platform::engine::SceneObject* GridUnder(platform::engine::SceneObject* scrollView);

// Empties the grid for a rebuild; null does nothing.
void ClearList(platform::engine::SceneObject* grid);
// A cell of the layout under the grid; null (reported) when the layout is
// missing or there is no grid.
platform::engine::SceneObject* AddListCell(platform::engine::SceneObject* grid,
                                           const std::string& layout);
// Brings the grid back on the next frame (both steps are dropped when the grid
// is destroyed first).
void RevealList(platform::engine::SceneObject* grid, const ListReveal& reveal = {});

// The three steps at once: `count` cells of the layout, each filled by `fill`
// with its index (an exception in one cell is reported and the rest go on).
void RebuildList(platform::engine::SceneObject* grid, const std::string& cellLayout, int count,
                 const std::function<void(platform::engine::SceneObject&, int)>& fill,
                 const ListReveal& reveal = {});

// Returns a scroll view to its start (nothing for null).
void ResetScroll(platform::engine::SceneObject* scrollView);

}  // namespace Tarvel::UI
