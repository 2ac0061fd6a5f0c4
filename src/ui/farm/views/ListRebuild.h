#pragma once
// The farm lists' rebuild from nothing: the grid goes inactive with its layout
// on (a layout pass asked for) and its old cells destroyed at the end of the
// frame; cells are added; the grid comes back on the next frame (so it lays out
// once, every rebuild), and the scroll view
// returns to its start then or some frames later.
#include <string>

#include "platform/engine/SceneObject.h"

namespace Tarvel::UI::Farm {

// Empties the grid for a rebuild; null does nothing.
void ClearGrid(platform::engine::SceneObject* grid);
// A cell of the layout under the grid, or null when the layout is missing.
platform::engine::SceneObject* AddCell(platform::engine::SceneObject* grid,
                                       const std::string& layout);
// Activates the grid on the next frame and resets the scroll view
// `resetAfterFrames` frames after the call (0: not at all). Both steps are
// dropped when `owner` is destroyed first.
void RevealGrid(platform::engine::SceneObject& owner, platform::engine::SceneObject* grid,
                platform::engine::SceneObject* scroll, int resetAfterFrames);

}  // namespace Tarvel::UI::Farm
