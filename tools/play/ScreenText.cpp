#include "tools/play/ScreenText.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <unordered_map>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/RenderList.h"
#include "platform/render/Text.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonData.h"
#include "platform/widgets/Atlas.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Toggle.h"
#include "tools/play/Scenario.h"
#include "ui/framework/TutorialPages.h"

namespace tarvel_play {

using nlohmann::json;
using platform::engine::Rect;
using platform::engine::SceneObject;
namespace R = platform::render;

namespace {

std::string PathOf(const SceneObject& o) {
    std::string path = o.Name();
    for (const SceneObject* p = o.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// A box in UI world units (y up, origin at the screen's centre) clipped by the
// item's clips, in screen pixels; empty when a clip hides it.
std::optional<ScreenBox> OnScreen(const R::RenderList& list, Rect world, std::int32_t clip,
                                  int width, int height) {
    for (std::int32_t c = clip; c >= 0 && c < static_cast<std::int32_t>(list.Clips().size());) {
        const R::ClipRect& r = list.Clips()[static_cast<std::size_t>(c)];
        world = Intersect(world, r.transform.MapBounds(r.rect));
        c = r.parent;
    }
    if (world.width <= 0 || world.height <= 0) return std::nullopt;
    const ScreenBox box{world.x + static_cast<float>(width) / 2,
                        static_cast<float>(height) / 2 - (world.y + world.height), world.width,
                        world.height};
    // Nothing of it on the screen: not shown (a panel slid away).
    if (box.x >= static_cast<float>(width) || box.y >= static_cast<float>(height) ||
        box.x + box.width <= 0 || box.y + box.height <= 0)
        return std::nullopt;
    return box;
}

// The first `n` code points of a UTF-8 text (negative: all).
std::string FirstCharacters(const std::string& text, std::int64_t n) {
    if (n < 0) return text;
    std::size_t at = 0;
    for (std::int64_t i = 0; i < n && at < text.size(); ++i) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

// A world box cut by the clipping panels above an object.
Rect ClippedByPanels(const SceneObject& o, Rect world) {
    for (const SceneObject* p = &o; p; p = p->Parent())
        for (auto* panel : p->GetComponents<platform::widgets::Panel>()) {
            if (panel->GetClipping() != platform::widgets::Panel::Clipping::Rect) continue;
            const auto c = panel->ClipCenter(), off = panel->ClipOffset(), s = panel->ClipSize();
            const Rect local{c.x + off.x - s.x / 2, c.y + off.y - s.y / 2, s.x, s.y};
            world = Intersect(
                world, R::Affine2D::FromMatrix(p->GetTransform().LocalToWorld()).MapBounds(local));
        }
    return world;
}

// Whether a world point (UI world units) lies inside an item's clips.
bool InClips(const R::RenderList& list, std::int32_t clip, platform::engine::Vector2 p) {
    for (std::int32_t c = clip; c >= 0 && c < static_cast<std::int32_t>(list.Clips().size());) {
        const R::ClipRect& r = list.Clips()[static_cast<std::size_t>(c)];
        const auto local = r.transform.Inverse().Apply(p);
        if (local.x < r.rect.x || local.y < r.rect.y || local.x > r.rect.x + r.rect.width ||
            local.y > r.rect.y + r.rect.height)
            return false;
        c = r.parent;
    }
    return true;
}

// A picture's own place (0..1 across the drawn rect) in texture pixels along
// one axis of a nine-slice: the borders keep their size (shrunk in proportion
// when the rect is smaller), the centre stretches; none when the point falls
// in a centre that is not filled.
std::optional<float> NineSliceTexel(float offset, float size, float start, float extent,
                                    float border0, float border1, float pixelsPerUnit,
                                    bool fillCenter) {
    float l0 = border0 / pixelsPerUnit, l1 = border1 / pixelsPerUnit;
    if (l0 + l1 > size && l0 + l1 > 0) {
        const float shrink = size / (l0 + l1);
        l0 *= shrink;
        l1 *= shrink;
    }
    if (offset < l0) return start + offset / l0 * border0;
    if (offset > size - l1) return start + extent - (size - offset) / l1 * border1;
    if (!fillCenter) return std::nullopt;
    const float middle = size - l0 - l1;
    return start + border0 +
           (middle > 0 ? (offset - l0) / middle : 0.5f) * (extent - border0 - border1);
}

// Whether the texel of a texture at (x, y) from its bottom left is opaque.
bool OpaqueTexel(const platform::engine::Texture& t, float x, float y) {
    const auto px = std::clamp(static_cast<std::int32_t>(x), 0, t.Width() - 1);
    const auto py = std::clamp(static_cast<std::int32_t>(y), 0, t.Height() - 1);
    return t.GetPixel32(px, py).a >= 230;
}

// A texture's source rectangle from its bottom left (the draw items give it
// from the top; a zero size is the whole texture).
Rect SourceFromBottom(const platform::engine::Texture& t, Rect source) {
    if (source.width <= 0 || source.height <= 0)
        source = {0, 0, static_cast<float>(t.Width()), static_cast<float>(t.Height())};
    return {source.x, static_cast<float>(t.Height()) - source.y - source.height, source.width,
            source.height};
}

// Whether the item paints the world point opaquely: a picture or a filled
// box, its tint nearly opaque and, for a picture, its texel there too.
bool PaintsOpaque(const R::RenderList& list, const R::DrawItem& item, platform::engine::Vector2 p) {
    if (item.color.a < 0.9f || !InClips(list, item.clip, p)) return false;
    const auto local = item.transform.Inverse().Apply(p);
    auto inside = [&](const Rect& r) {
        return local.x >= r.x && local.y >= r.y && local.x <= r.x + r.width &&
               local.y <= r.y + r.height && r.width > 0 && r.height > 0;
    };
    if (const auto* q = std::get_if<R::QuadShape>(&item.shape)) {
        if (!inside(q->rect)) return false;
        if (!q->texture) return true;
        const Rect src = SourceFromBottom(*q->texture, q->source);
        float u = (local.x - q->rect.x) / q->rect.width;
        float v = (local.y - q->rect.y) / q->rect.height;
        if (q->flipX) u = 1 - u;
        if (q->flipY) v = 1 - v;
        return OpaqueTexel(*q->texture, src.x + u * src.width, src.y + v * src.height);
    }
    if (const auto* n = std::get_if<R::NineSliceShape>(&item.shape)) {
        if (!inside(n->rect) || !n->texture) return false;
        const Rect src = SourceFromBottom(*n->texture, n->source);
        const float ppu = n->pixelsPerUnit > 0 ? n->pixelsPerUnit : 1;
        const auto x = NineSliceTexel(local.x - n->rect.x, n->rect.width, src.x, src.width,
                                      n->border.left, n->border.right, ppu, n->fillCenter);
        const auto y = NineSliceTexel(local.y - n->rect.y, n->rect.height, src.y, src.height,
                                      n->border.bottom, n->border.top, ppu, n->fillCenter);
        return x && y && OpaqueTexel(*n->texture, *x, *y);
    }
    return false;
}

// Whether the items drawn after the one at `position` of the drawing order
// hide the whole of a box (world units): its centre and four points towards
// its corners are all painted over.
bool Covered(const R::RenderList& list, const std::vector<std::size_t>& order, std::size_t position,
             const Rect& box) {
    for (const float fx : {0.5f, 0.2f, 0.8f})
        for (const float fy : {0.5f, 0.2f, 0.8f}) {
            if ((fx == 0.5f) != (fy == 0.5f)) continue;  // the centre and the four corners
            const platform::engine::Vector2 p{box.x + box.width * fx, box.y + box.height * fy};
            bool painted = false;
            for (std::size_t k = position + 1; k < order.size() && !painted; ++k)
                painted = PaintsOpaque(list, list.Items()[order[k]], p);
            if (!painted) return false;
        }
    return true;
}

json BoxJson(const ScreenBox& b) {
    auto round = [](float v) { return std::round(v * 10) / 10; };
    return {{"x", round(b.x)}, {"y", round(b.y)}, {"w", round(b.width)}, {"h", round(b.height)}};
}

}  // namespace

ScreenReading ReadScreen(const R::RenderList& list, int width, int height) {
    ScreenReading reading;
    // The labels by the layout they drew this frame.
    std::unordered_map<const R::TextLayout*, platform::widgets::Label*> byLayout;
    for (auto* label : platform::engine::Engine::FindObjectsOfType<platform::widgets::Label>())
        if (label->Enabled())
            if (auto layout = label->Layout()) byLayout.emplace(layout.get(), label);
    const auto order = list.Sorted(R::Pass::Ui, 0xFFFFFFFFu);
    for (std::size_t position = 0; position < order.size(); ++position) {
        const R::DrawItem& item = list.Items()[order[position]];
        const auto* text = std::get_if<R::TextShape>(&item.shape);
        if (!text || !text->layout || !(item.color.a > 0)) continue;
        const R::TextLayout& layout = *text->layout;
        if (layout.glyphs.empty()) continue;
        // The glyphs' box: alignment may put them left of the layout's box.
        float x0 = 0, x1 = layout.width;
        for (const auto& g : layout.glyphs) x0 = std::min(x0, g.x);
        const Rect local{text->origin.x + x0, text->origin.y - layout.height, x1 - x0,
                         layout.height};
        const Rect world = item.transform.MapBounds(local);
        const auto box = OnScreen(list, world, item.clip, width, height);
        if (!box) continue;
        // A panel drawn over it hides it from the player.
        if (Covered(list, order, position, world)) continue;
        ShownText shown;
        shown.box = *box;
        if (auto it = byLayout.find(&layout); it != byLayout.end()) {
            shown.text = FirstCharacters(it->second->PlainText(), it->second->VisibleCharacters());
            shown.path = PathOf(it->second->Object());
        }
        reading.texts.push_back(std::move(shown));
    }
    // Tap targets: box colliders of buttons that take taps and of toggles.
    for (auto* collider :
         platform::engine::Engine::FindObjectsOfType<platform::widgets::BoxCollider>()) {
        if (!collider->Enabled()) continue;
        SceneObject& o = collider->Object();
        auto* button = o.GetComponent<platform::widgets::Button>();
        const bool taps = (button && button->Enabled() && button->Interactable()) ||
                          o.GetComponent<platform::widgets::Toggle>();
        if (!taps) continue;
        const Rect world =
            ClippedByPanels(o, R::Affine2D::FromMatrix(o.GetTransform().LocalToWorld())
                                   .MapBounds(collider->LocalRect()));
        if (world.width <= 0 || world.height <= 0) continue;
        if (const auto box = OnScreen(list, world, -1, width, height))
            reading.taps.push_back({PathOf(o), *box});
    }
    // Pictures asked for and not found: a sprite naming a picture its atlas
    // lacks draws nothing (an item cell shows an empty frame), and so does a
    // picture widget whose texture never came.
    for (auto* sprite : platform::engine::Engine::FindObjectsOfType<platform::widgets::Sprite>()) {
        if (!sprite->Enabled() || !(sprite->DrawColor().a > 0) || sprite->Current()) continue;
        if (sprite->SpriteName().empty()) continue;
        const Rect world = R::Affine2D::FromMatrix(sprite->GetTransform().LocalToWorld())
                               .MapBounds(sprite->LocalRect());
        const auto box = OnScreen(list, world, -1, width, height);
        if (!box) continue;
        reading.missing.push_back(
            {PathOf(sprite->Object()), sprite->SpriteName(), sprite->AtlasName(), *box});
    }
    for (auto* picture :
         platform::engine::Engine::FindObjectsOfType<platform::widgets::TextureWidget>()) {
        if (!picture->Enabled() || !(picture->DrawColor().a > 0) || picture->Texture() ||
            picture->IsDownloading())
            continue;
        const Rect world = R::Affine2D::FromMatrix(picture->GetTransform().LocalToWorld())
                               .MapBounds(picture->LocalRect());
        if (world.width <= 0 || world.height <= 0) continue;
        const auto box = OnScreen(list, world, -1, width, height);
        if (!box) continue;
        reading.missing.push_back({PathOf(picture->Object()), "(no texture)", "", *box});
    }
    // Tutorial pages with a text on the screen: two at once stack their texts.
    for (auto* page : platform::engine::Engine::FindObjectsOfType<Tarvel::UI::TutorialBase>()) {
        const std::string path = PathOf(page->Object());
        for (const auto& t : reading.texts)
            if (t.path.rfind(path + "/", 0) == 0) {
                reading.tutorialPages.push_back(path);
                break;
            }
    }
    std::sort(reading.tutorialPages.begin(), reading.tutorialPages.end());
    std::set<std::string> states;
    for (auto* s :
         platform::engine::Engine::FindObjectsOfType<platform::skeleton::SkeletonAnimation>(true))
        if (const auto& data = s->GetSkeletonData())
            for (const auto& a : data->Animations()) states.insert(a.name);
    reading.states.assign(states.begin(), states.end());
    return reading;
}

json ReadingJson(const ScreenReading& reading) {
    json texts = json::array(), missing = json::array(), taps = json::array();
    for (const auto& t : reading.taps) {
        json j = BoxJson(t.box);
        j["path"] = t.path;
        taps.push_back(std::move(j));
    }
    for (const auto& t : reading.texts) {
        json j = BoxJson(t.box);
        j["text"] = t.text;
        j["path"] = t.path;
        texts.push_back(std::move(j));
    }
    for (const auto& m : reading.missing) {
        json j = BoxJson(m.box);
        j["sprite"] = m.sprite;
        j["atlas"] = m.atlas;
        j["path"] = m.path;
        missing.push_back(std::move(j));
    }
    return {{"texts", texts},
            {"taps", taps},
            {"missing_pictures", missing},
            {"states", reading.states},
            {"tutorial_pages", reading.tutorialPages}};
}

std::vector<Finding> CheckReading(const json& reading, int width, int height) {
    // "{0}", "{1:N0}": a format argument never filled in; the player's name
    // and shop name placeholders of the story texts.
    static const std::regex kPlaceholder(R"(\{[0-9]+(:[^}]*)?\})");
    static const char* const kNamePlaceholders[] = {"タルベル;", "＜店の名前＞"};
    // Markup the label should have read: colours, [-], style tags, and the
    // angle-bracket tags of other markups.
    static const std::regex kMarkup(
        R"(\[(?:[0-9A-Fa-f]{6}(?:[0-9A-Fa-f]{2})?|-|/?(?:b|i|u|s|c|sub|sup|url(?:=[^\]]*)?))\]|</?(?:color|size|b|i|font)(?:=[^>]*)?>)");
    std::vector<Finding> found;
    std::set<std::string> states;
    for (const auto& s : reading.value("states", json::array()))
        if (s.is_string() && !s.get<std::string>().empty()) states.insert(s.get<std::string>());
    for (const auto& t : reading.value("texts", json::array())) {
        const std::string text = t.value("text", "");
        const std::string path = t.value("path", "");
        if (std::regex_search(text, kPlaceholder)) found.push_back({"placeholder", text, path});
        for (const char* p : kNamePlaceholders)
            if (text.find(p) != std::string::npos) found.push_back({"placeholder", text, path});
        if (std::regex_search(text, kMarkup)) found.push_back({"markup", text, path});
        // A state name alone or as a word of the label ("1wait", "wheat5harvest").
        for (const auto& s : states) {
            const auto at = text.find(s);
            if (at == std::string::npos) continue;
            auto wordChar = [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == '_';
            };
            const bool before = at == 0 || !wordChar(text[at - 1]);
            const bool after = at + s.size() == text.size() || !wordChar(text[at + s.size()]);
            if (before && after) {
                found.push_back({"state", text, path});
                break;
            }
        }
        // Half a pixel of slack for the anti-aliased edge.
        const double x = t.value("x", 0.0), y = t.value("y", 0.0);
        const double w = t.value("w", 0.0), h = t.value("h", 0.0);
        if (x < -0.5 || y < -0.5 || x + w > width + 0.5 || y + h > height + 0.5)
            found.push_back({"off_screen", text, path});
    }
    // A tap target cut by an edge; one as wide or as tall as the screen (a tap
    // anywhere, a strip) may pass that edge.
    for (const auto& t : reading.value("taps", json::array())) {
        const double x = t.value("x", 0.0), y = t.value("y", 0.0);
        const double w = t.value("w", 0.0), h = t.value("h", 0.0);
        const bool acrossX = w < width && (x < -0.5 || x + w > width + 0.5);
        const bool acrossY = h < height && (y < -0.5 || y + h > height + 0.5);
        if (acrossX || acrossY) found.push_back({"off_screen", "(tap area)", t.value("path", "")});
    }
    // A text drawn over another: their boxes share a fifth of the smaller one
    // (neighbours whose line spacing touches share less). The same text twice
    // in one place is an outline or a shadow, not two texts.
    const json texts = reading.value("texts", json::array());
    auto area = [](const json& t) { return t.value("w", 0.0) * t.value("h", 0.0); };
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const json &a = texts[i], &b = texts[j];
            const std::string ta = a.value("text", ""), tb = b.value("text", "");
            if (ta.empty() || tb.empty() || ta == tb) continue;
            const double x0 = std::max(a.value("x", 0.0), b.value("x", 0.0));
            const double y0 = std::max(a.value("y", 0.0), b.value("y", 0.0));
            const double x1 = std::min(a.value("x", 0.0) + a.value("w", 0.0),
                                       b.value("x", 0.0) + b.value("w", 0.0));
            const double y1 = std::min(a.value("y", 0.0) + a.value("h", 0.0),
                                       b.value("y", 0.0) + b.value("h", 0.0));
            const double shared = std::max(0.0, x1 - x0) * std::max(0.0, y1 - y0);
            const double smaller = std::min(area(a), area(b));
            if (smaller > 0 && shared >= 0.2 * smaller)
                found.push_back({"overlap", tb + " over " + ta, b.value("path", "")});
        }
    const json pages = reading.value("tutorial_pages", json::array());
    if (pages.size() >= 2) {
        std::string paths;
        for (const auto& p : pages) paths += (paths.empty() ? "" : ", ") + p.get<std::string>();
        found.push_back({"two_pages", std::to_string(pages.size()) + " tutorial pages", paths});
    }
    for (const auto& m : reading.value("missing_pictures", json::array()))
        found.push_back({"no_picture", m.value("sprite", "") + " in " + m.value("atlas", ""),
                         m.value("path", "")});
    return found;
}

}  // namespace tarvel_play

namespace tarvel_play {

int CheckScreens(const std::filesystem::path& dir, std::ostream& out) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json" && IsShotFile(e.path())) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        out << "screens: no screenshot texts (NN_name.json) in " << dir.string() << '\n';
        return 1;
    }
    const auto& known = KnownFindings();
    std::vector<bool> used(known.size(), false);
    std::size_t fresh = 0, allowed = 0;
    for (const auto& file : files) {
        json j;
        try {
            std::ifstream in(file);
            j = json::parse(in);
        } catch (const std::exception& e) {
            out << file.filename().string() << ": unreadable (" << e.what() << ")\n";
            ++fresh;
            continue;
        }
        const int w = j.value("/screen/width"_json_pointer, 1334);
        const int h = j.value("/screen/height"_json_pointer, 750);
        for (const Finding& f : CheckReading(j.value("reading", json::object()), w, h)) {
            bool isKnown = false;
            for (std::size_t k = 0; k < known.size(); ++k)
                if ((*known[k].shot == '\0' || file.stem().string() == known[k].shot) &&
                    f.rule == known[k].rule && f.what.find(known[k].what) != std::string::npos &&
                    f.path.find(known[k].path) != std::string::npos) {
                    used[k] = isKnown = true;
                    break;
                }
            if (isKnown) {
                ++allowed;
                continue;
            }
            ++fresh;
            out << file.filename().string() << ": " << f.rule << ": \"" << f.what << "\" at "
                << f.path << '\n';
        }
    }
    for (std::size_t k = 0; k < known.size(); ++k)
        if (!used[k])
            out << "screens: the known finding " << (*known[k].shot ? known[k].shot : "(any shot)")
                << ": " << known[k].rule << " \"" << known[k].what << "\" at " << known[k].path
                << " no longer occurs (take it off the list)\n";
    out << "screens: " << files.size() << " screenshots, " << fresh << " findings, " << allowed
        << " known\n";
    return fresh == 0 ? 0 : 1;
}

}  // namespace tarvel_play
