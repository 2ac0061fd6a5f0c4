// The build menu: the sliding panel "Nav", its craft page with four category
// tabs and the decoration filter, and the craft tab's badge.
#include "ui/farm/views/BuildMenuPanel.h"

#include "core/DataManager.h"
#include "data/DataExMap.h"
#include "data/DataExRows.h"
#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Toggle.h"
#include "ui/effects/TutoriAnimation.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/cells/DragCells.h"
#include "ui/framework/cells/ItemCell.h"

namespace Tarvel::UI::Farm {

using C = ::Data::ItemCategory;
using ::Data::TutorialCode;

namespace {

// Runs a sliding shop panel whose grid follows the category tabs, the decoration filter and the
// user's tutorial step. Init finds the panel, stores it in navView_ and wires the tabs, so it has
// to run before the rest. A switch of the craft tab calls openNav, which may refuse and reset the
// tabs through CloseNav, or start the slide and then select a tab, build the grid and show a hint.
// The category asked for by TriggerNav waits in FarmScreen::SelectedCategory() until that slide
// completes. Screen-wide effects such as the footer, ticket area and hints go through ui_.
constexpr Vector3 kClosed{0, -500, 0};
// The panel travels 252 units in y from kClosed to here. The -400 in IsNavOpen lies between the
// two and has to move with them.
constexpr Vector3 kOpen{0, -248, 0};

// Returns null when the root, the path or the Toggle component is missing.
platform::widgets::Toggle* ToggleAt(SceneObject* root, const char* path) {
    SceneObject* o = root ? Find(*root, path) : nullptr;
    return o ? o->GetComponent<platform::widgets::Toggle>() : nullptr;
}
// Reads a missing tab as off, so category() simply goes on to its next test.
bool On(SceneObject* root, const char* path) {
    auto* t = ToggleAt(root, path);
    return t && t->Value();
}
// A missing user reads as step 0. No TabRules entry uses 0, so no hint appears for it.
int CodeOf(const std::shared_ptr<::Data::User>& own) {
    return own ? static_cast<int>(own->TutorialCode()) : 0;
}

// One category tab: the tutorial step that lets it through, its hint layout
// and the steps that show the hint, with the hint's position where it moves.
struct TabRule {
    const char* path;
    // The tutorial step that lets the tab rebuild the grid while the map is not yet active.
    int gateStep;
    const char* hint;
    // Steps that show the hint. Without a position the hint keeps the place given by its layout.
    std::vector<std::pair<int, std::optional<Vector3>>> hintSteps;
    Vector3 tapPlease;  // where the tap-please hint goes when another tab is on
};

// The rows must outlive Init, whose listeners refer to them, hence the static table. Each step
// number stands under one tab only, which lets StepHintsAfterSlide stop at its first match.
const std::vector<TabRule>& TabRules() {
    static const std::vector<TabRule> rules = {
        {"Tab/Plant", 20, "Animation/FieldPutAnimation", {{20, std::nullopt}}, {-550, -150, 0}},
        {"Tab/Animal",
         5,
         "Animation/AnimalPutAnimation",
         {{5, std::nullopt}, {22, Vector3{700, 0, 0}}, {23, Vector3{500, 0, 0}}},
         {-400, -150, 0}},
        {"Tab/Incubator",
         9,
         "Animation/IncubatorPutAnimation",
         {{9, std::nullopt}, {25, Vector3{200, 0, 0}}},
         {-250, -150, 0}},
        {"Tab/Deco", 15, "Animation/DecoPutAnimation", {{15, std::nullopt}}, {-120, -150, 0}},
    };
    return rules;
}

}  // namespace

const std::vector<CategorySearch>& BuildMenuPanel::categoryList() {
    static const std::vector<CategorySearch> list = [] {
        std::vector<CategorySearch> rows = {
            {"シンプル", C::Deco_Default},   {"不思議の国", C::Deco_Tarvel},
            {"ハートの女王", C::Deco_Heart}, {"プリンセス", C::Deco_Gorgeous},
            {"ゆめかわいい", C::Deco_Yume},  {"ゴシック", C::Deco_Gothic},
            {"お菓子の家", C::Deco_Sweets},  {"ウィンター", C::Deco_Snow},
            {"不思議な仲間", C::Deco_Gacha}, {"期間限定", C::Deco_Event},
        };
        // Joins the ten decoration masks first and only then puts the "全て" row in front, making 11
        // entries with the widest filter at index 0.
        C all{};
        for (const auto& r : rows) all = all | r.Category;
        rows.insert(rows.begin(), CategorySearch{"全て", all});
        return rows;
    }();
    return list;
}

const CategorySearch& BuildMenuPanel::selectedCategorySearch() const {
    const auto& list = categoryList();
    // The cast makes a negative index very large, so one comparison sends both kinds of bad index
    // to entry 0.
    const auto i = static_cast<std::size_t>(selectedCategoryIndex);
    return i < list.size() ? list[i] : list[0];
}

// Tabs are tested in a fixed order and the first one on decides. The last line gives the plant
// mask when none is on or the panel is gone.
C BuildMenuPanel::category() const {
    SceneObject* craft = navView_.Get() ? Find(*navView_.Get(), "CraftContent") : nullptr;
    if (On(craft, "Tab/Plant")) return C::Field | C::Tree;
    if (On(craft, "Tab/Animal")) return C::Animal | C::Barn;
    if (On(craft, "Tab/Incubator")) return C::Incubator;
    if (On(craft, "Tab/Deco")) return selectedCategorySearch().Category;
    return C::Field | C::Tree;
}

std::vector<::Data::Item> BuildMenuPanel::ShopItems(C mask, const ::Data::User& own) {
    std::vector<::Data::Item> out;
    for (const auto& p : DataManager::Items()) {
        const ::Data::Item& row = p.Value;
        // The row's category must be fully covered by the mask. For Animal | Barn, a Barn row
        // passes because the AND returns Barn unchanged; a row with a bit outside the mask is
        // dropped.
        if ((row.Category & mask) != row.Category) continue;
        // Collected kinds show once they were granted at least once.
        if (DataEx::IsCraftDisplay(row.Category) && own.GetItemLimit(row.Code) <= 0) continue;
        out.push_back(row);
    }
    return out;
}

// Looks for one entry that has a positive count, a known item row and a map-shop category. A user
// without an item table gets no badge.
bool BuildMenuPanel::BadgeRule(const ::Data::User& own) {
    if (!own.Item()) return false;
    for (const auto& p : *own.Item()) {
        const auto& entry = p.Value;
        if (entry.Count <= 0) continue;
        if (auto row = entry.Item(); row && DataEx::IsMapShop(row->Category)) return true;
    }
    return false;
}

// With no user the badge is switched off rather than left in its last state.
void BuildMenuPanel::RefreshBadge() {
    auto own = BaseUI::Own();
    if (SceneObject* nav = navView_.Get())
        if (SceneObject* badge = Find(*nav, "Tab/btn_craft/Badge"))
            badge->SetActive(own && BadgeRule(*own));
}

void BuildMenuPanel::Init() {
    SceneObject* nav = Part("Nav", "Farm/Nav");
    navView_ = nav;
    if (!nav) return;
    nav->GetTransform().SetLocalPosition(kClosed);
    WidgetEx::AddChangeListener(
        Find(*nav, "Tab/btn_craft"), [this] { openNav(FarmScreen::SelectedCategory()); }, false);
    auto own = BaseUI::Own();
    // Shown from level 10 on, and hidden when there is no user.
    if (SceneObject* friendTab = Find(*nav, "Tab/btn_friend"))
        friendTab->SetActive(own && own->Lv().Lv > 9);
    SceneObject* craft = Find(*nav, "CraftContent");
    if (!craft) return;
    // The craft page is shown while its tab is on (the friend page likewise),
    // once its category tabs have started with the screen: a tab set before
    // its start only stores the value, and the layout's first tab would win
    // the first opening.
    craft->SetActive(true);
    // The timer callback holds a Ref and checks it, because the panel may be gone by the time the
    // two frames have passed.
    platform::engine::Ref<SceneObject> navRef = nav;
    platform::engine::AddTo(platform::rx::TimerFrame(2).Subscribe([navRef](auto) {
        if (SceneObject* n = navRef.Get()) ShowWhileOn(*n, "Tab/btn_craft", "CraftContent");
    }),
                            ui_);
    if (SceneObject* ui = Find(*craft, "category_ui")) {
        ui->SetActive(false);
        const auto n = static_cast<std::int32_t>(categoryList().size());
        OnClick(*ui, "btn_next", [this, n] {
            // Wraps at the end: with 11 entries, 10 becomes 11 % 11 = 0.
            selectedCategoryIndex = (selectedCategoryIndex + 1) % n;
            createShopGrid(false);
        });
        OnClick(*ui, "btn_prev", [this, n] {
            // Wraps at the start: 0 would become -1, so it goes to the last index, 10 of 11
            // entries.
            selectedCategoryIndex =
                selectedCategoryIndex - 1 < 0 ? n - 1 : selectedCategoryIndex - 1;
            createShopGrid(false);
        });
    }
    // Each listener keeps a reference to its rule, valid because the table is static.
    for (const auto& rule : TabRules()) {
        WidgetEx::AddChangeListener(
            Find(*craft, rule.path),
            [this, &rule] {
                auto own = BaseUI::Own();
                const int code = CodeOf(own);
                // A tab switch is ignored unless the tutorial is at this tab's step or the map is
                // active. At step 9 the incubator tab passes; the animal tab, with gateStep 5,
                // then depends on IsMapActive.
                if (!(code == rule.gateStep || (own && own->IsMapActive()))) return;
                ui_.HideHints();
                for (const auto& [step, pos] : rule.hintSteps) {
                    // The animal tab at step 22 finds its entry and places the hint at (700, 0,
                    // 0); at step 5 it has no position to apply.
                    if (step != code) continue;
                    ShowTabHint(rule.hint, pos);
                }
                createShopGrid(true);
            },
            true);
    }
    RefreshBadge();
    OnTopic(::Data::User::Target::Item, [this] { RefreshBadge(); });
}

// Judges by the live position, so the answer changes partway through a slide: at y = -450 the
// panel is closed, at y = -300 it is open.
bool BuildMenuPanel::IsNavOpen() const {
    SceneObject* nav = navView_.Get();
    return nav && nav->GetTransform().LocalPosition().y > -400;
}

// Storing the category has to come first, since the craft tab's listener hands SelectedCategory()
// to openNav.
void BuildMenuPanel::TriggerNav(C c) {
    FarmScreen::SelectedCategory() = c;
    if (SceneObject* nav = navView_.Get())
        if (auto* craft = ToggleAt(nav, "Tab/btn_craft")) craft->Set(true, true);
}

void BuildMenuPanel::openNav(std::optional<C> opCategory) {
    SceneObject* nav = navView_.Get();
    if (!nav) return;
    // CloseNav also clears the craft tab, so the tab does not stay on over a menu that was not
    // opened.
    if (ui_.IsObjectLifted()) {
        CloseNav();
        return;
    }
    if (ui_.IsMapAction()) return;
    const int code = CodeOf(BaseUI::Own());
    // Blocks steps 1 to 14 except 5 and 9, at which the animal and incubator tabs are let through.
    // Step 12 closes the menu again, while 0 and 15 go on.
    if (code >= 1 && code <= 14 && code != 5 && code != 9) {
        CloseNav();
        return;
    }
    ui_.ShowTicketArea(true);
    auto slide = EngineEx::Show<platform::widgets::TweenPosition>(nav, kOpen);
    platform::engine::AddTo(
        slide.AsObservable().Subscribe(
            [this, opCategory](auto*) {
                // This handler sets the tab before createShopGrid reads it. The category was
                // captured by value, so the reset on completion cannot change it here.
                ui_.HideHints();
                if (opCategory) {
                    SceneObject* craft =
                        navView_.Get() ? Find(*navView_.Get(), "CraftContent") : nullptr;
                    const C c = *opCategory;
                    const bool deco =
                        c == C::Deco_Default || c == C::Deco_Tarvel || c == C::Deco_Heart ||
                        c == C::Deco_Gorgeous || c == C::Deco_Yume || c == C::Deco_Gothic ||
                        c == C::Deco_Sweets || c == C::Deco_Snow || c == C::Deco_Gacha;
                    // Only C::Animal itself and the listed decoration kinds switch tabs; for them
                    // the grid below lists the new tab's items.
                    if (c == C::Animal) {
                        if (auto* t = ToggleAt(craft, "Tab/Animal")) t->Set(true, false);
                    } else if (deco) {
                        if (auto* t = ToggleAt(craft, "Tab/Deco")) t->Set(true, false);
                    }
                }
                createShopGrid(true);
            },
            [this] {
                // Completion follows the handler above, so the hint is chosen against the tab that
                // was just set. Clearing the category lets the next press of the craft tab open
                // without a preset.
                StepHintsAfterSlide();
                FarmScreen::SelectedCategory().reset();
            }),
        ui_);
}

// ui_ receives the hint before the null check, so a layout that fails to load passes null to
// ShowFinger. With a position, the transform and the animation's defPos get the same point.
void BuildMenuPanel::ShowTabHint(const char* layout, const std::optional<Vector3>& pos) {
    SceneObject* hint = BaseUI::InstantiateLayout(layout, &Root());
    ui_.ShowFinger(hint);
    if (!hint) return;
    hint->SetActive(true);
    if (!pos) return;
    hint->GetTransform().SetLocalPosition(*pos);
    if (auto* a = hint->GetComponent<TutoriAnimation>()) a->defPos = *pos;
}

void BuildMenuPanel::StepHintsAfterSlide() {
    const int code = CodeOf(BaseUI::Own());
    SceneObject* craft = navView_.Get() ? Find(*navView_.Get(), "CraftContent") : nullptr;
    for (const auto& rule : TabRules()) {
        for (const auto& [step, pos] : rule.hintSteps) {
            if (step != code) continue;
            // If the step's tab is already on, its own hint is shown. Otherwise the tap hint goes
            // beside the tab to press, for example (-250, -150, 0) for the incubator at step 9.
            if (On(craft, rule.path)) {
                ShowTabHint(rule.hint, pos);
            } else {
                ui_.MoveTapHint(rule.tapPlease);
            }
            return;
        }
    }
}

void BuildMenuPanel::CloseNav() {
    SceneObject* nav = navView_.Get();
    if (!nav) return;
    // Only a raised panel gives back the ticket area and footer and slides down. The toggles after
    // this block are cleared in both cases, which serves openNav when it refuses.
    if (IsNavOpen()) {
        ui_.ShowTicketArea(false);
        auto own = BaseUI::Own();
        // The footer comes back only for a user whose map is active.
        ui_.ShowFooter(own && own->IsMapActive());
        EngineEx::Show<platform::widgets::TweenPosition>(nav, kClosed);
        ui_.HideHints();
    }
    if (auto* t = ToggleAt(nav, "Tab/btn_craft")) t->Set(false, true);
    if (auto* t = ToggleAt(nav, "Tab/btn_friend")) t->Set(false, true);
}

// Rebuilds the whole list from the present tab and filter. fadeInAnimFlg is true for openings and
// tab switches and false for the filter's arrows, which change the label without replaying the
// animation.
void BuildMenuPanel::createShopGrid(bool fadeInAnimFlg) {
    SceneObject* nav = navView_.Get();
    SceneObject* craft = nav ? Find(*nav, "CraftContent") : nullptr;
    if (!craft) return;
    SceneObject* grid = Find(*craft, "Scroll View/UIGrid");
    // Clearing comes first, so cells from the previous category do not stay in front of the new
    // ones.
    ClearList(grid);
    if (SceneObject* ui = Find(*craft, "category_ui")) {
        const bool deco = On(craft, "Tab/Deco");
        ui->SetActive(deco);
        if (deco && fadeInAnimFlg)
            EngineEx::TweenTransaction(ui, Define::TweenTransactionType::TweenScaleFadeIn);
        SetText(*ui, "Label", selectedCategorySearch().Name);
    }
    auto own = BaseUI::Own();
    // A missing user leaves the list empty, as the collected kinds cannot be judged without item
    // limits.
    if (own)
        for (const auto& item : ShopItems(category(), *own))
            if (SceneObject* cell = AddListCell(grid, "Components/shop"))
                FillShopCell(*cell, item, HintsOff());
    RevealList(grid, ListReveal{0, Find(*craft, "Scroll View")});
}

// Handles two kinds of cell. A Shop cell takes the drag callback and the item; any other gets the
// item's code as its object name, plus the picture through Cells::Item if it has one, and
// onDragStart is not used.
void BuildMenuPanel::FillShopCell(SceneObject& cell, const ::Data::Item& item,
                                  std::function<void()> onDragStart) {
    if (auto* shop = cell.GetComponent<Cells::Shop>()) {
        // The callback is in place before SetItem runs, so the cell has it by the time it holds an
        // item.
        shop->OnDragStart = std::move(onDragStart);
        shop->SetItem(item);
        return;
    }
    if (auto* c = cell.GetComponent<Cells::Item>()) c->SetUserItem(item.Code, 0);
    cell.SetName(item.Code.str());
}

}  // namespace Tarvel::UI::Farm
