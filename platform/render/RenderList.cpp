#include "platform/render/RenderList.h"

#include <algorithm>
#include <numeric>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderInternal.h"
#include "platform/render/Text.h"

namespace platform::render {

void RenderList::Clear() {
    items_.clear();
    clips_.clear();
    gui_.clear();
}

std::int32_t RenderList::AddClip(const ClipRect& clip) {
    clips_.push_back(clip);
    if (clips_.back().parent >= static_cast<std::int32_t>(clips_.size()) - 1)
        clips_.back().parent = -1;  // a parent must come first: no cycles
    return static_cast<std::int32_t>(clips_.size()) - 1;
}

void RenderList::Add(DrawItem item) {
    if (item.clip >= static_cast<std::int32_t>(clips_.size())) item.clip = -1;
    items_.push_back(std::move(item));
}

void RenderList::AddGui(GuiItem item) {
    gui_.push_back(std::move(item));
}

std::vector<std::size_t> RenderList::Sorted(Pass pass, std::uint32_t cullingMask) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const DrawItem& it = items_[i];
        if (it.pass != pass || it.layer < 0 || it.layer > 31) continue;
        if (!(cullingMask & (1u << it.layer))) continue;
        out.push_back(i);
    }
    std::stable_sort(out.begin(), out.end(),
                     [&](std::size_t a, std::size_t b) { return items_[a].key < items_[b].key; });
    return out;
}

std::vector<std::size_t> RenderList::SortedGui() const {
    std::vector<std::size_t> out(gui_.size());
    std::iota(out.begin(), out.end(), 0);
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
        return gui_[a].guiDepth > gui_[b].guiDepth;
    });
    return out;
}

Drawable::~Drawable() {
    RenderServer::Unregister(this);
}

namespace {

std::vector<std::string>& LayerNames() {
    static std::vector<std::string> names{"Default"};
    return names;
}

// A mesh's local bounds, kept with its data: the data stays as it is while
// held (a mesh that changes makes new data).
struct MeshBounds {
    std::shared_ptr<const MeshData> mesh;
    engine::Rect bounds;
};

struct ServerState {
    std::vector<Drawable*> drawables;
    RenderList list;
    std::int64_t builtFrame = -1;
    std::int64_t builds = 0;      // builds begun
    std::int64_t submitting = 0;  // the build whose drawables submit now, 0 none
    bool installed = false;
    bool buildWhenRead = false;
    // The list holds only the items of the drawables that want visibility:
    // the rest waits for its reader.
    bool partial = false;
    // The bounds of the meshes the last visibility check measured, and those
    // of the check under way.
    std::unordered_map<const MeshData*, MeshBounds> meshBounds, nextMeshBounds;
    // The items of each drawable in the last submit (drawables[i] submitted
    // items ranges[i].first up to ranges[i].second).
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::vector<std::int8_t> visible;  // per drawable: -1 not asked, 0, 1
    // While partial: the drawables that submitted, in order, with their
    // items; and the list the whole one is built beside.
    struct Kept {
        Drawable* drawable;
        std::size_t first, last;
    };
    std::vector<Kept> kept;
    RenderList spare;
    RenderServer::ViewSource viewSource;
    std::optional<engine::Color> fade;
    std::int32_t fadeDepth = -1000;
};

ServerState& Server() {
    // Never destroyed: drawables still alive at exit unregister from their
    // destructors, which may run after this file's statics are gone.
    static ServerState* s = new ServerState;
    return *s;
}

}  // namespace

void SortingLayers::Define(const std::vector<std::string>& names) {
    auto& l = LayerNames();
    l.assign(1, "Default");
    for (const auto& n : names)
        if (n != "Default" && std::find(l.begin(), l.end(), n) == l.end()) l.push_back(n);
}

std::int32_t SortingLayers::Value(const std::string& name) {
    const auto& l = LayerNames();
    auto it = std::find(l.begin(), l.end(), name);
    return it == l.end() ? 0 : static_cast<std::int32_t>(it - l.begin());
}

std::string SortingLayers::Name(std::int32_t value) {
    const auto& l = LayerNames();
    if (value < 0 || value >= static_cast<std::int32_t>(l.size())) return "Default";
    return l[static_cast<std::size_t>(value)];
}

void SortingLayers::Reset() {
    LayerNames().assign(1, "Default");
}

void RenderServer::Register(Drawable* drawable) {
    if (!drawable) return;
    auto& d = Server().drawables;
    if (std::find(d.begin(), d.end(), drawable) == d.end()) d.push_back(drawable);
}

void RenderServer::Unregister(Drawable* drawable) {
    auto& d = Server().drawables;
    // Null keeps indices stable while a build walks the list.
    std::replace(d.begin(), d.end(), drawable, static_cast<Drawable*>(nullptr));
}

bool RenderServer::IsRegistered(const Drawable* drawable) {
    const auto& d = Server().drawables;
    return drawable && std::find(d.begin(), d.end(), drawable) != d.end();
}

namespace {

// Local bounds of a shape (empty for nothing to draw).
engine::Rect ShapeBounds(const Shape& shape) {
    return std::visit(
        [](const auto& s) -> engine::Rect {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, QuadShape> || std::is_same_v<S, NineSliceShape>) {
                return s.rect;
            } else if constexpr (std::is_same_v<S, MeshShape>) {
                if (!s.mesh || s.mesh->vertices.empty()) return {};
                float x0 = s.mesh->vertices[0].x, x1 = x0, y0 = s.mesh->vertices[0].y, y1 = y0;
                for (const auto& v : s.mesh->vertices) {
                    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
                    y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
                }
                return {x0, y0, x1 - x0, y1 - y0};
            } else {
                if (!s.layout) return {};
                return {s.origin.x, s.origin.y - s.layout->height,
                        std::max(s.layout->width, s.layout->style.maxWidth), s.layout->height};
            }
        },
        shape);
}

// Local bounds of an item's shape, a mesh's from the last check when it is
// the same data (they take a walk over its vertices).
engine::Rect ItemBounds(ServerState& s, const DrawItem& item) {
    const auto* m = std::get_if<MeshShape>(&item.shape);
    if (!m || !m->mesh) return ShapeBounds(item.shape);
    const MeshData* key = m->mesh.get();
    if (auto it = s.nextMeshBounds.find(key); it != s.nextMeshBounds.end())
        return it->second.bounds;
    engine::Rect bounds;
    if (auto it = s.meshBounds.find(key); it != s.meshBounds.end())
        bounds = it->second.bounds;
    else
        bounds = ShapeBounds(item.shape);
    s.nextMeshBounds.emplace(key, MeshBounds{m->mesh, bounds});
    return bounds;
}

// Whether a view draws the item inside its viewport. The item's local bounds
// are worked out on the first view that draws its pass and layer, and kept
// for the others.
bool Sees(ServerState& s, const View& v, const DrawItem& item, std::optional<engine::Rect>& local) {
    if ((item.pass == Pass::World && !v.drawWorld) || (item.pass == Pass::Ui && !v.drawUi))
        return false;
    if (item.layer < 0 || item.layer > 31 || !(v.cullingMask & (1u << item.layer))) return false;
    if (!local) local = ItemBounds(s, item);
    const engine::Rect b = (v.worldToPixel * item.transform).MapBounds(*local);
    const engine::Rect& vp = v.viewport;
    return b.x + b.width > vp.x && b.x < vp.x + vp.width && b.y + b.height > vp.y &&
           b.y < vp.y + vp.height;
}

// Clears the list and lets the registered drawables submit their items (only
// those that want visibility when `wanting`), each drawable's range noted.
void SubmitOne(ServerState& s, Drawable& d) {
    try {
        d.Submit(s.list);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Exception in a drawable's Submit: ") + e.what());
    } catch (...) {
        engine::Log::Error("Unknown exception in a drawable's Submit");
    }
}

void SubmitAll(ServerState& s, bool wanting) {
    s.list.Clear();
    s.ranges.assign(s.drawables.size(), {0, 0});
    s.submitting = ++s.builds;
    for (std::size_t i = 0; i < s.drawables.size(); ++i) {
        Drawable* d = s.drawables[i];
        if (!d || (wanting && !d->WantsVisibility())) continue;
        s.ranges[i].first = s.list.Items().size();
        SubmitOne(s, *d);
        s.ranges[i].second = s.list.Items().size();
    }
    s.submitting = 0;
}

// The whole list of a partial build: the other drawables submit, in their
// places between the items kept (submitting is pure, and nothing changed
// since). When the drawables that want visibility are no longer the ones
// that submitted, or their items use clips, every drawable submits again.
void CompleteList(ServerState& s) {
    s.partial = false;
    std::erase(s.drawables, nullptr);
    bool same = s.list.Clips().empty();
    std::size_t k = 0;
    for (const Drawable* d : s.drawables) {
        if (!same) break;
        if (!d->WantsVisibility()) continue;
        same = k < s.kept.size() && s.kept[k].drawable == d;
        ++k;
    }
    if (!same || k != s.kept.size()) {
        SubmitAll(s, false);
        return;
    }
    std::swap(s.list, s.spare);
    s.list.Clear();
    const auto& kept = s.spare.Items();
    s.submitting = ++s.builds;
    k = 0;
    for (Drawable* d : s.drawables) {
        if (d->WantsVisibility()) {
            for (std::size_t i = s.kept[k].first; i < s.kept[k].last; ++i) s.list.Add(kept[i]);
            ++k;
            continue;
        }
        SubmitOne(s, *d);
    }
    s.submitting = 0;
    s.spare.Clear();
}

// Whether any item each drawable that wants visibility submitted lies inside
// a view that draws it (s.visible; handlers not yet told).
void CheckVisibility(ServerState& s) {
    s.visible.assign(s.drawables.size(), -1);
    std::vector<View> views;
    bool viewsKnown = false;
    for (std::size_t i = 0; i < s.ranges.size(); ++i) {
        Drawable* d = s.drawables[i];
        if (!d || !d->WantsVisibility()) continue;
        if (!viewsKnown) views = RenderServer::Views(), viewsKnown = true;
        bool visible = false;
        for (std::size_t k = s.ranges[i].first; k < s.ranges[i].second && !visible; ++k) {
            std::optional<engine::Rect> local;
            for (const View& v : views)
                if (Sees(s, v, s.list.Items()[k], local)) {
                    visible = true;
                    break;
                }
        }
        s.visible[i] = visible ? 1 : 0;
    }
    s.meshBounds.swap(s.nextMeshBounds);
    s.nextMeshBounds.clear();
}

void AddFadeOverlay(ServerState& s) {
    if (s.fade && s.fade->a > 0) {
        const auto w = static_cast<float>(engine::Application::ScreenWidth());
        const auto h = static_cast<float>(engine::Application::ScreenHeight());
        s.list.AddGui({s.fadeDepth, {-10, -10, w + 20, h + 20}, *s.fade, nullptr});
    }
}

// The build: the whole list, or (`wanting`) only the items of the drawables
// that want visibility while their handlers would change nothing.
void BuildList(bool wanting) {
    auto& s = Server();
    std::erase(s.drawables, nullptr);
    SubmitAll(s, wanting);
    CheckVisibility(s);
    if (wanting) {
        for (std::size_t i = 0; i < s.visible.size() && wanting; ++i)
            if (s.visible[i] >= 0 && s.drawables[i]->VisibilityWouldChange(s.visible[i] == 1))
                wanting = false;
        // The handlers may change what the rest would submit: it is
        // submitted first, as from the frame itself.
        if (!wanting) SubmitAll(s, false), CheckVisibility(s);
    }
    for (std::size_t i = 0; i < s.visible.size(); ++i) {
        Drawable* d = s.drawables[i];  // null once unregistered by a handler
        if (!d || s.visible[i] < 0) continue;
        try {
            d->OnVisibilityChecked(s.visible[i] == 1);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Exception in a visibility handler: ") + e.what());
        }
    }
    s.kept.clear();
    if (wanting)
        for (std::size_t i = 0; i < s.visible.size(); ++i)
            if (s.drawables[i] && s.visible[i] >= 0)
                s.kept.push_back({s.drawables[i], s.ranges[i].first, s.ranges[i].second});
    std::erase(s.drawables, nullptr);
    s.partial = wanting;
    if (!wanting) AddFadeOverlay(s);
    s.builtFrame = engine::Engine::FrameCount();
}

}  // namespace

engine::Rect detail::PixelBounds(const View& view, const DrawItem& item) {
    return (view.worldToPixel * item.transform).MapBounds(ShapeBounds(item.shape));
}

void RenderServer::Build() {
    BuildList(false);
}

const RenderList& RenderServer::List() {
    auto& s = Server();
    if (s.partial) {
        // The rest of the frame's list, from the state the frame left.
        CompleteList(s);
        AddFadeOverlay(s);
    }
    return s.list;
}

void RenderServer::BuildWhenRead(bool wait) {
    Server().buildWhenRead = wait;
}

std::int64_t RenderServer::BuiltFrame() {
    return Server().builtFrame;
}

std::int64_t RenderServer::SubmittingBuild() {
    return Server().submitting;
}

void RenderServer::Install() {
    auto& s = Server();
    if (s.installed) return;
    s.installed = true;
    engine::Engine::SetFrameEndHook([] {
        BuildList(Server().buildWhenRead);
        Capture::RenderTargets();
        detail::PruneTextureCacheAtFrameEnd();
    });
}

void RenderServer::SetViewSource(ViewSource source) {
    Server().viewSource = std::move(source);
}

std::vector<View> RenderServer::Views() {
    auto& s = Server();
    std::vector<View> views;
    if (s.viewSource) {
        views = s.viewSource();
    } else {
        for (const engine::Camera* c : engine::Camera::Cameras())
            views.push_back(View::FromCamera(*c));
    }
    std::stable_sort(views.begin(), views.end(),
                     [](const View& a, const View& b) { return a.depth < b.depth; });
    return views;
}

void RenderServer::SetFadeOverlay(engine::Color color, std::int32_t guiDepth) {
    Server().fade = color;
    Server().fadeDepth = guiDepth;
}

void RenderServer::ClearFadeOverlay() {
    Server().fade.reset();
}

std::optional<engine::Color> RenderServer::FadeOverlay() {
    return Server().fade;
}

void RenderServer::Reset() {
    auto& s = Server();
    s.drawables.clear();
    s.list.Clear();
    s.partial = false;
    s.buildWhenRead = false;
    s.meshBounds.clear();
    s.ranges.clear();
    s.visible.clear();
    s.kept.clear();
    s.spare.Clear();
    s.builtFrame = -1;
    s.viewSource = nullptr;
    s.fade.reset();
    s.fadeDepth = -1000;
    SortingLayers::Reset();
    detail::ResetTextureCache();
    detail::ForgetLastDraws();
}

}  // namespace platform::render
