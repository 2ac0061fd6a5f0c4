#pragma once
// Small reads and writes of the farm screen's widgets by child path. A path
// that does not exist is skipped (the layouts decide which parts a view has).
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/Math.h"
#include "platform/engine/SceneObject.h"

namespace Tarvel::UI::Farm {

// Shows or hides the child at the path.
void Show(platform::engine::SceneObject& root, const std::string& path, bool on);
bool IsShown(const platform::engine::SceneObject& root, const std::string& path);
// The label at the path.
void SetText(platform::engine::SceneObject& root, const std::string& path, const std::string& text);
// The first label below the object (the object included).
void SetFirstLabel(platform::engine::SceneObject& object, const std::string& text);
// The sprite at the path gets the sprite name, sized to its pixels.
void SetSprite(platform::engine::SceneObject& root, const std::string& path,
               const std::string& sprite, bool pixelPerfect = true);
// The first sprite below the object (the object included).
void SetFirstSprite(platform::engine::SceneObject& object, const std::string& sprite);
// Colours the widget at the path ("" the root).
void Tint(platform::engine::SceneObject& root, const std::string& path,
          platform::engine::Color color);
// Every sprite below the object (the object included).
void TintSprites(platform::engine::SceneObject& object, platform::engine::Color color);
// The button of the object at the path: interactable or not.
void SetButton(platform::engine::SceneObject& root, const std::string& path, bool on);
// Clicks of the button at the path run the action (replacing earlier ones).
void OnClick(platform::engine::SceneObject& root, const std::string& path,
             std::function<void()> action);
// The finish-now crystal price of a remaining fraction: ceil(f x rate).
std::int64_t FinishPrice(double fraction, std::int64_t rate);

}  // namespace Tarvel::UI::Farm
