// The build menu: the sliding panel "Nav", its craft page with four category
// tabs and the decoration filter, and the craft tab's badge.
#include "core/DataManager.h"
#include "data/DataExMap.h"
#include "data/DataExRows.h"
#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/engine/Engine.h"
#include "platform/widgets/Toggle.h"
#include "ui/effects/TutoriAnimation.h"
#include "ui/farm/views/FarmViews.h"
#include "ui/farm/views/ListRebuild.h"
#include "ui/framework/MessageDialogs.h"

namespace Tarvel::UI::Farm {

using C = ::Data::ItemCategory;
using ::Data::TutorialCode;

namespace {

// Slides a shop panel in and out and fills its grid with the items of the chosen category.
// Switching the craft tab leads to openNav, which weighs the lifted object, the map action and the
// tutorial step before it starts the slide. The slide's subscription then picks the category tab,
// builds the grid and, on completion, places the tutorial hint. createShopGrid reads the tab
// toggles and selectedCategoryIndex as they stand, so both must be set before it runs. initNav has
// to come first, because it sets navRef(), through which the other steps find the panel.
constexpr Vector3 kClosed{0, -500, 0};
// Only y differs between the two positions. IsNavOpen tests against -400, which has to stay
// between them.
constexpr Vector3 kOpen{0, -248, 0};

// A missing root, path or Toggle component gives null, so callers need a single check.
platform::widgets::Toggle* ToggleAt(SceneObject* root, const char* path) {
    SceneObject* o = root ? root->Find(path) : nullptr;
    return o ? o->GetComponent<platform::widgets::Toggle>() : nullptr;
}
// A tab that cannot be found counts as off.
bool On(SceneObject* root, const char* path) {
    auto* t = ToggleAt(root, path);
    return t && t->Value();
}
// Without a user the code is 0, which matches no step in TabRules and passes the step check in
// openNav.
int CodeOf(const std::shared_ptr<::Data::User>& own) {
    return own ? static_cast<int>(own->TutorialCode()) : 0;
}

// One category tab: the tutorial step that lets it through, its hint layout
// and the steps that show the hint, with the hint's position where it moves.
struct TabRule {
    const char* path;
    // At this tutorial step the tab responds even while the user's map is not active.
    int gateStep;
    const char* hint;
    // An entry without a position leaves the hint where its layout puts it.
    std::vector<std::pair<int, std::optional<Vector3>>> hintSteps;
    Vector3 tapPlease;  // where the tap-please hint goes when another tab is on
};

// The table is static because the listeners made in initNav keep references to its rows. No step
// number occurs twice, so a tutorial step belongs to one tab at most.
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

std::optional<C> FarmViews::SelectedCategory;

const std::vector<CategorySearch>& FarmViews::categoryList() {
    static const std::vector<CategorySearch> list = [] {
        std::vector<CategorySearch> rows = {
            {"シンプル", C::Deco_Default},   {"不思議の国", C::Deco_Tarvel},
            {"ハートの女王", C::Deco_Heart}, {"プリンセス", C::Deco_Gorgeous},
            {"ゆめかわいい", C::Deco_Yume},  {"ゴシック", C::Deco_Gothic},
            {"お菓子の家", C::Deco_Sweets},  {"ウィンター", C::Deco_Snow},
            {"不思議な仲間", C::Deco_Gacha}, {"期間限定", C::Deco_Event},
        };
        // The union is taken before the "全て" row is inserted, so it covers exactly the ten
        // decoration kinds. That row then sits at index 0, which is also the fallback of
        // selectedCategorySearch.
        C all{};
        for (const auto& r : rows) all = all | r.Category;
        rows.insert(rows.begin(), CategorySearch{"全て", all});
        return rows;
    }();
    return list;
}

const CategorySearch& FarmViews::selectedCategorySearch() const {
    const auto& list = categoryList();
    // A negative index turns into a huge unsigned value, so the single bounds check below catches
    // it as well as one past the end.
    const auto i = static_cast<std::size_t>(selectedCategoryIndex);
    return i < list.size() ? list[i] : list[0];
}

// The first tab found on wins. With no tab on, or no panel, the result is the plant mask, so the
// grid still has something to list.
C FarmViews::category() const {
    SceneObject* craft = navRef().Get() ? navRef().Get()->Find("CraftContent") : nullptr;
    if (On(craft, "Tab/Plant")) return C::Field | C::Tree;
    if (On(craft, "Tab/Animal")) return C::Animal | C::Barn;
    if (On(craft, "Tab/Incubator")) return C::Incubator;
    if (On(craft, "Tab/Deco")) return selectedCategorySearch().Category;
    return C::Field | C::Tree;
}

std::vector<::Data::Item> FarmViews::ShopItems(C mask, const ::Data::User& own) {
    std::vector<::Data::Item> out;
    for (const auto& p : DataManager::Items()) {
        const ::Data::Item& row = p.Value;
        // A row stays only if its whole category lies inside the mask. With Field | Tree, a Field
        // row gives Field back and passes, while a row with any bit outside the mask is skipped.
        if ((row.Category & mask) != row.Category) continue;
        // Collected kinds show once they were granted at least once.
        if (DataEx::IsCraftDisplay(row.Category) && own.GetItemLimit(row.Code) <= 0) continue;
        out.push_back(row);
    }
    return out;
}

// One owned entry with a positive count and a map-shop category is enough. Entries whose item row
// cannot be found are passed over.
bool FarmViews::BadgeRule(const ::Data::User& own) {
    if (!own.Item()) return false;
    for (const auto& p : *own.Item()) {
        const auto& entry = p.Value;
        if (entry.Count <= 0) continue;
        if (auto row = entry.Item(); row && DataEx::IsMapShop(row->Category)) return true;
    }
    return false;
}

void FarmViews::RefreshBadge() {
    auto own = Own();
    if (SceneObject* nav = navRef().Get())
        if (SceneObject* badge = nav->Find("Tab/btn_craft/Badge"))
            badge->SetActive(own && BadgeRule(*own));
}

void FarmViews::initNav() {
    SceneObject* nav = Part("Nav", "Farm/Nav");
    navRef() = nav;
    if (!nav) return;
    nav->GetTransform().SetLocalPosition(kClosed);
    WidgetEx::AddChangeListener(
        nav->Find("Tab/btn_craft"), [this] { openNav(selected()); }, false);
    auto own = Own();
    // The friend tab needs level 10 or more: level 9 fails the test, and so does a missing user.
    if (SceneObject* friendTab = nav->Find("Tab/btn_friend"))
        friendTab->SetActive(own && own->Lv().Lv > 9);
    SceneObject* craft = nav->Find("CraftContent");
    if (!craft) return;
    craft->SetActive(true);
    if (SceneObject* ui = craft->Find("category_ui")) {
        ui->SetActive(false);
        const auto n = static_cast<std::int32_t>(categoryList().size());
        WidgetEx::AddClickListener(ui->Find("btn_next"), [this, n] {
            // With 11 entries, index 10 steps to 11 % 11 = 0.
            selectedCategoryIndex = (selectedCategoryIndex + 1) % n;
            createShopGrid(false);
        });
        WidgetEx::AddClickListener(ui->Find("btn_prev"), [this, n] {
            // Index 0 would step to -1, so it goes to n - 1, which is 10 for 11 entries.
            selectedCategoryIndex =
                selectedCategoryIndex - 1 < 0 ? n - 1 : selectedCategoryIndex - 1;
            createShopGrid(false);
        });
    }
    // The listener below captures the rule by reference, which holds only because TabRules returns
    // a static table. A local copy would leave it dangling.
    for (const auto& rule : TabRules()) {
        WidgetEx::AddChangeListener(
            craft->Find(rule.path),
            [this, &rule] {
                auto own = Own();
                const int code = CodeOf(own);
                // At step 5 the animal tab passes by its gateStep. The plant tab, with gateStep
                // 20, is ignored at step 5 unless the map is active, and the grid then stays as it
                // was.
                if (!(code == rule.gateStep || (own && own->IsMapActive()))) return;
                TutorialHelperDisabled();
                for (const auto& [step, pos] : rule.hintSteps) {
                    if (step != code) continue;
                    SceneObject* hint = BaseUI::InstantiateLayout(rule.hint, &Root());
                    finger() = hint;
                    if (hint) {
                        hint->SetActive(true);
                        if (pos) {
                            hint->GetTransform().SetLocalPosition(*pos);
                            // defPos gets the same point as the transform, so the animation and
                            // the object agree on the hint's place.
                            if (auto* a = hint->GetComponent<TutoriAnimation>()) a->defPos = *pos;
                        }
                    }
                }
                createShopGrid(true);
            },
            true);
    }
    // Sets the badge once for the current items; the topic below repeats it on later item changes.
    RefreshBadge();
    OnTopic(::Data::User::Target::Item, [this] { RefreshBadge(); });
}

// The test uses the current position, so a panel still sliding counts as open once it has risen
// above -400: -500 is closed, -248 is open.
bool FarmViews::IsNavOpen() const {
    SceneObject* nav = navRef().Get();
    return nav && nav->GetTransform().LocalPosition().y > -400;
}

// The category is stored before the toggle is set, because the craft tab's listener reads
// selected() when it calls openNav.
void FarmViews::TriggerNav(C c) {
    selected() = c;
    if (SceneObject* nav = navRef().Get())
        if (auto* craft = ToggleAt(nav, "Tab/btn_craft")) craft->Set(true, true);
}

void FarmViews::openNav(std::optional<C> opCategory) {
    SceneObject* nav = navRef().Get();
    if (!nav) return;
    // Turning the opening down goes through CloseNav, which also switches the craft tab back off.
    if (Host().IsObjectLifted()) {
        CloseNav();
        return;
    }
    if (Host().IsMapAction()) return;
    const int code = CodeOf(Own());
    // Of steps 1 to 14 only 5 and 9 may open the menu, the gate steps of the animal and incubator
    // tabs. Step 7 is turned back; step 15 passes.
    if (code >= 1 && code <= 14 && code != 5 && code != 9) {
        CloseNav();
        return;
    }
    Host().ShowTicketArea(true);
    auto slide = EngineEx::Show<platform::widgets::TweenPosition>(nav, kOpen);
    platform::engine::AddTo(
        slide.AsObservable().Subscribe(
            [this, opCategory](auto*) {
                // The tab has to be chosen before createShopGrid, since the grid takes its mask
                // from the toggles. opCategory is a copy, so resetting selected() later does not
                // affect it.
                TutorialHelperDisabled();
                if (opCategory) {
                    SceneObject* craft =
                        navRef().Get() ? navRef().Get()->Find("CraftContent") : nullptr;
                    const C c = *opCategory;
                    const bool deco =
                        c == C::Deco_Default || c == C::Deco_Tarvel || c == C::Deco_Heart ||
                        c == C::Deco_Gorgeous || c == C::Deco_Yume || c == C::Deco_Gothic ||
                        c == C::Deco_Sweets || c == C::Deco_Snow || c == C::Deco_Gacha;
                    if (c == C::Animal) {
                        if (auto* t = ToggleAt(craft, "Tab/Animal")) t->Set(true, false);
                    } else if (deco) {
                        if (auto* t = ToggleAt(craft, "Tab/Deco")) t->Set(true, false);
                    }
                }
                createShopGrid(true);
            },
            [this] {
                // Runs on completion, when the tab is settled and the hint can be matched to it.
                // The reset keeps this category from being reused by the next plain opening.
                StepHintsAfterSlide();
                selected().reset();
            }),
        *this);
}

void FarmViews::StepHintsAfterSlide() {
    const int code = CodeOf(Own());
    SceneObject* craft = navRef().Get() ? navRef().Get()->Find("CraftContent") : nullptr;
    for (const auto& rule : TabRules()) {
        for (const auto& [step, pos] : rule.hintSteps) {
            if (step != code) continue;
            // With the right tab on, the hint points into the page; otherwise the tap hint moves
            // to the tab the player still has to press.
            if (On(craft, rule.path)) {
                SceneObject* hint = BaseUI::InstantiateLayout(rule.hint, &Root());
                finger() = hint;
                if (hint) {
                    hint->SetActive(true);
                    if (pos) {
                        hint->GetTransform().SetLocalPosition(*pos);
                        if (auto* a = hint->GetComponent<TutoriAnimation>()) a->defPos = *pos;
                    }
                }
            } else if (SceneObject* tap = tapPlease().Get()) {
                tap->SetActive(true);
                tap->GetTransform().SetLocalPosition(rule.tapPlease);
            }
            // Steps are unique in the table, so the search ends at the first match.
            return;
        }
    }
}

void FarmViews::CloseNav() {
    SceneObject* nav = navRef().Get();
    if (!nav) return;
    // The slide and the hint cleanup are skipped for a panel that is already down, but the toggles
    // below are reset either way. openNav relies on that when it refuses to open.
    if (IsNavOpen()) {
        Host().ShowTicketArea(false);
        auto own = Own();
        Host().ShowFooter(own && own->IsMapActive());
        EngineEx::Show<platform::widgets::TweenPosition>(nav, kClosed);
        TutorialHelperDisabled();
    }
    if (auto* t = ToggleAt(nav, "Tab/btn_craft")) t->Set(false, true);
    if (auto* t = ToggleAt(nav, "Tab/btn_friend")) t->Set(false, true);
}

// Tab changes and openings pass true to play the filter's scale-and-fade. The next and previous
// buttons pass false, so browsing does not replay it.
void FarmViews::createShopGrid(bool fadeInAnimFlg) {
    SceneObject* nav = navRef().Get();
    SceneObject* craft = nav ? nav->Find("CraftContent") : nullptr;
    if (!craft) return;
    SceneObject* grid = craft->Find("Scroll View/UIGrid");
    // The old cells go before the new ones are added; otherwise each rebuild would append to the
    // last list.
    ClearGrid(grid);
    if (SceneObject* ui = craft->Find("category_ui")) {
        const bool deco = On(craft, "Tab/Deco");
        ui->SetActive(deco);
        if (deco && fadeInAnimFlg)
            EngineEx::TweenTransaction(ui, Define::TweenTransactionType::TweenScaleFadeIn);
        SetLabel(*ui, "Label", selectedCategorySearch().Name);
    }
    auto own = Own();
    // Without a user the grid stays empty, because ShopItems needs the user's item limits.
    if (own)
        for (const auto& item : ShopItems(category(), *own))
            if (SceneObject* cell = AddCell(grid, "Components/shop"))
                Host().FillShopCell(*cell, item);
    RevealGrid(Root(), grid, craft->Find("Scroll View"), 1);
}

}  // namespace Tarvel::UI::Farm
