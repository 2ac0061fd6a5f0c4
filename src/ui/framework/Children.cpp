/*
 * Changes or reads widgets of a layout by path, so that callers need no null checks of their own.
 * Each function resolves its path through the same lookup, then picks a widget from the object
 * found and acts on it. Where the object or the widget is absent, setters do nothing and the text
 * getter returns an empty string.
 */
#include "ui/framework/Children.h"

#include "ui/framework/Find.h"

#include "foundation/Define.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Sprite.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;

namespace {
SceneObject* At(const SceneObject& root, const std::string& path) {
    return BoundChild(root, path);
}
}  // namespace

SceneObject* BoundChild(const SceneObject& root, const std::string& path) {
    return detail::FindObject(root, path, true);
}

void ShowChild(SceneObject& root, const std::string& path, bool on) {
    if (SceneObject* o = At(root, path)) o->SetActive(on);
}

void SetSpriteName(SceneObject& root, const std::string& path, const std::string& name,
                   bool pixelPerfect) {
    if (SceneObject* o = At(root, path))
        if (auto* s = o->GetComponentInChildren<platform::widgets::Sprite>(true)) {
            // The name is set before the sizing, because the pixel size has to come from the newly
            // named sprite.
            s->SetSpriteName(name);
            if (pixelPerfect) s->MakePixelPerfect();
        }
}

void TintSprite(SceneObject& root, const std::string& path, platform::engine::Color color) {
    // Looks on the object itself, unlike SetSpriteName, so a sprite that sits deeper in the
    // subtree is not tinted.
    if (SceneObject* o = At(root, path))
        if (auto* s = o->GetComponent<platform::widgets::Sprite>()) s->SetColor(color);
}

void SetButtonEnabled(SceneObject& root, const std::string& path, bool on) {
    if (SceneObject* o = At(root, path))
        if (auto* b = o->GetComponent<platform::widgets::Button>()) b->SetInteractable(on);
}

void SetLabelsUnder(SceneObject& root, const std::string& path, const std::string& text) {
    if (SceneObject* o = At(root, path))
        for (auto* l : o->GetComponentsInChildren<platform::widgets::Label>(true)) l->SetText(text);
}

std::string FirstLabelText(const SceneObject& root, const std::string& path) {
    if (SceneObject* o = At(root, path))
        if (auto* l = o->GetComponentInChildren<platform::widgets::Label>(true)) return l->Text();
    // An absent child, a child without a label and a label with empty text all give the same
    // result, so callers cannot tell them apart.
    return {};
}

void SetFirstLabel(SceneObject& root, const std::string& path, const std::string& text) {
    if (SceneObject* o = At(root, path))
        if (auto* l = o->GetComponentInChildren<platform::widgets::Label>(true)) l->SetText(text);
}

}  // namespace Tarvel::UI
