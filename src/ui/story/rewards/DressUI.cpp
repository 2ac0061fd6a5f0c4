/*
 * Runs the wardrobe screen: it binds a player figure for previews, fills a grid with the items of
 * the chosen category, and takes an item from tap to commit. A tap changes the figure first,
 * registers the choice with the player record through BeginAvatar, and opens a question dialog.
 * Its confirmation either commits an owned item or goes through the gem question to a purchase.
 * Tabs and the accessory filter both end in a full rebuild of the grid. During Tutorial27 the same
 * handlers also move a tap hint, so changes to tabs or panel movement affect the tutorial too.
 */
#include "ui/story/rewards/DressUI.h"

#include <string_view>

#include "data/DataExRows.h"
#include "foundation/Define.h"
#include "foundation/EngineEx.h"
#include "foundation/Exceptions.h"
#include "foundation/WidgetEx.h"
#include "map/actors/Player.h"
#include "map/actors/Snapshot.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/BaseDialog.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/SubmitDialog.h"
#include "ui/framework/bars/HeaderNav.h"
#include "ui/framework/cells/ItemCell.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI {

using C = ::Data::ItemCategory;
using platform::engine::Ref;
using platform::engine::SceneObject;

namespace {

// The question before an avatar item is bought or worn (a settings dialog),
// reached by its name.
SubmitDialog* AvatarQuestion(BaseUI& screen) {
    // Null when the dialog is absent or is of another type, so callers check the result before
    // use.
    return dynamic_cast<SubmitDialog*>(screen.GetDialog("AvatarDialog"));
}

C Mask(std::initializer_list<C> cs) {
    std::uint32_t m = 0;
    for (C c : cs) m |= static_cast<std::uint32_t>(c);
    return static_cast<C>(m);
}

// Without a player record the answer is no, and the tutorial steps are left out.
bool IsTutorial27() {
    auto owner = BaseUI::Own();
    return owner && owner->TutorialCode() == ::Data::TutorialCode::Tutorial27;
}

// Looks the child up afresh on each call and gives null once the panel is gone, which spares
// callers a check of their own on navView_.
SceneObject* PanelChild(const Ref<SceneObject>& nav, const std::string& path) {
    SceneObject* n = nav.Get();
    return n ? Find(*n, path) : nullptr;
}

}  // namespace

// The first entry joins the six accessory categories into one mask; each of the others holds a
// single category. selectedCategoryIndex_ indexes this list directly, so it has to stay within 0
// to 6.
const std::array<DressUI::CategorySearch, 7>& DressUI::categoryList() {
    static const std::array<CategorySearch, 7> list = {{
        {"全て", Mask({C::Hat, C::Necklace, C::Glasses, C::Earring, C::Hand, C::Bag})},
        {"ネックレス", C::Necklace},
        {"帽子", C::Hat},
        {"メガネ", C::Glasses},
        {"イヤリング", C::Earring},
        {"手にもつもの", C::Hand},
        {"バッグ", C::Bag},
    }};
    return list;
}

bool DressUI::Listed(const ::Data::Item& item, C mask, std::int64_t ownedCount) {
    const auto flags = static_cast<std::uint32_t>(item.Category);
    if (!DataEx::IsAvatar(item.Category)) return false;
    // All of the item's category bits must lie in the mask, not just one of them. With bits 0100,
    // a mask of 0110 accepts the item, while 0010 leaves 0000 and refuses it.
    if ((flags & static_cast<std::uint32_t>(mask)) != flags) return false;
    // An item that is no longer visible stays listed for a player who owns it.
    return item.IsVisible || ownedCount > 0;
}

void DressUI::OnInit() {
    BaseUI::PlayBgm("bg_daily");
    OnClick(Object(), "Panel/Back", [] { BaseUI::OpenScene(SceneName::Map); });
    particle_ = Find(Object(), "User/DressParticle");
    if (SceneObject* p = particle_.Get()) p->SetActive(false);
    if (auto* header = Object().GetComponentInChildren<HeaderNav>(true)) header->ShowTicketArea();
    initAvatar();
    if (IsTutorial27())
        if (BaseDialog* page = GetDialog("TutorialDialog17")) {
            // The handler is added before the page opens. It creates the hint on the first close
            // and reuses it afterwards through hint_.
            page->OnClose += [this] {
                SceneObject* h = hint_.Get();
                if (!h) {
                    h = BaseUI::InstantiateLayout("Animation/TapPleaseAnimation", &Object());
                    if (h) h->SetName("TapPleaseAnimation");
                    hint_ = h;
                }
                if (!h) return;
                // Switching off first makes the following call a real activation even when the
                // hint was already showing.
                h->SetActive(false);
                h->SetActive(true);
                PointHint("Tab/Dress", NavY());
            };
            page->Open(ShowKind::Scale);
        }
    // The subscription is tied to this screen's object because its handler uses the screen through
    // this.
    if (auto owner = BaseUI::Own(); owner && owner->ObserveChallenge())
        platform::engine::AddTo(owner->ObserveChallenge()->Subscribe([this](const ::Data::Goal& g) {
            if (BaseDialog* d = GetDialog("ChallengeUpDialog")) d->Open(ShowKind::Scale, g);
        }),
                                Object());
}

float DressUI::NavY() const {
    const SceneObject* nav = navView_.Get();
    return nav ? nav->GetTransform().LocalPosition().y : 0;
}

void DressUI::PointHint(const char* path, float panelY) {
    // The hint points at the panel's object wherever the layout puts it, with
    // the panel at the height it is at or slides to.
    SceneObject* h = hint_.Get();
    SceneObject* target = PanelChild(navView_, path);
    if (!h || !target) return;
    auto p = Object().GetTransform().InverseTransformPoint(target->GetTransform().Position());
    // Shifts the point by the distance the panel still has to travel. With the panel at 0 and
    // about to slide to -250, the hint moves down 250 at once and is waiting where the target will
    // arrive.
    p.y += panelY - NavY();
    h->GetTransform().SetLocalPosition({p.x + 20, p.y - 20, 0});
    // Over a card the caption goes below it, clear of the card's picture and
    // name; over a tab it stays above the finger.
    const bool card = std::string_view(path).ends_with("Grid");
    if (SceneObject* label = Find(*h, "Label"))
        label->GetTransform().SetLocalPosition({0, card ? -112.0f : 50.0f, 0});
}

void DressUI::StepFilter(int delta) {
    const int n = static_cast<int>(categoryList().size());
    // Adding n before the second remainder keeps the index in range for negative steps. From 0, a
    // step of -1 gives (-1 + 7) % 7 = 6; from 6, a step of 1 gives 7 % 7 = 0.
    selectedCategoryIndex_ = ((selectedCategoryIndex_ + delta) % n + n) % n;
    if (SceneObject* bar = PanelChild(navView_, "category_ui"))
        SetText(*bar, "Label", selectedCategorySearch().Name);
    changeAvatar(selectedCategorySearch().Category);
}

void DressUI::initAvatar() {
    selectedCategoryIndex_ = 0;
    // The panel has to be found before anything below, since the filter bar, the tabs, the hint
    // and the grid are all reached through navView_.
    navView_ = Find(Object(), "Panel/Nav");
    if (SceneObject* bar = PanelChild(navView_, "category_ui")) {
        bar->SetActive(false);
        SetText(*bar, "Label", selectedCategorySearch().Name);
        OnClick(*bar, "btn_next", [this] { StepFilter(1); });
        OnClick(*bar, "btn_prev", [this] { StepFilter(-1); });
    }
    if (SceneObject* bg = PanelChild(navView_, "Bg/Background"))
        WidgetEx::AddClickListener(bg, [this] {
            SceneObject* nav = navView_.Get();
            if (!nav) return;
            // The limit lies between the two resting heights, 0 and -250, so a tap in mid-slide
            // also gets a direction: at -180 the panel counts as down and goes up again.
            const bool up = nav->GetTransform().LocalPosition().y > -100;
            if (up) {
                EngineEx::Show<platform::widgets::TweenPosition>(nav, {0, -250, 0});
                // The hint is given the height the panel is going to, as NavY would still report
                // the height at the start of the slide.
                if (IsTutorial27()) PointHint("Tab/Dress", -250);
            } else {
                if (IsTutorial27()) PointHint("Tab/Dress", 0);
                EngineEx::Show<platform::widgets::TweenPosition>(nav, {0, 0, 0});
            }
        });
    bindAvatar();
    struct Tab {
        const char* path;
        C category;
        bool dress;
    };
    for (const Tab& t : {Tab{"Tab/Hair", C::Hair, false}, Tab{"Tab/Face", C::Face, false},
                         Tab{"Tab/Dress", C::Dress, true}, Tab{"Tab/Skin", C::Skin, false}}) {
        // Copies for the handler, which runs long after the loop's tab entry is gone.
        const C category = t.category;
        const bool dress = t.dress;
        WidgetEx::AddChangeListener(PanelChild(navView_, t.path), [this, category, dress] {
            if (SceneObject* bar = PanelChild(navView_, "category_ui")) bar->SetActive(false);
            changeAvatar(category);
            // Choosing the dress tab moves the hint on to the first card; another tab sends it
            // back to the dress tab.
            if (IsTutorial27()) PointHint(dress ? "Content/Scroll View/Grid" : "Tab/Dress", NavY());
        });
    }
    WidgetEx::AddChangeListener(PanelChild(navView_, "Tab/Accessory"), [this] {
        if (SceneObject* bar = PanelChild(navView_, "category_ui")) {
            bar->SetActive(true);
            EngineEx::TweenTransaction(bar, Define::TweenTransactionType::TweenScaleFadeIn);
            SetText(*bar, "Label", selectedCategorySearch().Name);
        }
        // The filter keeps its last choice, so returning to the accessories shows the same group
        // that the label names.
        changeAvatar(selectedCategorySearch().Category);
        if (IsTutorial27()) PointHint("Tab/Dress", NavY());
    });
    // The first list is built by hand here, with the category set beforehand because
    // createAvatarGrid reads it from category_.
    category_ = C::Hair;
    createAvatarGrid();
}

void DressUI::bindAvatar() {
    // The avatar is a Player at "User/player" when the layout has one there;
    // otherwise it is the snapshot's avatar, and "User/player" shows what the
    // snapshot camera draws of it, so a tried-on item shows at once.
    player_ = Ref<SceneObject>{};
    SceneObject* shown = Find(Object(), "User/player");
    MapObjects::Player* actor = shown ? shown->GetComponent<MapObjects::Player>() : nullptr;
    if (actor) {
        if (const auto ui = platform::engine::Layers::NameToLayer("UI"); ui >= 0)
            shown->SetLayer(ui);
    } else if (auto* snap = MapObjects::Snapshot::Instance()) {
        // The figure is taken from the snapshot object, while the widget on this screen is given
        // the texture the snapshot's camera renders into.
        actor = snap->Object().GetComponentInChildren<MapObjects::Player>(true);
        auto* camera = snap->GetCamera();
        if (auto* picture =
                shown ? shown->GetComponent<platform::widgets::TextureWidget>() : nullptr;
            picture && camera && camera->TargetTexture())
            picture->SetRenderTexture(camera->TargetTexture());
    }
    // With no figure at all player_ stays empty. Items can still be chosen then; only the preview
    // is left out.
    if (!actor) return;
    player_ = &actor->Object();
    actor->set_state(MapObjects::BaseActor::State::wait);
}

void DressUI::changeAvatar(C category) {
    category_ = category;
    createAvatarGrid();
}

void DressUI::createAvatarGrid() {
    SceneObject* scroll = PanelChild(navView_, "Content/Scroll View");
    SceneObject* grid = GridUnder(scroll);
    if (!grid) return;
    // The old cells go at once: cells still waiting for the end of the frame
    // would keep their places, and the new list would start behind them.
    EngineEx::RemoveAllChild(grid->GetTransform(), true);
    ClearList(grid);
    auto owner = BaseUI::Own();
    auto& s = ScreenServices::Get();
    // The grid has already been emptied at this point, so without an item source it is shown
    // empty.
    if (s.Items)
        for (const auto& item : s.Items()) {
            // With no player record each count is 0, which leaves just the visible items in the
            // list.
            const std::int64_t owned = owner ? owner->GetItemCount(item.Code) : 0;
            if (!Listed(item, category_, owned)) continue;
            SceneObject* cell =
                AddListCell(grid, Rewards::CellTemplate("Components/avatar_", item.Category));
            if (!cell) continue;
            if (auto* c = cell->GetComponent<Cells::Item>()) c->SetAvatar(item);
            // The handler keeps its own copy of the item and a Ref to the cell, since a later
            // rebuild removes the cells while a purchase may still be holding on to one.
            Ref<SceneObject> ref = cell;
            WidgetEx::AddClickListener(cell, [this, item, ref] { Tapped(item, ref); });
        }
    RevealList(grid, {0, scroll});
}

void DressUI::Tapped(const ::Data::Item& item, Ref<SceneObject> cell) {
    if (SceneObject* p = particle_.Get()) {
        p->SetActive(true);
        for (auto* ps : p->GetComponentsInChildren<platform::render::ParticleSystem>(true))
            ps->Play();
    }
    auto* actor = player_.Get() ? player_.Get()->GetComponent<MapObjects::Player>() : nullptr;
    // The preview changes the figure before the record is consulted, so it shows even if the steps
    // below stop early.
    if (actor) actor->ChangeParts(item.Code, item.Category);
    auto owner = BaseUI::Own();
    if (!owner) return;
    owner->BeginAvatar(item);
    // Codes containing "_remove" are committed without a question, so neither the dialog nor the
    // purchase path sees them.
    if (item.Code.str().find("_remove") != std::string::npos) {
        owner->CommitAvatar();
        return;
    }
    auto* dialog = AvatarQuestion(*this);
    if (!dialog) return;
    Ref<SceneObject> p = player_.Get();
    // On closing, the figure is loaded again from the record, so what it wears afterwards is
    // decided by the record and not by the preview. The handlers are assigned, not added, so those
    // of an earlier tap are replaced.
    dialog->OnClose = [p] {
        auto o = BaseUI::Own();
        if (SceneObject* s = p.Get(); s && o)
            if (auto* a = s->GetComponent<MapObjects::Player>()) a->Load(o->Avatar());
    };
    dialog->OnSubmit = [this, item, cell] { Submit(item, cell); };
    dialog->Open(ShowKind::Scale, std::optional<::Data::Item>(item));
}

void DressUI::Submit(const ::Data::Item& item, Ref<SceneObject> cell) {
    auto owner = BaseUI::Own();
    if (!owner) return;
    // A count of 0 leads through the gem question to Purchase, which then does the commit itself;
    // from 1 upward the item is owned and is committed here.
    if (owner->GetItemCount(item.Code) <= 0) {
        gemUseCall(item.Gem, [this, item, cell] { Purchase(item, cell); });
        return;
    }
    owner->CommitAvatar();
    if (auto* d = AvatarQuestion(*this)) d->Close();
}

void DressUI::Purchase(const ::Data::Item& item, Ref<SceneObject> cell) {
    auto owner = BaseUI::Own();
    if (!owner) return;
    auto* dialog = AvatarQuestion(*this);
    // The commit comes first, so when it throws, none of the following steps run and the dialog is
    // not closed here. The three shortage exceptions each open the store section for what is
    // missing.
    try {
        const auto cost = owner->CommitAvatar();
        if (cost) {
            owner->BadgeUpdate("get_avatar", 1);
            if (dialog) createCostUI(*cost, dialog->Object().GetTransform().Position());
        }
        if (auto& upload = ScreenServices::Get().UploadAvatar) upload();
        // Sets the cell up again so that it reflects the new state of the item. The cell may have
        // been removed by a rebuild in the meantime, hence the check.
        if (SceneObject* c = cell.Get())
            if (auto* ic = c->GetComponent<Cells::Item>()) ic->SetAvatar(item);
        if (dialog) dialog->Close();
        if (IsTutorial27()) {
            if (SceneObject* h = hint_.Get()) h->SetActive(false);
            if (BaseDialog* page = GetDialog("TutorialDialog47")) {
                // The tutorial code is advanced before the scene change, so the next scene already
                // finds Tutorial28 in the record.
                page->OnClose += [] {
                    if (auto o = BaseUI::Own())
                        o->SetTutorialCode(::Data::TutorialCode::Tutorial28);
                    BaseUI::OpenScene(SceneName::Home);
                };
                page->Open(ShowKind::Scale);
            }
        }
    } catch (const NotGemException&) {
        OpenStore(::Data::StoreCategory::Gem);
    } catch (const NotCoinException&) {
        OpenStore(::Data::StoreCategory::Coin);
    } catch (const NotTicketException&) {
        OpenStore(::Data::StoreCategory::Ticket);
    } catch (...) {
        // Other failures end at the screen's error display.
        ShowError(std::current_exception(), nullptr, nullptr);
    }
}

}  // namespace Tarvel::UI
