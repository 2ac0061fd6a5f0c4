#pragma once
// Small setters on the children of a layout, found by path below a root; an
// absent child (or one without the widget) is skipped.
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/SceneObject.h"
#include "ui/framework/Find.h"

namespace platform::widgets {
class Sprite;
}

namespace Tarvel::UI {

// The child at the path below the root ("" for the root itself), or null; a
// path that is not there is reported (ui/framework/Find.h). Every setter here
// and the farm's looks their children up through it.
platform::engine::SceneObject* BoundChild(const platform::engine::SceneObject& root,
                                          const std::string& path);

// Shows or hides the child.
void ShowChild(platform::engine::SceneObject& root, const std::string& path, bool on);
// Names the sprite of the child (the first sprite in its subtree) and sizes it
// to its pixels when asked.
void SetSpriteName(platform::engine::SceneObject& root, const std::string& path,
                   const std::string& name, bool pixelPerfect = true);
// Tints the sprite of the child.
void TintSprite(platform::engine::SceneObject& root, const std::string& path,
                platform::engine::Color color);
// Enables or disables the button on the child ("" for the root itself).
void SetButtonEnabled(platform::engine::SceneObject& root, const std::string& path, bool on);
// Sets every label in the child and its descendants.
void SetLabelsUnder(platform::engine::SceneObject& root, const std::string& path,
                    const std::string& text);
// The text of the first label in the child's subtree, empty when none.
std::string FirstLabelText(const platform::engine::SceneObject& root, const std::string& path);
// Sets the first label in the child's subtree.
void SetFirstLabel(platform::engine::SceneObject& root, const std::string& path,
                   const std::string& text);

}  // namespace Tarvel::UI
