#include <cairo.h>

#include <algorithm>
#include <unordered_map>

#include "platform/base/Files.h"
#include "platform/engine/Application.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderInternal.h"
#include "platform/render/TextInternal.h"

namespace platform::render {

namespace {

const RenderList& CurrentList() {
    if (RenderServer::BuiltFrame() < 0) RenderServer::Build();
    return RenderServer::List();
}

// One item as a camera drew it: the item, its texture's upload count and the
// chain of its clips (innermost first).
struct SeenItem {
    DrawItem item;
    std::int64_t uploads = 0;
    std::vector<ClipRect> clips;
};

bool SameMesh(const std::shared_ptr<const MeshData>& a, const std::shared_ptr<const MeshData>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->vertices == b->vertices && a->uv == b->uv && a->colors == b->colors &&
           a->triangles == b->triangles;
}

bool SameShape(const Shape& a, const Shape& b) {
    if (a.index() != b.index()) return false;
    if (const auto* q = std::get_if<QuadShape>(&a)) {
        const auto& o = std::get<QuadShape>(b);
        return q->texture == o.texture && q->source == o.source && q->rect == o.rect &&
               q->flipX == o.flipX && q->flipY == o.flipY && q->filter == o.filter;
    }
    if (const auto* n = std::get_if<NineSliceShape>(&a)) {
        const auto& o = std::get<NineSliceShape>(b);
        return n->texture == o.texture && n->source == o.source && n->border == o.border &&
               n->pixelsPerUnit == o.pixelsPerUnit && n->rect == o.rect &&
               n->fillCenter == o.fillCenter && n->filter == o.filter;
    }
    if (const auto* m = std::get_if<MeshShape>(&a)) {
        const auto& o = std::get<MeshShape>(b);
        return m->texture == o.texture && m->filter == o.filter &&
               m->cellOutlineWidth == o.cellOutlineWidth &&
               m->cellOutlineColor == o.cellOutlineColor && SameMesh(m->mesh, o.mesh);
    }
    const auto& t = std::get<TextShape>(a);
    const auto& o = std::get<TextShape>(b);
    return t.layout == o.layout && t.origin == o.origin;
}

const TextureHandle* TextureOf(const Shape& shape) {
    if (const auto* q = std::get_if<QuadShape>(&shape)) return &q->texture;
    if (const auto* n = std::get_if<NineSliceShape>(&shape)) return &n->texture;
    if (const auto* m = std::get_if<MeshShape>(&shape)) return &m->texture;
    return nullptr;
}

SeenItem Seen(const RenderList& list, const DrawItem& item) {
    SeenItem s{item, 0, {}};
    s.item.clip = -1;
    if (const TextureHandle* t = TextureOf(item.shape); t && *t) s.uploads = (*t)->UploadCount();
    for (std::int32_t c = item.clip, guard = 0;
         c >= 0 && c < static_cast<std::int32_t>(list.Clips().size()) && guard < 64; ++guard) {
        s.clips.push_back(list.Clips()[static_cast<std::size_t>(c)]);
        s.clips.back().parent = -1;
        c = list.Clips()[static_cast<std::size_t>(c)].parent;
    }
    return s;
}

bool SameSeen(const SeenItem& a, const SeenItem& b) {
    if (a.uploads != b.uploads || a.clips.size() != b.clips.size()) return false;
    for (std::size_t i = 0; i < a.clips.size(); ++i)
        if (!(a.clips[i].transform == b.clips[i].transform) ||
            !(a.clips[i].rect == b.clips[i].rect))
            return false;
    const DrawItem &x = a.item, &y = b.item;
    return x.pass == y.pass && x.transform == y.transform && x.color == y.color &&
           x.twoColor == y.twoColor && x.black == y.black && SameShape(x.shape, y.shape);
}

bool SameView(const View& a, const View& b) {
    return a.worldToPixel == b.worldToPixel && a.viewport == b.viewport && a.clear == b.clear &&
           a.cullingMask == b.cullingMask && a.drawWorld == b.drawWorld && a.drawUi == b.drawUi;
}

// What a render target's one camera drew last, to leave a target alone whose
// picture would come out the same.
struct LastDraw {
    std::weak_ptr<engine::Texture> target;
    std::int64_t uploads = -1;  // the target's upload count after that draw
    View view;                  // without its target
    std::vector<SeenItem> items;
    // The items wait to be drawn until something reads the target.
    bool pending = false;
};

std::unordered_map<const engine::Texture*, LastDraw>& LastDraws() {
    static std::unordered_map<const engine::Texture*, LastDraw> draws;
    return draws;
}

bool g_drawWhenRead = false;
std::size_t g_pendingDraws = 0;

// The waiting draw of that entry, now, as its frame would have drawn it: the
// items it saw, in their order, each with its chain of clips. (What it left
// out lies well outside the viewport and draws nothing there.)
void DrawPending(LastDraw& l) {
    if (!l.pending) return;
    l.pending = false;
    --g_pendingDraws;
    View v = l.view;
    v.target = l.target.lock();
    if (!v.target) return;
    RenderList list;
    for (const SeenItem& s : l.items) {
        std::int32_t clip = -1;
        for (auto c = s.clips.rbegin(); c != s.clips.rend(); ++c) {
            ClipRect outer = *c;
            outer.parent = clip;
            clip = list.AddClip(outer);
        }
        DrawItem item = s.item;
        item.clip = clip;
        list.Add(std::move(item));
    }
    {
        Canvas canvas(v.target);
        canvas.DrawView(list, v);
    }
    // Handing the surface back counted an upload of its own: the picture is
    // still the one the entry describes.
    l.uploads = v.target->UploadCount();
}

// Whether a view's items show another render target's picture (drawn then in
// the order of the cameras, so such a target is not left waiting).
bool ShowsATarget(const std::vector<SeenItem>& items,
                  const std::unordered_map<const engine::Texture*, int>& targets) {
    for (const SeenItem& s : items)
        if (const TextureHandle* t = TextureOf(s.item.shape); t && *t && targets.contains(t->get()))
            return true;
    return false;
}

// Whether an item may show on a view: its bounds, widened by their own size
// (and at least 16 pixels) for what a shape draws past its box, meet the
// viewport. A bound that is not a number counts as meeting it.
bool MayShow(const View& view, const DrawItem& item) {
    const engine::Rect b = detail::PixelBounds(view, item);
    engine::Rect vp = view.viewport;
    if (!(vp.width > 0) || !(vp.height > 0))  // the whole target
        vp = {0, 0, static_cast<float>(view.target->Width()),
              static_cast<float>(view.target->Height())};
    const float mx = std::max(16.0f, b.width), my = std::max(16.0f, b.height);
    const bool apart = b.x + b.width + mx < vp.x || b.x - mx > vp.x + vp.width ||
                       b.y + b.height + my < vp.y || b.y - my > vp.y + vp.height;
    return !apart;
}

// The items a view draws, in drawing order.
std::vector<SeenItem> SeenBy(const RenderList& list, const View& view) {
    std::vector<SeenItem> out;
    for (const Pass p : {Pass::World, Pass::Ui}) {
        if ((p == Pass::World && !view.drawWorld) || (p == Pass::Ui && !view.drawUi)) continue;
        for (std::size_t i : list.Sorted(p, view.cullingMask))
            if (MayShow(view, list.Items()[i])) out.push_back(Seen(list, list.Items()[i]));
    }
    return out;
}

bool SameDrawing(const std::vector<SeenItem>& a, const std::vector<SeenItem>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameSeen(a[i], b[i])) return false;
    return true;
}

}  // namespace

std::shared_ptr<engine::Texture> Capture::Screen() {
    return Screen(engine::Application::ScreenWidth(), engine::Application::ScreenHeight());
}

std::shared_ptr<engine::Texture> Capture::Screen(std::int32_t width, std::int32_t height) {
    const RenderList& list = CurrentList();
    Canvas canvas(width, height);
    canvas.Clear(engine::Color::Black());
    for (const View& v : RenderServer::Views())
        if (!v.target) canvas.DrawView(list, v);
    canvas.DrawGui(list);
    detail::PruneTextureCache();
    return canvas.ToTexture();
}

std::shared_ptr<engine::Texture> Capture::Camera(const View& view) {
    const RenderList& list = CurrentList();
    std::shared_ptr<engine::Texture> out = view.target;
    if (!out) {
        const auto w = static_cast<std::int32_t>(view.viewport.x + view.viewport.width);
        const auto h = static_cast<std::int32_t>(view.viewport.y + view.viewport.height);
        out = std::make_shared<engine::Texture>(std::max(1, w), std::max(1, h));
        Canvas canvas(out->Width(), out->Height());
        canvas.DrawView(list, view);
        canvas.CopyTo(*out);
        return out;
    }
    Canvas canvas(out);
    canvas.DrawView(list, view);
    return out;
}

void Capture::RenderTargets() {
    const std::vector<View> views = RenderServer::Views();
    std::unordered_map<const engine::Texture*, int> viewsOf;
    for (const View& v : views)
        if (v.target) ++viewsOf[v.target.get()];
    auto& last = LastDraws();
    std::erase_if(last, [](const auto& e) {
        if (!e.second.target.expired()) return false;
        if (e.second.pending) --g_pendingDraws;
        return true;
    });
    // Read only with a render target to draw (a list left to its reader is
    // built whole then).
    const RenderList* list = nullptr;
    for (const View& v : views) {
        if (!v.target) continue;
        if (!list) list = &CurrentList();
        // A camera that draws over what is there, or shares its target, draws
        // every frame: its picture builds on the last one.
        if (!v.clear || viewsOf[v.target.get()] != 1) {
            if (auto it = last.find(v.target.get()); it != last.end()) {
                DrawPending(it->second);
                last.erase(it);
            }
            Camera(v);
            continue;
        }
        std::vector<SeenItem> seen = SeenBy(*list, v);
        LastDraw& l = last[v.target.get()];
        if (l.target.lock() == v.target && l.uploads == v.target->UploadCount() &&
            SameView(l.view, v) && SameDrawing(l.items, seen))
            continue;
        const bool wait = g_drawWhenRead && !ShowsATarget(seen, viewsOf);
        if (l.pending) {
            // The waiting picture was never read and the next one replaces it,
            // as a camera's clear does.
            l.pending = false;
            --g_pendingDraws;
        }
        l.target = v.target;
        l.view = v;
        l.view.target = nullptr;
        l.items = std::move(seen);
        if (wait) {
            const engine::Texture* key = v.target.get();
            detail::TargetPending(v.target, [key] { detail::DrawPendingTarget(key); });
            l.pending = true;
            ++g_pendingDraws;
        } else {
            Camera(v);
        }
        l.uploads = v.target->UploadCount();
    }
}

void Capture::DrawTargetsWhenRead(bool wait) {
    g_drawWhenRead = wait;
    if (wait) return;
    for (auto& [texture, l] : LastDraws()) DrawPending(l);
}

void detail::DrawPendingTarget(const engine::Texture* target) {
    if (g_pendingDraws == 0) return;
    auto& last = LastDraws();
    if (auto it = last.find(target); it != last.end()) DrawPending(it->second);
}

void detail::ForgetLastDraws() {
    LastDraws().clear();
    g_pendingDraws = 0;
}

void Capture::WritePng(const engine::Texture& texture, const std::string& path) {
    const std::vector<std::uint8_t> png = texture.EncodeToPNG(engine::Texture::PngEncoding::Fast);
    engine::Files::WriteAtomically(path, png);
}

void Capture::ScreenToPng(const std::string& path) {
    WritePng(*Screen(), path);
}

void RenderServer::Shutdown() {
    Reset();
    detail::ReleaseDefaultFont();
    cairo_debug_reset_static_data();
}

}  // namespace platform::render
