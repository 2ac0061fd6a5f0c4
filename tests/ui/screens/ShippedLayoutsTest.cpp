// The shipped screen layouts as files: every screen with a header bar and a
// footer menu holds them with every child they bind, and nothing a player taps
// lies outside the 1334 x 750 screen, with the sliding panels open or closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tarvel::UI::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json Layout(const std::string& path) {
    std::ifstream in(fs::path(TARVEL_SOURCE_DIR) / "resources/layouts/ui" / (path + ".json"));
    return Json::parse(in);
}

const Json& Children(const Json& node) {
    static const Json none = Json::array();
    return node.contains("children") ? node.at("children") : none;
}

bool HasComponent(const Json& node, const std::string& type) {
    for (const Json& c : node.value("components", Json::array()))
        if (c.value("type", "") == type) return true;
    return false;
}

// The first node carrying the component, depth first.
const Json* WithComponent(const Json& node, const std::string& type) {
    if (HasComponent(node, type)) return &node;
    for (const Json& c : Children(node))
        if (const Json* found = WithComponent(c, type)) return found;
    return nullptr;
}

const Json* Child(const Json& node, const std::string& path) {
    const Json* at = &node;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t slash = path.find('/', from);
        const std::string name = path.substr(from, slash - from);
        const Json* next = nullptr;
        for (const Json& c : Children(*at))
            if (c.value("name", "") == name) next = &c;
        if (!next) return nullptr;
        at = next;
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return at;
}

// The screens that show the header bar and the footer menu.
const char* const kScreens[] = {"Screens/Home",         "Screens/AlbumUI", "Screens/DressUI",
                                "Screens/GachaUI",      "Screens/ShopUI",  "Screens/Profile",
                                "Screens/LoginBonusUI", "Screen/MapUI"};

TEST(ShippedLayouts, EveryScreenHoldsTheHeaderAndTheFooterWithTheChildrenTheyBind) {
    // What the header reads and the targets of flying icons.
    const char* const header[] = {"Lv/Exp Bar",
                                  "Lv/LvText/Value",
                                  "Lv/Exp",
                                  "Lv/Icon",
                                  "Silo/Progress Bar",
                                  "Silo/Label",
                                  "Silo/Icon",
                                  "WareHouse/Progress Bar",
                                  "WareHouse/Label",
                                  "WareHouse/Icon",
                                  "Love/Icon",
                                  "Love/Progress Bar",
                                  "Love/Label",
                                  "Love/level/Level",
                                  "EP/Exp",
                                  "EP/Exp Bar",
                                  "Box/Coin/Label",
                                  "Box/Coin/Icon",
                                  "Box/Coin/Button",
                                  "Box/Gem/Label",
                                  "Box/Gem/Icon",
                                  "Box/Ticket/Icon",
                                  "Box/Ticket/Button",
                                  "Box/TicketArea/ticket_a",
                                  "Box/TicketArea/ticket_b",
                                  "Box/TicketArea/ticket_c",
                                  "Box/TicketArea/ticket_d",
                                  "ItemParticleManager"};
    const char* const footer[] = {"Bg/Menu",          "Grid/Home/Toggle",  "Grid/Album/Toggle",
                                  "Grid/Album/count", "Grid/Map/Toggle",   "Grid/Dress/Toggle",
                                  "Grid/Dress/count", "Grid/Gacha/Toggle", "Grid/Gacha/count",
                                  "Grid/Shop/Toggle", "Grid/Shop/count"};
    for (const char* screen : kScreens) {
        SCOPED_TRACE(screen);
        const Json layout = Layout(screen);
        const Json* h = WithComponent(layout, "HeaderNav");
        const Json* f = WithComponent(layout, "FooterNav");
        ASSERT_TRUE(h && f);
        for (const char* path : header) EXPECT_TRUE(Child(*h, path)) << path;
        for (const char* path : footer) EXPECT_TRUE(Child(*f, path)) << path;
        for (const char* area : {"Silo", "WareHouse", "Love"}) {
            EXPECT_TRUE(HasComponent(*Child(*h, area), "ExtensionCallBack")) << area;
            EXPECT_FALSE(Child(*h, area)->value("active", true)) << area;
        }
    }
}

// ---- where the colliders lie ---------------------------------------------------------

struct Placed {
    std::string path;
    float left, bottom, right, top;
};

struct Frame {
    float x = 0, y = 0, sx = 1, sy = 1;
};

// Every active collider below the node in screen pixels (the UI's units, the
// origin at the screen's centre); `moved` replaces the local positions of the
// named nodes (a panel slid open or closed).
void Colliders(const Json& node, Frame parent, const std::string& path,
               const std::vector<std::pair<std::string, std::vector<float>>>& moved,
               std::vector<Placed>& out) {
    if (!node.value("active", true)) return;
    const std::string here =
        path.empty() ? node.value("name", "") : path + "/" + node.value("name", "");
    std::vector<float> pos = {0, 0}, scale = {1, 1};
    if (node.contains("transform")) {
        const Json& t = node.at("transform");
        if (t.contains("position")) pos = {t["position"][0], t["position"][1]};
        if (t.contains("scale")) scale = {t["scale"][0], t["scale"][1]};
    }
    for (const auto& [name, p] : moved)
        if (here.size() >= name.size() &&
            here.compare(here.size() - name.size(), name.size(), name) == 0)
            pos = p;
    const Frame f{parent.x + parent.sx * pos[0], parent.y + parent.sy * pos[1],
                  parent.sx * scale[0], parent.sy * scale[1]};
    for (const Json& c : node.value("components", Json::array())) {
        if (c.value("type", "") != "BoxCollider" || !c.contains("size")) continue;
        const float w = c["size"][0].get<float>() * f.sx / 2;
        const float h = c["size"][1].get<float>() * f.sy / 2;
        out.push_back({here, f.x - w, f.y - h, f.x + w, f.y + h});
    }
    // A grid lays its children out in cells from its own position.
    const Json* grid = nullptr;
    if (node.contains("components"))
        for (const Json& c : node.at("components"))
            if (c.value("type", "") == "Grid") grid = &c;
    int i = 0;
    for (const Json& c : Children(node)) {
        Frame at = f;
        if (grid) {
            const int perLine =
                grid->value("cellsPerLine", 0) > 0 ? grid->value("cellsPerLine", 0) : 1 << 20;
            const float w = grid->value("cellWidth", 0.0f), h = grid->value("cellHeight", 0.0f);
            const bool across = grid->value("arrangement", "Horizontal") == "Horizontal";
            const int along = i % perLine, line = i / perLine;
            at.x += f.sx * (across ? along * w : line * w);
            at.y -= f.sy * (across ? line * h : along * h);
        }
        Colliders(c, at, here, moved, out);
        ++i;
    }
}

std::vector<std::string> Outside(const std::vector<Placed>& placed) {
    std::vector<std::string> out;
    for (const Placed& p : placed)
        if (p.left < -667 || p.right > 667 || p.bottom < -375 || p.top > 375) out.push_back(p.path);
    return out;
}

// Colliders partly on the screen and partly off it: cut by its edge.
std::vector<std::string> Cut(const std::vector<Placed>& placed) {
    std::vector<std::string> out;
    for (const Placed& p : placed) {
        const bool inside = p.left >= -667 && p.right <= 667 && p.bottom >= -375 && p.top <= 375;
        const bool away = p.right < -667 || p.left > 667 || p.top < -375 || p.bottom > 375;
        if (!inside && !away) out.push_back(p.path);
    }
    return out;
}

TEST(ShippedLayouts, NothingToTapLiesOutsideTheScreenWithThePanelsOpenOrClosed) {
    using Moves = std::vector<std::pair<std::string, std::vector<float>>>;
    const Moves footerOpen = {{"/FooterNav", {0, 250}}};
    for (const char* screen : kScreens) {
        SCOPED_TRACE(screen);
        const Json layout = Layout(screen);
        for (const Moves& m : {Moves{}, footerOpen}) {
            std::vector<Placed> placed;
            Colliders(layout, {}, "", m, placed);
            const std::vector<Placed> all = placed;
            // The scene toggles are below the screen while the footer is
            // closed; they count once it is open.
            if (m.empty())
                std::erase_if(placed, [](const Placed& p) {
                    return p.path.find("FooterNav/Grid/") != std::string::npos;
                });
            EXPECT_EQ(Outside(placed), std::vector<std::string>{});
            EXPECT_EQ(Cut(all), std::vector<std::string>{});
            // The footer's menu button is on the screen in both states.
            bool menu = false;
            for (const Placed& p : placed) menu = menu || p.path.ends_with("FooterNav/Bg/Menu");
            EXPECT_TRUE(menu);
        }
    }
    // The farm's build menu: the tabs that open it while it is closed, and
    // everything in it once it is open.
    const Json nav = Layout("Farm/Nav");
    std::vector<Placed> closed, open;
    Colliders(*Child(nav, "Tab"), {0, -500, 1, 1}, "Nav", {}, closed);
    EXPECT_EQ(Outside(closed), std::vector<std::string>{});
    EXPECT_EQ(closed.size(), 2u);
    // The rest of the closed menu is wholly below the screen, none of it cut.
    std::vector<Placed> rest;
    Colliders(nav, {}, "", {}, rest);
    EXPECT_EQ(Cut(rest), std::vector<std::string>{});
    Colliders(nav, {}, "", {{"Nav", {0, -248}}}, open);
    EXPECT_EQ(Outside(open), std::vector<std::string>{});
}

}  // namespace
}  // namespace Tarvel::UI::testing
