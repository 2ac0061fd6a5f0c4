/*
 * Finds parts of a layout by path and reads or changes them, reporting a missing part instead of
 * failing. The helpers go through the Find templates, which rely on detail::FindObject and
 * detail::ReportMissingWidget, and both of these end in ReportMissingPart. That function notes the
 * miss in a record shared by the whole process and hands it to the installed handler, or to the
 * log when there is none. After a miss a write does nothing and a read returns an empty string or
 * zero.
 */
#include "ui/framework/Find.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "foundation/Define.h"
#include "platform/base/Log.h"
#include "platform/engine/Ref.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Widget.h"

namespace Tarvel::UI {

using platform::engine::Color;
namespace W = platform::widgets;

namespace {

// The mutex guards both the noted paths and the handler; take it before touching either.
struct Misses {
    std::mutex mutex;
    std::vector<std::string> noted;
    MissingPartHandler handler;
};

Misses& State() {
    // Created on first use, so a miss can be reported even while other static objects are still
    // being built.
    static Misses misses;
    return misses;
}

// "platform::widgets::Label" from the compiler's name of the type.
std::string Readable(const char* mangled) {
    int status = 0;
    // The demangled name is allocated with malloc, so it must be released with free and not
    // delete. If demangling fails, the raw name is used.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

std::string Where(const SceneObject& root, std::string_view path) {
    return root.Name() + "/" + std::string(path);
}

}  // namespace

MissingPartHandler SetMissingPartHandler(MissingPartHandler handler) {
    std::lock_guard lock(State().mutex);
    MissingPartHandler previous = std::move(State().handler);
    State().handler = std::move(handler);
    return previous;
}

void ReportMissingPart(const std::string& what) {
    MissingPartHandler handler;
    {
        // The handler is copied under the lock but called after it is released. It may then call
        // SetMissingPartHandler or TakeMissedPaths itself, which would deadlock on this mutex if
        // the lock were still held.
        std::lock_guard lock(State().mutex);
        // The cap limits only the record: a 257th miss is not noted but still reaches the handler
        // or the log.
        if (State().noted.size() < 256) State().noted.push_back(what);
        handler = State().handler;
    }
    if (handler)
        handler(what);
    else
        platform::engine::Log::Warning("layout part missing: " + what);
}

std::vector<std::string> TakeMissedPaths() {
    std::lock_guard lock(State().mutex);
    std::vector<std::string> out;
    // The swap empties the record, so room for 256 misses is available again.
    out.swap(State().noted);
    return out;
}

ScopedMissingPartHandler::ScopedMissingPartHandler(MissingPartHandler handler)
    : previous_(SetMissingPartHandler(std::move(handler))) {}

ScopedMissingPartHandler::~ScopedMissingPartHandler() {
    // Puts back the handler found at construction, so nested scopes must end in the reverse order
    // of their creation.
    SetMissingPartHandler(std::move(previous_));
}

namespace detail {

SceneObject* FindObject(const SceneObject& root, std::string_view path, bool report) {
    if (path.empty()) return const_cast<SceneObject*>(&root);
    SceneObject* found = root.Find(path);
    if (!found && report) ReportMissingPart(Where(root, path));
    return found;
}

// For a root named "Shop", the path "Top/Price" and a missing label, the report reads
// "Shop/Top/Price (no platform::widgets::Label)".
void ReportMissingWidget(const SceneObject& root, std::string_view path, const char* widget) {
    ReportMissingPart(Where(root, path) + " (no " + Readable(widget) + ")");
}

}  // namespace detail

void Show(SceneObject& root, std::string_view path, bool on) {
    if (SceneObject* o = Find(root, path)) o->SetActive(on);
}

void ShowWhileOn(SceneObject& root, std::string_view toggle, std::string_view panel) {
    auto* on = Find<platform::widgets::Toggle>(root, toggle);
    SceneObject* p = Find(root, panel);
    if (!on || !p) return;
    // Sets the state for now; the handler added below runs only on later changes.
    p->SetActive(on->Value());
    // The handler stays with the toggle and may run after the panel has gone, so both are held by
    // Ref and tested on each change.
    platform::engine::Ref<platform::widgets::Toggle> toggleRef = on;
    platform::engine::Ref<SceneObject> panelRef = p;
    on->OnChange().Add([toggleRef, panelRef] {
        const platform::widgets::Toggle* o = toggleRef.Get();
        if (SceneObject* shown = panelRef.Get(); shown && o) shown->SetActive(o->Value());
    });
}

bool IsShown(const SceneObject& root, std::string_view path) {
    const SceneObject* o = FindOptional(root, path);
    // Looks only at the object's own flag, so a part under a hidden parent can still count as
    // shown.
    return o && o->ActiveSelf();
}

void SetText(SceneObject& root, std::string_view path, const std::string& text) {
    if (auto* l = Find<W::Label>(root, path)) l->SetText(text);
}

std::string TextOf(const SceneObject& root, std::string_view path) {
    const auto* l = Find<W::Label>(root, path);
    return l ? l->Text() : std::string();
}

void SetTextColor(SceneObject& root, std::string_view path, Color color) {
    if (auto* l = Find<W::Label>(root, path)) l->SetColor(color);
}

void SetFirstText(SceneObject& root, std::string_view path, const std::string& text) {
    if (auto* l = FindIn<W::Label>(root, path)) l->SetText(text);
}

std::string FirstTextOf(const SceneObject& root, std::string_view path) {
    const auto* l = FindIn<W::Label>(root, path);
    return l ? l->Text() : std::string();
}

void SetTexts(SceneObject& root, std::string_view path, const std::string& text) {
    // Passing true takes in inactive descendants. A subtree without labels is not reported; only a
    // missing object is.
    if (SceneObject* o = Find(root, path))
        for (auto* l : o->GetComponentsInChildren<W::Label>(true)) l->SetText(text);
}

void NamePicture(W::Sprite& sprite, const std::string& name) {
    sprite.SetSpriteName(name);
    // The name is looked up in the sprite's present atlas first, and the atlas is switched only
    // when the name is not there.
    if (!sprite.HasSprite(name)) sprite.SetAtlasName(std::string(Define::ItemAtlasName));
}

namespace {
void Name(W::Sprite* sprite, const std::string& name, bool pixelPerfect) {
    if (!sprite) return;
    NamePicture(*sprite, name);
    // Comes after naming, because the size is taken from the picture now chosen.
    if (pixelPerfect) sprite->MakePixelPerfect();
}
}  // namespace

void SetSprite(SceneObject& root, std::string_view path, const std::string& name,
               bool pixelPerfect) {
    Name(Find<W::Sprite>(root, path), name, pixelPerfect);
}

void SetFirstSprite(SceneObject& root, std::string_view path, const std::string& name,
                    bool pixelPerfect) {
    Name(FindIn<W::Sprite>(root, path), name, pixelPerfect);
}

void Tint(SceneObject& root, std::string_view path, Color color) {
    if (auto* w = Find<W::Widget>(root, path)) w->SetColor(color);
}

void TintSprites(SceneObject& root, std::string_view path, Color color) {
    if (SceneObject* o = Find(root, path))
        for (auto* s : o->GetComponentsInChildren<W::Sprite>(true)) s->SetColor(color);
}

void SetInteractable(SceneObject& root, std::string_view path, bool on) {
    if (auto* b = Find<W::Button>(root, path)) b->SetInteractable(on);
}

void OnClick(SceneObject& root, std::string_view path, std::function<void()> action) {
    if (auto* b = Find<W::Button>(root, path)) b->OnClick().Set(std::move(action));
}

void SetBar(SceneObject& root, std::string_view path, float value) {
    if (auto* b = Find<W::ProgressBar>(root, path)) b->SetValue(value);
}

float BarValue(const SceneObject& root, std::string_view path) {
    const auto* b = Find<W::ProgressBar>(root, path);
    // A missing bar reads the same as one at zero; only the report tells them apart.
    return b ? b->Value() : 0.0f;
}

std::string FieldText(const SceneObject& root, std::string_view path) {
    const auto* f = Find<W::InputField>(root, path);
    // As with labels, an empty result may mean an empty field or a missing one.
    return f ? f->Text() : std::string();
}

void SetFieldText(SceneObject& root, std::string_view path, const std::string& text) {
    if (auto* f = Find<W::InputField>(root, path)) f->SetText(text);
}

}  // namespace Tarvel::UI
