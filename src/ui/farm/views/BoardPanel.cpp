// The wish board and the mission board of the farm screen: the shared frame
// (views, opening and closing, the back overlay, the per-frame refreshes and
// the delivery action) and each board's content and actions.
#include "ui/farm/views/BoardPanel.h"

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "core/assets/AssetManager.h"
#include "data/DataExRecords.h"
#include "foundation/CoreEx.h"
#include "foundation/EngineEx.h"
#include "foundation/Exceptions.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/cells/BoardCells.h"
#include "ui/framework/cells/ItemCell.h"

namespace Tarvel::UI::Farm {

using ::Data::MissionCategory;
using ::Data::TutorialCode;
using platform::engine::Log;
using platform::engine::Ref;
using platform::engine::SceneObject;
using platform::widgets::TweenScale;

namespace {
constexpr const char* kDeparture =
    "本当に気球を出発させてもいいですか？\n\n気球は数時間後にまた来ます。";

// Gives the current time on the same scale as a slot's FixTime, so the two can be compared
// directly with no conversion.
std::int64_t Now() {
    return CoreEx::UnixTime(Tarvel::DateTime::UtcNow());
}

// Any category other than Solo comes out as "Multi".
std::string CategoryName(MissionCategory c) {
    return c == MissionCategory::Solo ? "Solo" : "Multi";
}

// Builds the name that ties an overlay to its category. BoardOverlayOpen gives it to the instance
// and BoardOverlayDelete finds the instance by it, so both have to go through this function.
std::string OverlayName(MissionCategory c) {
    return std::string("MapUI_") + FarmScreen::kOverlayName + "_" + CategoryName(c);
}

// The cells of a grid that are not being destroyed, in child order.
std::vector<SceneObject*> LiveChildren(SceneObject* grid) {
    // Refreshing pairs the i-th cell with the i-th slot, and a destroyed cell still listed as a
    // child would shift every cell after it. A null grid gives an empty list.
    std::vector<SceneObject*> out;
    if (!grid) return out;
    for (SceneObject* c : grid->Children())
        if (!c->IsDestroyed()) out.push_back(c);
    return out;
}

// Leaves the grid hidden on purpose: the caller fills it and then calls RevealNextFrame, without
// which the new cells would stay invisible.
void ClearCells(SceneObject* grid) {
    if (!grid) return;
    grid->SetActive(false);
    if (auto* g = grid->GetComponent<platform::widgets::Grid>()) {
        g->SetEnabled(true);
        g->SetRepositionNow(true);
    }
    EngineEx::RemoveAllChild(grid->GetTransform());
}

// The callback holds a Ref instead of a raw pointer because the grid may be gone by the next
// frame, in which case nothing happens.
void RevealNextFrame(SceneObject* grid) {
    Ref<SceneObject> ref = grid;
    platform::rx::NextFrame().Subscribe([ref](platform::rx::Unit) {
        if (SceneObject* g = ref.Get()) g->SetActive(true);
    });
}

// Slot countdowns of both boards are formatted here, which keeps the text the same whether a
// build, a tap or a refresh writes it.
std::string TimerText(std::int64_t fixTime) {
    return CoreEx::Format(CoreEx::Timer(fixTime), 0);
}

// The slots of a placed board (an empty list when it has none).
std::vector<::Data::UserCrafting> Slots(const std::optional<::Data::UserItem>& board) {
    // Returns a copy, so changing the result does not change the board. Code that adds slots has
    // to write to Craftings and then call this again.
    if (!board || !board->Craftings) return {};
    return std::vector<::Data::UserCrafting>(board->Craftings->begin(), board->Craftings->end());
}
}  // namespace

// ---- shared frame --------------------------------------------------------------------

void BoardPanel::Init() {
    // Both keys are entered even when a view is not found. IsOpen relies on this, as it throws for
    // a missing key but treats an empty reference as a closed board.
    boardView[MissionCategory::Solo] = Find(ui_.Object(), "SoloBoard");
    boardView[MissionCategory::Multi] = Find(ui_.Object(), "MultiBoard");
    for (auto& [category, ref] : boardView) {
        SceneObject* view = ref.Get();
        if (!view) continue;
        view->SetActive(false);
        // Cells that come with the layout are dropped, so the grid holds only what createQuest or
        // createMission puts there.
        if (SceneObject* grid = Find(*view, "Grid")) EngineEx::RemoveAllChild(grid->GetTransform());
    }
    // Subscribes a refresh method to every frame and hands the subscription to ui_.keep. The
    // callback captures this panel, so it must not outlive it.
    auto watch = [this](MissionCategory c, void (BoardPanel::*refresh)()) {
        ui_.keep(platform::rx::EveryUpdate().Subscribe([this, c, refresh](std::int64_t) {
            SceneObject* view = boardView[c].Get();
            // A hidden board costs only this check per frame, and a board without cells is left
            // alone too.
            if (!view || !view->ActiveSelf()) return;
            if (LiveChildren(Find(*view, "Grid")).empty()) return;
            // A failure is logged and goes no further than this frame's call, so the next frame
            // tries again.
            try {
                (this->*refresh)();
            } catch (...) {
                Log::Error("board refresh failed");
            }
        }));
    };
    watch(MissionCategory::Solo, &BoardPanel::refreshQuestBoard);
    watch(MissionCategory::Multi, &BoardPanel::refreshMissionBoard);
}

void BoardPanel::OpenBoard(Vector3 pos, std::int32_t index, MissionCategory category,
                           DeliveryAction callback) {
    // When isShopUse refuses, nothing changes: the earlier callback and the earlier board content
    // both stay.
    if (!ui_.isShopUse(pos, index)) return;
    // One callback serves both boards, so opening either replaces it. handIn calls it with the
    // slot key, askDeparture with 0.
    OnMissionSuccess = std::move(callback);
    if (category == MissionCategory::Multi)
        createMission(index);
    else
        createQuest(index);
    // The content is built before the view is shown, so the opening animation never starts on the
    // previous board's texts.
    if (SceneObject* view = boardView[category].Get()) EngineEx::Show<TweenScale>(view, {0, 0, 0});
    BoardOverlayOpen(category);
}

void BoardPanel::CloseBoard(MissionCategory category) {
    // Only the view is hidden here. The overlays are separate objects that BoardOverlayDelete
    // removes, and the Close buttons and handIn call that themselves.
    if (SceneObject* view = boardView[category].Get()) EngineEx::Hide<TweenScale>(view);
}

bool BoardPanel::IsOpen() const {
    auto active = [this](::Data::MissionCategory c) {
        const auto it = boardView.find(c);
        if (it == boardView.end()) throw std::out_of_range("board view");
        SceneObject* v = it->second.Get();
        return v && v->ActiveSelf();
    };
    // Both boards are evaluated before the results are combined. Written as one short-circuit
    // expression, an open wish board would mask a missing entry for the mission board.
    const bool solo = active(::Data::MissionCategory::Solo);
    const bool multi = active(::Data::MissionCategory::Multi);
    return solo || multi;
}

// Puts an overlay under both board views, whichever category is opened. The category only decides
// the name, so a view can hold one overlay for Solo and another for Multi at the same time.
void BoardPanel::BoardOverlayOpen(MissionCategory category) {
    BaseUI* screen = BaseUI::Current();
    if (!screen) return;
    const std::string name = OverlayName(category);
    for (const char* board : {"SoloBoard", "MultiBoard"}) {
        SceneObject* view = Find(screen->Object(), board);
        if (!view) continue;
        // Opening again must not stack a second overlay of the same name. One already marked as
        // destroyed does not count, so a board closed and reopened at once still gets a fresh
        // overlay.
        bool has = false;
        for (SceneObject* c : view->Children())
            if (c->Name() == name && !c->IsDestroyed()) has = true;
        if (has) continue;
        SceneObject* overlay = BaseUI::InstantiateLayout(
            std::string("Prefabs/Components/") + BaseDialog::kOverlayName, view);
        if (!overlay) continue;
        overlay->SetName(name);
        // First among the siblings and one depth below the board's own panel, the overlay sits
        // behind the content: a board at depth 10 gives 9, and a board without a panel gives -1.
        overlay->SetAsFirstSibling();
        auto* panel = overlay->GetComponent<platform::widgets::Panel>();
        auto* own = view->GetComponent<platform::widgets::Panel>();
        if (panel) {
            panel->SetDepth((own ? own->Depth() : 0) - 1);
            panel->SetUseSortingOrder(true);
        }
    }
}

void BoardPanel::BoardOverlayDelete(MissionCategory category) {
    // Mirrors BoardOverlayOpen by searching both views, since one opening places an overlay in
    // each. Overlays of the other category keep their place because their name differs.
    const std::string name = OverlayName(category);
    for (const char* board : {"SoloBoard", "MultiBoard"}) {
        SceneObject* view = Find(ui_.Object(), board);
        if (!view) continue;
        for (SceneObject* c : view->Children())
            if (c->Name() == name) platform::engine::Engine::Destroy(c);
    }
}

void BoardPanel::OnBoardReward() {
    auto owner = BaseUI::Own();
    SceneObject* view = boardView[MissionCategory::Solo].Get();
    if (!view) return;
    // The hand-in button works only once the tutorial is complete. With no owner it is disabled.
    SetInteractable(*view, "Detail/Positive",
                    owner && owner->TutorialCode() == TutorialCode::Complete);
}

// ---- wish board ------------------------------------------------------------------------

void BoardPanel::createQuest(std::int32_t index) {
    auto owner = BaseUI::Own();
    if (owner && owner->TutorialCode() == TutorialCode::Tutorial17)
        ui_.ShowTapHint({-400, 80, 0}, {0, -100, 0});
    // Stored before anything else because the click handlers and the per-frame refresh look the
    // board up through this index instead of keeping their own copy.
    boardSelected.index = index;
    SceneObject* view = boardView[MissionCategory::Solo].Get();
    if (!view) return;
    Ref<SceneObject> viewRef = view;
    OnClick(*view, "Close", ui_.Guard([this, viewRef] {
        if (SceneObject* v = viewRef.Get()) EngineEx::Hide<TweenScale>(v);
        BoardOverlayDelete(MissionCategory::Solo);
    }));
    SceneObject* grid = Find(*view, "Grid");
    ClearCells(grid);
    for (int i = 0; i < 6; ++i) Show(*view, platform::Format("Detail/offer{0}", i), false);
    Show(*view, "Detail", false);
    Show(*view, "Limit", false);
    auto board = ui_.OwnEntry(index);
    // State 1 disables the hand-in button. An index without an entry leaves it enabled.
    SetInteractable(*view, "Detail/Positive", !board || board->State != 1);
    auto slots = Slots(board);
    // Quests are generated only for a placed board with no slots at all; a partly filled board is
    // not topped up.
    if (slots.empty() && owner && board) {
        try {
            // Stays 0 when the level table is absent or has no row for the owner's level, and then
            // no quest is made. A row for level 7 with MissionCount 3 asks NewQuest for three.
            std::int32_t count = 0;
            if (const auto levels = MasterData::LoadLevel())
                for (const auto& level : *levels)
                    if (level.Lv == owner->Lv().Lv) {
                        count = level.MissionCount;
                        break;
                    }
            if (count > 0) {
                // An existing empty list is reused, and a new one is made only when the board has
                // none.
                auto list = board->Craftings
                                ? board->Craftings
                                : std::make_shared<std::vector<::Data::UserCrafting>>();
                for (auto& slot : owner->NewQuest(list, count)) list->push_back(slot);
                board->Craftings = list;
                // The entry is held in a local variable, so Set is what stores a newly made list
                // with the owner. The slots are read again afterwards because the earlier copy is
                // still empty.
                owner->Mapping()->Set(index, *board);
                slots = Slots(board);
            }
        } catch (...) {
            // Whatever went wrong is reported as bad data for the Solo mission file. The build
            // then carries on with the slots that are stored, so the board still opens.
            Log::Error("wish board top-up failed");
            ui_.ShowError(std::make_exception_ptr(BadDataException(
                              AssetManager::Sign(platform::Format("Mission/{0}.bytes", "Solo")))),
                          nullptr, nullptr);
            slots = Slots(ui_.OwnEntry(index));
        }
    }
    // Taken once, so all cells of this build are judged against the same moment.
    const std::int64_t now = Now();
    for (std::size_t i = 0; i < slots.size() && grid; ++i) {
        SceneObject* cell = BaseUI::InstantiateLayout("Components/missionSolo", grid);
        auto* mission = cell ? cell->GetComponent<Cells::Mission>() : nullptr;
        if (!mission) continue;
        const auto key = static_cast<std::int32_t>(i);
        // A slot waits while its FixTime lies ahead. With FixTime 1000 it shows the timer at 999
        // and the quest at 1000, the same limit refreshQuestBoard uses.
        if (now < slots[i].FixTime) {
            mission->SetTimer();
            showTimer(cell, key);
        } else {
            mission->SetQuest(slots[i]);
            // Only the click binding matters here. The returned action is dropped, so building the
            // board opens no detail.
            showDetail(cell, slots[i].Quest(), key);
        }
    }
    RevealNextFrame(grid);
}

namespace {
// Marks the tapped cell as the selected one of its grid.
void Select(SceneObject* cell) {
    if (!cell) return;
    // The mark is cleared on every mission cell under the same parent first, so at most one cell
    // carries it afterwards.
    if (SceneObject* parent = cell->Parent())
        for (auto* m : parent->GetComponentsInChildren<Cells::Mission>(true))
            Show(m->Object(), "Sprite", false);
    Show(*cell, "Sprite", true);
}
}  // namespace

// Binds the detail view to a tap on the cell and also returns the same action, so that a caller
// can open the detail at once. The quest is captured by value because the slot list it came from
// is a temporary copy.
std::function<void()> BoardPanel::showDetail(SceneObject* cell, const ::Data::Quest& quest,
                                             std::int32_t key) {
    Ref<SceneObject> cellRef = cell;
    Ref<FarmScreen> self = &ui_;
    auto action = [this, self, cellRef, quest, key] {
        FarmScreen* ui = self.Get();
        SceneObject* c = cellRef.Get();
        if (!ui || !c) return;
        ui->guarded([this, c, &quest, key] { questDetail(c, quest, key); });
    };
    if (cell) OnClick(*cell, "", action);
    return action;
}

void BoardPanel::questDetail(SceneObject* cell, const ::Data::Quest& quest, std::int32_t key) {
    auto owner = BaseUI::Own();
    SceneObject* view = boardView[MissionCategory::Solo].Get();
    if (!owner || !view) return;
    if (owner->TutorialCode() == TutorialCode::Tutorial17)
        ui_.ShowTapHint({350, -230, 0}, {0, -100, 0});
    Select(cell);
    // Without a selected key, refreshQuestBoard stops writing the countdown of the slot that was
    // shown before.
    boardSelected.key.reset();
    Show(*view, "Detail", true);
    Show(*view, "Limit", false);
    SetSprite(*view, "Detail/Hero", platform::Format("img_wish_{0}", quest.Client), false);
    SetText(*view, "Detail/Title", quest.Title);
    SetText(*view, "Detail/Coin", platform::Format("{0}", quest.Coin));
    SetText(*view, "Detail/Exp", platform::Format("{0}", quest.Exp));
    SetText(*view, "Detail/Ticket", platform::Format("{0}", quest.Ticket()));
    // The displayed love includes the owner's bonus for this client: a quest with 20 and a bonus
    // of 1.5 shows 30, without decimals.
    const float bonus = owner->LoveBonus(quest.Client);
    SetText(*view, "Detail/Love",
            platform::Format("{0:N0}", bonus * static_cast<float>(quest.Love)));
    if (SceneObject* love = Find(*view, "Detail/Love"))
        if (auto* label = love->GetComponent<platform::widgets::Label>()) {
            using Effect = platform::widgets::Label::Effect;
            // Both branches set effect and colour because the same label is reused for each quest;
            // otherwise the green of a boosted quest would remain on the next one. A bonus of
            // exactly 1 counts as none.
            if (bonus > 1.0f) {
                label->SetEffect(Effect::Outline, platform::engine::Color::White(), 3);
                label->SetColor(
                    platform::engine::Color{0x1e / 255.0f, 0xc8 / 255.0f, 0x50 / 255.0f, 1});
            } else {
                label->SetEffect(Effect::None);
                label->SetColor(platform::engine::Color::White());
            }
        }
    // Hides all six offers first, so a quest with two lines does not leave four from the previous
    // quest on screen.
    for (int i = 0; i < 6; ++i) Show(*view, platform::Format("Detail/offer{0}", i), false);
    // Filled now and read by handIn when the button is pressed, hence the shared pointer. The
    // shortages are those at the moment the detail was opened, not at the press.
    auto ngItem = std::make_shared<std::vector<NotItem>>();
    if (quest.Offer)
        for (std::size_t n = 0; n < quest.Offer->size() && n < 6; ++n) {
            const auto& line = (*quest.Offer)[n];
            if (line.Code.empty()) continue;
            SceneObject* offer = Find(*view, platform::Format("Detail/offer{0}", n));
            // Owning 3 of 5 records a shortage of 2. This comes before the check for the offer
            // object, so a line that cannot be displayed still blocks the hand-in.
            const std::int64_t owned = owner->GetItemCount(line.Code);
            if (owned < line.Count)
                ngItem->push_back(
                    NotItem{line.Code, static_cast<std::int32_t>(line.Count - owned)});
            if (!offer) continue;
            SetFirstText(*offer, "", Cells::Item::OwnedOfNeeded(owned, line.Count));
            Show(*offer, "Hint", false);
            // The offer becomes visible only when the item has a data row; its shortage, if it has
            // one, is recorded either way.
            if (const auto row = DataManager::GetItem(line.Code)) {
                SetText(*offer, "Hint/Name", row->Name);
                SetText(*offer, "Hint/Description", row->Description);
                SetText(*offer, "Hint/Limit", CoreEx::Format(DataEx::TimeLimit(*row), 0));
                SetFirstSprite(*offer, "", line.Code);
                offer->SetActive(true);
            }
        }
    Ref<SceneObject> cellRef = cell;
    OnClick(*view, "Detail/Negative",
            ui_.Guard([this, cellRef, key] { cancelQuest(cellRef.Get(), key); }));
    OnClick(*view, "Detail/Positive", ui_.Guard([this, cellRef, quest, key, ngItem] {
        handIn(cellRef.Get(), quest, key, ngItem);
    }));
}

void BoardPanel::handIn(SceneObject* cell, const ::Data::Quest& quest, std::int32_t key,
                        const std::shared_ptr<std::vector<NotItem>>& ngItem) {
    // With anything missing, nothing is handed in. The retry reopens the detail, which counts the
    // items afresh and binds the button to a new list, and the player then has to press it again.
    if (!ngItem->empty()) {
        Ref<SceneObject> cellRef = cell;
        auto retry = ui_.Guard([this, cellRef, quest, key] {
            SceneObject* c = cellRef.Get();
            if (!c) return;
            // The waiting look makes the next refresh rebuild the cell.
            Show(*c, "Coin", false);
            showDetail(c, quest, key)();
        });
        ui_.ShowError(std::make_exception_ptr(NotItemException(ngItem)), retry, nullptr);
        return;
    }
    // Runs before the board is hidden, so an exception from the action skips the rest and the
    // board stays open with its overlay.
    if (OnMissionSuccess) OnMissionSuccess(key);
    if (SceneObject* view = boardView[MissionCategory::Solo].Get())
        EngineEx::Hide<TweenScale>(view);
    BoardOverlayDelete(MissionCategory::Solo);
    auto owner = BaseUI::Own();
    // Moves the tutorial on only from this exact step, so later hand-ins leave it untouched.
    if (owner && owner->TutorialCode() == TutorialCode::Tutorial17) {
        ui_.HideHints();
        owner->SetTutorialCode(TutorialCode::Tutorial18);
    }
}

void BoardPanel::cancelQuest(SceneObject* cell, std::int32_t key) {
    auto owner = BaseUI::Own();
    SceneObject* view = boardView[MissionCategory::Solo].Get();
    // Cancelling is refused until the tutorial is complete, which keeps the quest that the
    // tutorial needs.
    if (!owner || !view || owner->TutorialCode() != TutorialCode::Complete) return;
    owner->CancelQuest(boardSelected.index, key);
    if (cell)
        if (auto* m = cell->GetComponent<Cells::Mission>()) m->SetTimer();
    // Read after CancelQuest so that the countdown shows the slot's new FixTime.
    const auto slots = Slots(ui_.OwnEntry(boardSelected.index));
    // The cast also covers a negative key: it becomes a huge number and fails the range check.
    if (static_cast<std::size_t>(key) < slots.size())
        SetText(*view, "Limit/Timer", TimerText(slots[static_cast<std::size_t>(key)].FixTime));
    // From here on refreshQuestBoard updates the countdown of this slot each frame.
    boardSelected.key = key;
    Show(*view, "Detail", false);
    Show(*view, "Limit", true);
    SetText(*view, "Limit/Submit/Value/Label", "1");
    OnClick(*view, "Limit/Submit", ui_.Guard([this, key] { renewQuest(key); }));
    // The cell was bound to the cancelled quest's detail, so it is now bound to the waiting view
    // instead.
    showTimer(cell, key);
}

void BoardPanel::showTimer(SceneObject* cell, std::int32_t key) {
    if (!cell) return;
    Ref<SceneObject> cellRef = cell;
    // The slot is looked up when the cell is tapped, not when it is bound, so the countdown
    // follows any change to FixTime in between.
    OnClick(*cell, "", ui_.Guard([this, cellRef, key] {
        SceneObject* view = boardView[MissionCategory::Solo].Get();
        if (!view) return;
        Select(cellRef.Get());
        Show(*view, "Detail", false);
        const auto slots = Slots(ui_.OwnEntry(boardSelected.index));
        if (static_cast<std::size_t>(key) < slots.size())
            SetText(*view, "Limit/Timer", TimerText(slots[static_cast<std::size_t>(key)].FixTime));
        SetText(*view, "Limit/Submit/Value/Label", "1");
        Show(*view, "Limit", true);
        OnClick(*view, "Limit/Submit", ui_.Guard([this, key] { renewQuest(key); }));
        boardSelected.key = key;
    }));
}

void BoardPanel::renewQuest(std::int32_t key) {
    // Copied now because the gem step may finish after another board has been selected, and the
    // renewal must still reach the board it was asked for.
    const std::int32_t index = boardSelected.index;
    ui_.gemUseCall(1, ui_.Guard([index, key] {
        if (auto owner = BaseUI::Own()) owner->ExecuteRenewQuest(index, key);
    }));
}

void BoardPanel::refreshQuestBoard() {
    SceneObject* view = boardView[MissionCategory::Solo].Get();
    if (!view) return;
    const auto slots = Slots(ui_.OwnEntry(boardSelected.index));
    // Cell i stands for slot i, and the loop below stops at the shorter of the two lists.
    const auto cells = LiveChildren(Find(*view, "Grid"));
    const std::int64_t now = Now();
    for (std::size_t i = 0; i < slots.size() && i < cells.size(); ++i) {
        auto* mission = cells[i]->GetComponent<Cells::Mission>();
        // Cells that already show a quest are skipped; otherwise they would be rebuilt on every
        // frame.
        if (!mission || !mission->IsTimer()) continue;
        // The wait must be over and the slot's State must be 0. Until both hold, the cell keeps
        // its timer look.
        if (now < slots[i].FixTime || slots[i].State != 0) continue;
        mission->SetQuest(slots[i]);
        // The trailing call opens the detail right away. If several slots become ready in one
        // frame, the last one stays selected.
        showDetail(cells[i], slots[i].Quest(), static_cast<std::int32_t>(i))();
    }
    // Checked after the loop because opening a detail there clears the key, and the countdown must
    // then no longer be written.
    if (boardSelected.key) {
        const auto k = static_cast<std::size_t>(*boardSelected.key);
        if (k < slots.size() && now < slots[k].FixTime)
            SetText(*view, "Limit/Timer", TimerText(slots[k].FixTime));
    }
}

// ---- mission board -----------------------------------------------------------------------

void BoardPanel::createMission(std::int32_t index) {
    boardSelected.index = index;
    SceneObject* view = boardView[MissionCategory::Multi].Get();
    if (!view) return;
    const auto board = ui_.OwnEntry(index);
    const auto slots = Slots(board);
    Ref<SceneObject> viewRef = view;
    OnClick(*view, "Close", ui_.Guard([this, viewRef] {
        if (SceneObject* v = viewRef.Get()) EngineEx::Hide<TweenScale>(v);
        BoardOverlayDelete(MissionCategory::Multi);
    }));
    SceneObject* grid = Find(*view, "Grid");
    ClearCells(grid);
    // The mission board uses only the first slot. With no slots an empty quest stands in, so the
    // texts are still reset instead of keeping those of the previous board.
    const ::Data::Quest mission = slots.empty() ? ::Data::Quest{} : slots.front().Quest();
    if (!slots.empty()) SetText(*view, "Detail/Title", TimerText(slots.front().FixTime));
    SetText(*view, "Detail/AllExp", platform::Format("{0}", mission.Exp));
    // A present count below 1 is shown as blank text, not as 0.
    SetText(*view, "Detail/AllTicket",
            mission.Present.Count >= 1 ? platform::Format("{0}", mission.Present.Count)
                                       : std::string());
    // These belong to a single delivery line, so they stay hidden until offerDetail fills and
    // shows them.
    for (const char* path :
         {"Detail/Coin", "Detail/Exp", "Detail/Icon/Sprite", "Detail/itemcount", "Detail/Delivery"})
        Show(*view, path, false);
    OnClick(*view, "Detail/Submit", ui_.Guard([this] { askDeparture(); }));
    // Both counters start over with each build, and deliverOffer later raises the first without
    // recounting the board.
    complateCount_ = 0;
    deliveryCount_ = 0;
    const std::int64_t mask = board ? board->OperationCount : 0;
    if (mission.Offer)
        for (std::size_t i = 0; i < mission.Offer->size(); ++i) {
            const auto line = (*mission.Offer)[i];
            // An empty line is not counted, but i still advances, so the later lines keep their
            // own bit and their own number for ExecuteOffer.
            if (line.Code.empty()) continue;
            try {
                // Counted before the cell is made, so the total includes a line whose cell could
                // not be created.
                ++deliveryCount_;
                SceneObject* cell = BaseUI::InstantiateLayout("Components/missionMulti", grid);
                // The limit of 63 keeps the shift within the value bits of the signed 64-bit mask;
                // lines beyond it show as open.
                const bool fulfilled = i < 63 && ((mask >> i) & 1) != 0;
                if (fulfilled) ++complateCount_;
                auto* m = cell ? cell->GetComponent<Cells::Mission>() : nullptr;
                if (!m) continue;
                m->SetOffer(line, fulfilled);
                Ref<SceneObject> cellRef = cell;
                const auto n = static_cast<std::int32_t>(i);
                OnClick(*cell, "", ui_.Guard([this, cellRef, n, line] {
                    if (SceneObject* c = cellRef.Get()) offerDetail(c, n, line);
                }));
            } catch (...) {
                Log::Error("mission line skipped");
            }
        }
    // With three lines and mask 5 this reads 2/3.
    SetText(*view, "Detail/complate", platform::Format("{0}/{1}", complateCount_, deliveryCount_));
    RevealNextFrame(grid);
}

void BoardPanel::offerDetail(SceneObject* cell, std::int32_t line, const ::Data::Gift& gift) {
    SceneObject* view = boardView[MissionCategory::Multi].Get();
    auto owner = BaseUI::Own();
    if (!view || !owner) return;
    SetText(*view, "Detail/Coin", platform::Format("{0}", gift.Coin));
    SetText(*view, "Detail/Exp", platform::Format("{0}", gift.Exp));
    SetSprite(*view, "Detail/Icon/Sprite", gift.Code);
    SetText(*view, "Detail/itemcount",
            Cells::Item::OwnedOfNeeded(owner->GetItemCount(gift.Code), gift.Count));
    for (const char* path :
         {"Detail/Icon/Sprite", "Detail/Coin", "Detail/Exp", "Detail/Delivery", "Detail/itemcount"})
        Show(*view, path, true);
    Ref<SceneObject> cellRef = cell;
    // The first attempt passes true, which asks for the last-units check. Only the retry passes
    // false.
    OnClick(*view, "Detail/Delivery", ui_.Guard([this, cellRef, line, gift] {
        deliverOffer(cellRef.Get(), line, gift, true);
    }));
}

void BoardPanel::deliverOffer(SceneObject* cell, std::int32_t line, const ::Data::Gift& gift,
                              bool lastItemException) {
    auto owner = BaseUI::Own();
    if (!owner) return;
    const std::int32_t index = boardSelected.index;
    // On the first attempt both exceptions lead to a dialog that offers a retry. On the retry they
    // are thrown on to its guard, so a second failure offers no further retry.
    try {
        owner->ExecuteOffer(index, line, lastItemException);
    } catch (const NotItemException&) {
        if (!lastItemException) throw;
        ui_.ShowError(std::current_exception(), retryOffer(cell, line, gift), nullptr);
        return;
    } catch (const LastItemException&) {
        if (!lastItemException) throw;
        ui_.ShowError(std::current_exception(), retryOffer(cell, line, gift), nullptr);
        return;
    }
    // Reached only when ExecuteOffer has returned normally, so the cell, the effects and the
    // counter change only for a delivery that went through.
    if (cell)
        if (auto* m = cell->GetComponent<Cells::Mission>()) m->SetOffer(gift, true);
    SceneObject* view = boardView[MissionCategory::Multi].Get();
    // Hidden so that the line just delivered cannot be submitted again from the detail still on
    // screen.
    if (view) Show(*view, "Detail/Delivery", false);
    const Vector3 at = ui_.GetTransform().LocalPosition();
    ui_.createItemParticleManagerLocal(GetAnimation::EXP, "", at);
    ui_.createItemParticleManagerLocal(GetAnimation::COIN, "", at);
    ++complateCount_;
    if (view)
        SetText(*view, "Detail/complate",
                platform::Format("{0}/{1}", complateCount_, deliveryCount_));
}

std::function<void()> BoardPanel::retryOffer(SceneObject* cell, std::int32_t line,
                                             const ::Data::Gift& gift) {
    // The retry runs without the last-units check; what it throws is shown.
    Ref<SceneObject> cellRef = cell;
    // Only builds the action; nothing is delivered until the dialog calls it. The gift is copied
    // because the caller's reference may be gone by then.
    return ui_.Guard(
        [this, cellRef, line, gift] { deliverOffer(cellRef.Get(), line, gift, false); });
}

void BoardPanel::askDeparture() {
    // A missing dialog or one of another type gives null, and the request is then dropped
    // silently.
    auto* confirm = dynamic_cast<ConfirmDialog*>(ui_.GetDialog("ConfirmDialog"));
    if (!confirm) return;
    Ref<ConfirmDialog> confirmRef = confirm;
    // Set before Open so that a quick press already finds it. The 0 is the key of the first slot,
    // the one createMission shows, and an exception from the action leaves the dialog open.
    confirm->OnSubmit = ui_.Guard([this, confirmRef] {
        if (OnMissionSuccess) OnMissionSuccess(0);
        BoardOverlayDelete(MissionCategory::Multi);
        if (auto* c = confirmRef.Get()) c->Close();
    });
    confirm->Open(ShowKind::Scale, ConfirmDialog::Parameter{"確認", kDeparture, false});
}

void BoardPanel::refreshMissionBoard() {
    SceneObject* view = boardView[MissionCategory::Multi].Get();
    if (!view) return;
    // Only the countdown changes with time on this board. Its cells are updated by deliverOffer,
    // so they need no work per frame.
    const auto slots = Slots(ui_.OwnEntry(boardSelected.index));
    if (!slots.empty()) SetText(*view, "Detail/Title", TimerText(slots.front().FixTime));
}

}  // namespace Tarvel::UI::Farm
