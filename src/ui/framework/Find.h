#pragma once
// One way to reach a layout's parts: the object, or a widget on it, at a child
// path below a root ("" is the root itself), and the small reads and writes the
// screens make through it.
//
// A part that a screen binds and its layout lacks is reported: a warning in the
// client's log and, in the test programs, a failing test (see
// SetMissingPartHandler). Parts that a layout may or may not have are asked for
// with FindOptional, which reports nothing.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/SceneObject.h"

namespace platform::widgets {
class Sprite;
}

namespace Tarvel::UI {

using platform::engine::SceneObject;
using MissingPartHandler = std::function<void(const std::string& what)>;

// Replaces what happens when a part is missing (empty: the default, a logged
// warning); returns the handler installed before. Every miss is also noted for
// TakeMissedPaths whatever the handler.
MissingPartHandler SetMissingPartHandler(MissingPartHandler handler);
// Reports a missing part ("<root name>/<path>", and the widget it lacks).
void ReportMissingPart(const std::string& what);
// The parts reported missing since the last call (the first 256), forgotten
// by the call.
std::vector<std::string> TakeMissedPaths();

// Installs a handler while it lives and restores the one before: a test of
// what a screen does without a part says so with one of these.
class ScopedMissingPartHandler {
  public:
    explicit ScopedMissingPartHandler(MissingPartHandler handler);
    ~ScopedMissingPartHandler();
    ScopedMissingPartHandler(const ScopedMissingPartHandler&) = delete;
    ScopedMissingPartHandler& operator=(const ScopedMissingPartHandler&) = delete;

  private:
    MissingPartHandler previous_;
};

namespace detail {
SceneObject* FindObject(const platform::engine::SceneObject& root, std::string_view path,
                        bool report);
void ReportMissingWidget(const platform::engine::SceneObject& root, std::string_view path,
                         const char* widget);
}  // namespace detail

// The object at the path (T = SceneObject) or the widget T on it; null, and
// reported, when either is missing.
template <class T = platform::engine::SceneObject>
T* Find(const platform::engine::SceneObject& root, std::string_view path) {
    platform::engine::SceneObject* o = detail::FindObject(root, path, true);
    if constexpr (std::is_same_v<T, platform::engine::SceneObject>) {
        return o;
    } else {
        if (!o) return nullptr;
        T* t = o->GetComponent<T>();
        if (!t) detail::ReportMissingWidget(root, path, typeid(T).name());
        return t;
    }
}

// The first widget T in the subtree of the object at the path (the object
// included, inactive descendants too); reported when there is none.
template <class T>
T* FindIn(const platform::engine::SceneObject& root, std::string_view path) {
    platform::engine::SceneObject* o = detail::FindObject(root, path, true);
    if (!o) return nullptr;
    T* t = o->GetComponentInChildren<T>(true);
    if (!t) detail::ReportMissingWidget(root, path, typeid(T).name());
    return t;
}

// Like Find, for parts a layout may lack: null without a report.
template <class T = platform::engine::SceneObject>
T* FindOptional(const platform::engine::SceneObject& root, std::string_view path) {
    platform::engine::SceneObject* o = detail::FindObject(root, path, false);
    if constexpr (std::is_same_v<T, platform::engine::SceneObject>) {
        return o;
    } else {
        return o ? o->GetComponent<T>() : nullptr;
    }
}

// ---- reads and writes by path (each reports a missing part) -----------------

// Shows or hides the object.
void Show(SceneObject& root, std::string_view path, bool on);
// A toggle cannot show its own panel: the object at `panel` is shown exactly
// while the toggle at `toggle` is on, from now on and for every change.
void ShowWhileOn(SceneObject& root, std::string_view toggle, std::string_view panel);
// True when the object is there and active itself (an absent one is not shown:
// not reported).
bool IsShown(const SceneObject& root, std::string_view path);

// The label on the object.
void SetText(SceneObject& root, std::string_view path, const std::string& text);
std::string TextOf(const SceneObject& root, std::string_view path);
void SetTextColor(SceneObject& root, std::string_view path, platform::engine::Color color);
// The first label in the object's subtree.
void SetFirstText(SceneObject& root, std::string_view path, const std::string& text);
std::string FirstTextOf(const SceneObject& root, std::string_view path);
// Every label in the object's subtree.
void SetTexts(SceneObject& root, std::string_view path, const std::string& text);

// Names a sprite; a name its atlas lacks is an item's picture, which lives in
// the item atlas (cells' layouts name a frame atlas for their other sprites).
void NamePicture(platform::widgets::Sprite& sprite, const std::string& name);
// Names the sprite on the object, sized to its pixels when asked.
void SetSprite(SceneObject& root, std::string_view path, const std::string& name,
               bool pixelPerfect = true);
// Names the first sprite in the object's subtree, sized to its pixels when asked.
void SetFirstSprite(SceneObject& root, std::string_view path, const std::string& name,
                    bool pixelPerfect = true);
// Colours the widget on the object.
void Tint(SceneObject& root, std::string_view path, platform::engine::Color color);
// Colours every sprite in the object's subtree.
void TintSprites(SceneObject& root, std::string_view path, platform::engine::Color color);

// Makes the button on the object interactable or not.
void SetInteractable(SceneObject& root, std::string_view path, bool on);
// Clicks of the button on the object run the action (replacing earlier ones).
void OnClick(SceneObject& root, std::string_view path, std::function<void()> action);

// The value of the progress bar or slider on the object.
void SetBar(SceneObject& root, std::string_view path, float value);
float BarValue(const SceneObject& root, std::string_view path);

// The text of the input field on the object.
std::string FieldText(const SceneObject& root, std::string_view path);
void SetFieldText(SceneObject& root, std::string_view path, const std::string& text);

}  // namespace Tarvel::UI
