/*
 * Small helpers that change one part of a scene object, found by its path. Most go through At and
 * then ask for the needed widget; a missing part or widget makes the call do nothing, so callers
 * needn't check. FinishPrice stands apart and only does arithmetic.
 */
#include "ui/farm/views/ViewParts.h"

#include <cmath>
#include <limits>

#include "foundation/Define.h"
#include "foundation/WidgetEx.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Sprite.h"
#include "ui/framework/Children.h"

namespace Tarvel::UI::Farm {

using platform::engine::SceneObject;
using platform::widgets::Button;
using platform::widgets::Label;
using platform::widgets::Sprite;

namespace {
SceneObject* At(const SceneObject& root, const std::string& path) {
    return BoundChild(root, path);
}
}  // namespace

void Show(SceneObject& root, const std::string& path, bool on) {
    if (SceneObject* o = At(root, path)) o->SetActive(on);
}

// Reports the part's own switch, not whether its parents are active. An empty path means the root
// itself, and a missing part counts as hidden.
bool IsShown(const SceneObject& root, const std::string& path) {
    SceneObject* o = path.empty() ? const_cast<SceneObject*>(&root) : root.Find(path);
    return o && o->ActiveSelf();
}

void SetText(SceneObject& root, const std::string& path, const std::string& text) {
    if (SceneObject* o = At(root, path))
        if (auto* l = o->GetComponent<Label>()) l->SetText(text);
}

void SetFirstLabel(SceneObject& object, const std::string& text) {
    if (auto* l = object.GetComponentInChildren<Label>(true)) l->SetText(text);
}

void SetSprite(SceneObject& root, const std::string& path, const std::string& sprite,
               bool pixelPerfect) {
    if (SceneObject* o = At(root, path))
        if (auto* s = o->GetComponent<Sprite>()) {
            NamePicture(*s, sprite);
            // Comes after the picture is named, because the size is taken from the current
            // picture.
            if (pixelPerfect) s->MakePixelPerfect();
        }
}

void SetFirstSprite(SceneObject& object, const std::string& sprite) {
    if (auto* s = object.GetComponentInChildren<Sprite>(true)) {
        NamePicture(*s, sprite);
        s->MakePixelPerfect();
    }
}

void Tint(SceneObject& root, const std::string& path, platform::engine::Color color) {
    if (SceneObject* o = At(root, path))
        if (auto* w = o->GetComponent<platform::widgets::Widget>()) w->SetColor(color);
}

void TintSprites(SceneObject& object, platform::engine::Color color) {
    for (auto* s : object.GetComponentsInChildren<Sprite>(true)) s->SetColor(color);
}

void SetButton(SceneObject& root, const std::string& path, bool on) {
    if (SceneObject* o = At(root, path))
        if (auto* b = o->GetComponent<Button>()) b->SetInteractable(on);
}

void OnClick(SceneObject& root, const std::string& path, std::function<void()> action) {
    if (SceneObject* o = At(root, path)) WidgetEx::AddClickListener(o, std::move(action));
}

// Rounds up, so a started unit is charged in full: 0.25 at a rate of 10 gives 2.5 and costs 3.
std::int64_t FinishPrice(double fraction, std::int64_t rate) {
    const double price = std::ceil(fraction * static_cast<double>(rate));
    // Written as a negation so that NaN, which fails every comparison, also ends as 0 along with
    // zero and negative prices.
    if (!(price > 0)) return 0;
    // As a double the 64-bit maximum rounds up to 2^63, which no longer fits. Equality must
    // therefore be caught too, before the cast.
    if (price >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(price);
}

}  // namespace Tarvel::UI::Farm
