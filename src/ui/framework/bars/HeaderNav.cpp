/*
 * Copies the own player record into the header's labels and bars and keeps them current. OnStart
 * fills everything once, then subscribes to the record, and each change topic reruns just the
 * refresh methods it affects. The silo, warehouse and love areas start hidden; the Show methods
 * bring them up, and HideArea starts the countdown whose callback, attached in OnStart, hides
 * them. The refresh methods look up the record and their objects on each call and return early
 * when one they need is missing.
 */
#include "ui/framework/bars/HeaderNav.h"

#include <optional>

#include "core/DataManager.h"
#include "foundation/EngineEx.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/widgets/Button.h"
#include "ui/effects/Easing.h"
#include "ui/effects/ItemParticles.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI {

using platform::Format;
using platform::engine::SceneObject;
using Target = ::Data::User::Target;

namespace {

// Names of the header's children that share the countdown; OnStart prepares them and HideArea
// walks the same list.
constexpr const char* kAreas[] = {"Silo", "WareHouse", "Love"};

}  // namespace

ItemParticleManager* HeaderNav::ParticleManager() const {
    return Object().GetComponentInChildren<ItemParticleManager>(true);
}

// For example, 30 points with the next threshold at 120 read "30/120".
std::string HeaderNav::EventPointText(std::int64_t point, std::optional<std::int64_t> next) {
    if (!next) return "-";
    return Format("{0}/{1}", point, *next);
}

void HeaderNav::RefreshLevel() {
    auto owner = BaseUI::Own();
    if (!owner) return;
    SceneObject& o = Object();
    SetBar(o, "Lv/Exp Bar", owner->ExpBar());
    SetText(o, "Lv/LvText/Value", Format("{0}", owner->Lv().Lv));
    SetText(o, "Lv/Exp", Format("{0}/{1}", owner->NowExp(), owner->NextExp()));
}

// One method serves both stores: true fills the silo area, false the warehouse area. It also works
// while the area is hidden, so the figures are current when it is shown.
void HeaderNav::RefreshStorage(bool silo) {
    auto owner = BaseUI::Own();
    SceneObject* area = Find(Object(), silo ? "Silo" : "WareHouse");
    if (!owner || !area) return;
    SetBar(*area, "Progress Bar", silo ? owner->SiloProgress() : owner->WarehouseProgress());
    SetText(*area, "Label",
            silo ? Format("{0}/{1}", owner->SiloCount(), owner->MaxSilo())
                 : Format("{0}/{1}", owner->WarehouseCount(), owner->MaxWarehouse()));
}

void HeaderNav::RefreshEvent() {
    SceneObject* ep = Find(Object(), "EP");
    if (!ep) return;
    auto owner = BaseUI::Own();
    std::optional<::Data::UserEvent> event;
    if (owner) event = owner->Event();
    bool running = false;
    std::optional<std::int64_t> next;
    // Having an event entry is not enough: the EP block shows only while the event's data can be
    // found and says it is active.
    if (event) {
        if (auto data = event->Data()) running = data->IsActive();
        next = event->NextPoint();
    }
    ep->SetActive(running);
    SetText(*ep, "Exp", EventPointText(event ? event->Point : 0, next));
    // 30 points of 120 fill a quarter of the bar. A missing threshold or one of 0 gives a full
    // bar, which also avoids dividing by zero. The casts keep the division from being done in
    // whole numbers.
    SetBar(
        *ep, "Exp Bar",
        next && *next != 0 ? static_cast<float>(event->Point) / static_cast<float>(*next) : 1.0f);
}

void HeaderNav::RefreshBalances() {
    auto owner = BaseUI::Own();
    if (!owner) return;
    SetText(Object(), "Box/Coin/Label", Format("{0}", owner->Coin().Value()));
    SetText(Object(), "Box/Gem/Label", Format("{0}", owner->Gem().Value()));
}

void HeaderNav::RefreshTickets() {
    auto owner = BaseUI::Own();
    SceneObject* area = Find(Object(), "Box/TicketArea");
    if (!owner || !area) return;
    SetFirstText(*area, "ticket_a", Format("{0}", owner->TicketA().Value()));
    SetFirstText(*area, "ticket_b", Format("{0}", owner->TicketB().Value()));
    SetFirstText(*area, "ticket_c", Format("{0}", owner->TicketC().Value()));
    SetFirstText(*area, "ticket_d", Format("{0}", owner->TicketD().Value()));
}

void HeaderNav::OnStart() {
    auto owner = BaseUI::Own();
    // Each area hides itself when its countdown runs out.
    for (const char* name : kAreas)
        if (SceneObject* area = Find(Object(), name)) {
            // The countdown's callback holds a reference it can test instead of a bare pointer, so
            // an area that is gone by then is left alone.
            platform::engine::Ref<SceneObject> ref = area;
            auto* countdown = area->GetComponent<ExtensionCallBack>();
            // The layout need not carry the component; one is added where it is missing, so
            // HideArea finds it later.
            if (!countdown) countdown = area->AddComponent<ExtensionCallBack>();
            countdown->callback = [ref] {
                if (SceneObject* a = ref.Get()) a->SetActive(false);
            };
            area->SetActive(false);
        }
    RefreshLevel();
    RefreshStorage(true);
    RefreshStorage(false);
    RefreshEvent();
    RefreshBalances();
    RefreshTickets();
    if (!ticketAreaAsked_) Show(Object(), "Box/TicketArea", false);

    // False without an own record too. It is read once at the start, and the change callback below
    // doesn't touch the buttons.
    const bool complete = owner && owner->TutorialCode() == ::Data::TutorialCode::Complete;
    SetInteractable(Object(), "Box/Coin/Button", complete);
    SetInteractable(Object(), "Box/Ticket/Button", complete);
    auto bindStore = [this](const char* path, ::Data::StoreCategory category) {
        // The screen is looked up at the press rather than kept, so the store opens on whichever
        // screen is current then.
        OnClick(Object(), path, [category] {
            if (BaseUI* ui = BaseUI::Current()) ui->OpenStore(category);
        });
    };
    bindStore("Box/Coin/Button", ::Data::StoreCategory::Coin);
    bindStore("Box/Ticket/Button", ::Data::StoreCategory::Ticket);

    // Without a record or its change stream the header keeps the values filled in above.
    if (!owner || !owner->ObserveProperty()) return;
    platform::engine::AddTo(owner->ObserveProperty()->Subscribe([this](Target t) {
        switch (t) {
            case Target::NextLv:
            case Target::Exp:
            case Target::Lv:
                RefreshLevel();
                break;
            case Target::MaxSilo:
                BaseUI::PlaySE("se_sairo_up");
                RefreshStorage(true);
                break;
            case Target::MaxWarehouse:
                BaseUI::PlaySE("se_sairo_up");
                RefreshStorage(false);
                break;
            // The topic doesn't say which item changed or where it is stored, so both stores are
            // refreshed. Unlike a raised limit, this plays no sound.
            case Target::Item:
                RefreshStorage(true);
                RefreshStorage(false);
                break;
            case Target::Event:
                RefreshEvent();
                break;
            case Target::Coin:
            case Target::Gem:
                RefreshBalances();
                break;
            case Target::Ticket:
                RefreshTickets();
                break;
            default:
                break;
        }
    }),
                            *this);
}

void HeaderNav::ShowSiloArea() {
    Show(Object(), "Silo", true);
}

void HeaderNav::ShowWareHouseArea() {
    Show(Object(), "WareHouse", true);
}

void HeaderNav::ShowLoveArea(const std::string& heroCode) {
    SceneObject* love = Find(Object(), "Love");
    auto owner = BaseUI::Own();
    if (!love || !owner || !owner->Characters()) return;
    ::Data::UserHero hero;
    // The entry is copied into hero; a code the record doesn't hold returns before anything in the
    // area has changed.
    if (!owner->Characters()->TryGetValue(heroCode, hero)) return;
    SetFirstSprite(*love, "Icon", Format("img_albam_{0}", heroCode), false);

    // The affection figures come from the character's table; one that cannot
    // be read leaves them as they were.
    try {
        SetBar(*love, "Progress Bar", hero.ExpBar());
        SetText(*love, "Label", hero.Exp());
    } catch (const std::exception& e) {
        platform::engine::Log::Warning(std::string("affection of ") + heroCode + ": " + e.what());
    }
    // Outside the try block, so the level is written and the area shown even when the affection
    // figures can't be read.
    SetText(*love, "level/Level", Format("{0}", hero.Lv));
    love->SetActive(true);
}

// Hides nothing itself: it gives each visible area's countdown one second, and the callback from
// OnStart does the hiding.
void HeaderNav::HideArea() {
    for (const char* name : kAreas) {
        SceneObject* area = Find(Object(), name);
        // A hidden area starts no countdown: nothing is shown to hide.
        if (!area || !area->ActiveInHierarchy()) continue;
        if (auto* countdown = area->GetComponent<ExtensionCallBack>()) countdown->extension(1);
    }
}

void HeaderNav::ShowTicketArea() {
    SceneObject* area = Find(Object(), "Box/TicketArea");
    if (!area) return;
    // Set even if the header hasn't started yet; OnStart would otherwise hide the area that was
    // just asked for.
    ticketAreaAsked_ = true;
    area->SetActive(true);
    EngineEx::TweenTransaction(area, Define::TweenTransactionType::TweenPositionLeftIn);
}

void HeaderNav::HideTicketArea() {
    SceneObject* area = Find(Object(), "Box/TicketArea");
    if (!area) return;
    // Clearing the flag lets OnStart hide the area when this call comes before the start.
    ticketAreaAsked_ = false;
    EngineEx::TweenTransaction(area, Define::TweenTransactionType::TweenPositionRightOut);
}

void RegisterHeaderNav() {
    platform::engine::ComponentRegistry::Register<HeaderNav>("HeaderNav");
}

}  // namespace Tarvel::UI
