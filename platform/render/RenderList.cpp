#include "platform/render/RenderList.h"

#include <algorithm>
#include <numeric>
#include <type_traits>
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

struct ServerState {
    std::vector<Drawable*> drawables;
    RenderList list;
    std::int64_t builtFrame = -1;
    std::int64_t builds = 0;      // builds begun
    std::int64_t submitting = 0;  // the build whose drawables submit now, 0 none
    bool installed = false;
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

// Whether a view draws the item inside its viewport. The item's local bounds
// are worked out on the first view that draws its pass and layer, and kept
// for the others (a mesh's take a walk over its vertices).
bool Sees(const View& v, const DrawItem& item, std::optional<engine::Rect>& local) {
    if ((item.pass == Pass::World && !v.drawWorld) || (item.pass == Pass::Ui && !v.drawUi))
        return false;
    if (item.layer < 0 || item.layer > 31 || !(v.cullingMask & (1u << item.layer))) return false;
    if (!local) local = ShapeBounds(item.shape);
    const engine::Rect b = (v.worldToPixel * item.transform).MapBounds(*local);
    const engine::Rect& vp = v.viewport;
    return b.x + b.width > vp.x && b.x < vp.x + vp.width && b.y + b.height > vp.y &&
           b.y < vp.y + vp.height;
}

}  // namespace

engine::Rect detail::PixelBounds(const View& view, const DrawItem& item) {
    return (view.worldToPixel * item.transform).MapBounds(ShapeBounds(item.shape));
}

void RenderServer::Build() {
    auto& s = Server();
    std::erase(s.drawables, nullptr);
    s.list.Clear();
    std::vector<std::pair<std::size_t, std::size_t>> ranges(s.drawables.size());
    s.submitting = ++s.builds;
    for (std::size_t i = 0; i < s.drawables.size(); ++i) {
        Drawable* d = s.drawables[i];
        if (!d) continue;
        ranges[i].first = s.list.Items().size();
        try {
            d->Submit(s.list);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Exception in a drawable's Submit: ") + e.what());
        } catch (...) {
            engine::Log::Error("Unknown exception in a drawable's Submit");
        }
        ranges[i].second = s.list.Items().size();
    }
    s.submitting = 0;
    std::vector<View> views;
    bool viewsKnown = false;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        Drawable* d = s.drawables[i];  // null once unregistered by a handler
        if (!d || !d->WantsVisibility()) continue;
        if (!viewsKnown) views = Views(), viewsKnown = true;
        bool visible = false;
        for (std::size_t k = ranges[i].first; k < ranges[i].second && !visible; ++k) {
            std::optional<engine::Rect> local;
            for (const View& v : views)
                if (Sees(v, s.list.Items()[k], local)) {
                    visible = true;
                    break;
                }
        }
        try {
            d->OnVisibilityChecked(visible);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Exception in a visibility handler: ") + e.what());
        }
    }
    std::erase(s.drawables, nullptr);
    if (s.fade && s.fade->a > 0) {
        const auto w = static_cast<float>(engine::Application::ScreenWidth());
        const auto h = static_cast<float>(engine::Application::ScreenHeight());
        s.list.AddGui({s.fadeDepth, {-10, -10, w + 20, h + 20}, *s.fade, nullptr});
    }
    s.builtFrame = engine::Engine::FrameCount();
}

const RenderList& RenderServer::List() {
    return Server().list;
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
        RenderServer::Build();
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
    s.builtFrame = -1;
    s.viewSource = nullptr;
    s.fade.reset();
    s.fadeDepth = -1000;
    SortingLayers::Reset();
    detail::ResetTextureCache();
    detail::ForgetLastDraws();
}

}  // namespace platform::render
