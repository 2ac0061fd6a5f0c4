// The wish board and the mission board of the farm screen: the shared frame
// (views, opening and closing, the back overlay, the per-frame refreshes and
// the delivery action) and each board's content and actions.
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
#include "ui/farm/MapUI.h"
#include "ui/farm/views/BoardCells.h"
#include "ui/farm/views/ViewParts.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/cells/ItemCell.h"

namespace Tarvel::UI {

using ::Data::MissionCategory;
using ::Data::TutorialCode;
using platform::engine::Log;
using platform::engine::Ref;
using platform::engine::SceneObject;
using platform::widgets::TweenScale;

namespace {
// Body text of the confirmation that askDeparture opens. It warns that the balloon comes back only
// after some hours, so the player decides before the departure callback runs.
constexpr const char* kDeparture =
    "本当に気球を出発させてもいいですか？\n\n気球は数時間後にまた来ます。";

// Current UTC time on the Unix scale, so it can be compared directly with the FixTime of a slot.
std::int64_t Now() {
    return CoreEx::UnixTime(Tarvel::DateTime::UtcNow());
}

std::string CategoryName(MissionCategory c) {
    return c == MissionCategory::Solo ? "Solo" : "Multi";
}

// The name is the only link between BoardOverlayOpen and BoardOverlayDelete, so both must build it
// here. For Solo it is "MapUI_", the overlay name and "_Solo".
std::string OverlayName(MissionCategory c) {
    return std::string("MapUI_") + MapUI::kOverlayName + "_" + CategoryName(c);
}

// The cells of a grid that are not being destroyed, in child order.
std::vector<SceneObject*> LiveChildren(SceneObject* grid) {
    std::vector<SceneObject*> out;
    if (!grid) return out;
    // refreshQuestBoard pairs the result with the slots by position, so a cell that is waiting for
    // its destruction must not take up an index.
    for (SceneObject* c : grid->Children())
        if (!c->IsDestroyed()) out.push_back(c);
    return out;
}

// Hides the grid, asks it for a new layout and removes the old cells. The grid stays inactive
// afterwards, so a caller that fills it must end with RevealNextFrame.
void ClearCells(SceneObject* grid) {
    if (!grid) return;
    grid->SetActive(false);
    if (auto* g = grid->GetComponent<platform::widgets::Grid>()) {
        g->SetEnabled(true);
        g->SetRepositionNow(true);
    }
    EngineEx::RemoveAllChild(grid->GetTransform());
}

// Shows a refilled grid one frame later. The reference is checked again at that point because the
// grid may have been destroyed in the meantime.
void RevealNextFrame(SceneObject* grid) {
    Ref<SceneObject> ref = grid;
    platform::rx::NextFrame().Subscribe([ref](platform::rx::Unit) {
        if (SceneObject* g = ref.Get()) g->SetActive(true);
    });
}

std::string TimerText(std::int64_t fixTime) {
    return CoreEx::Format(CoreEx::Timer(fixTime), 0);
}

// The slots of a placed board (an empty list when it has none).
std::vector<::Data::UserCrafting> Slots(const std::optional<::Data::UserItem>& board) {
    // The result is a copy. Changing it does not change the board, and a caller that alters the
    // slots must read them again to see the new state.
    if (!board || !board->Craftings) return {};
    return std::vector<::Data::UserCrafting>(board->Craftings->begin(), board->Craftings->end());
}
}  // namespace

// ---- shared frame --------------------------------------------------------------------

void MapUI::initBoard() {
    // Looks up both board views once, hides them, drops the cells their layouts came with and
    // starts one per-frame watcher for each board. The other board methods take their views from
    // boardView, so this must run before them.
    boardView[MissionCategory::Solo] = Object().Find("SoloBoard");
    boardView[MissionCategory::Multi] = Object().Find("MultiBoard");
    for (auto& [category, ref] : boardView) {
        SceneObject* view = ref.Get();
        if (!view) continue;
        view->SetActive(false);
        if (SceneObject* grid = view->Find("Grid")) EngineEx::RemoveAllChild(grid->GetTransform());
    }
    // The watcher runs every frame but does its work only while the view is active and its grid
    // has live cells. An exception from a refresh is logged here so that it does not leave the
    // frame callback, and the next frame tries again.
    auto watch = [this](MissionCategory c, void (MapUI::*refresh)()) {
        keep(platform::rx::EveryUpdate().Subscribe([this, c, refresh](std::int64_t) {
            SceneObject* view = boardView[c].Get();
            if (!view || !view->ActiveSelf()) return;
            if (LiveChildren(view->Find("Grid")).empty()) return;
            try {
                (this->*refresh)();
            } catch (...) {
                Log::Error("board refresh failed");
            }
        }));
    };
    watch(MissionCategory::Solo, &MapUI::refreshQuestBoard);
    watch(MissionCategory::Multi, &MapUI::refreshMissionBoard);
}

// Opens a board in a fixed order: permission check, callback, content, show animation, overlay.
// When isShopUse refuses, nothing has changed yet, so the earlier callback and selection stay. The
// callback is kept in OnMissionSuccess until handIn calls it with a slot key or askDeparture calls
// it with 0.
void MapUI::OpenBoard(Vector3 pos, std::int32_t index, MissionCategory category,
                      DeliveryAction callback) {
    if (!isShopUse(pos, index)) return;
    OnMissionSuccess = std::move(callback);
    if (category == MissionCategory::Multi)
        createMission(index);
    else
        createQuest(index);
    if (SceneObject* view = boardView[category].Get()) EngineEx::Show<TweenScale>(view, {0, 0, 0});
    BoardOverlayOpen(category);
}

// Hides the view and nothing else. The overlay is an object of its own that BoardOverlayDelete
// removes, and the Close buttons do both.
void MapUI::CloseBoard(MissionCategory category) {
    if (SceneObject* view = boardView[category].Get()) EngineEx::Hide<TweenScale>(view);
}

// Puts an overlay under both board views of the current screen, whichever category is opened; the
// category only decides the name. A view that already holds a live overlay of that name is
// skipped, so repeated calls do not stack overlays.
void MapUI::BoardOverlayOpen(MissionCategory category) {
    BaseUI* screen = BaseUI::Current();
    if (!screen) return;
    const std::string name = OverlayName(category);
    for (const char* board : {"SoloBoard", "MultiBoard"}) {
        SceneObject* view = screen->Object().Find(board);
        if (!view) continue;
        bool has = false;
        for (SceneObject* c : view->Children())
            if (c->Name() == name && !c->IsDestroyed()) has = true;
        if (has) continue;
        SceneObject* overlay =
            InstantiateLayout(std::string("Prefabs/Components/") + BaseDialog::kOverlayName, view);
        if (!overlay) continue;
        overlay->SetName(name);
        overlay->SetAsFirstSibling();
        auto* panel = overlay->GetComponent<platform::widgets::Panel>();
        auto* own = view->GetComponent<platform::widgets::Panel>();
        if (panel) {
            // The overlay goes one depth step below the panel of its board, so the board's own
            // widgets stay in front: a board at depth 10 gives 9, and a view without a panel gives
            // -1.
            panel->SetDepth((own ? own->Depth() : 0) - 1);
            panel->SetUseSortingOrder(true);
        }
    }
}

// Removes the overlays of one category from both views, matching the way BoardOverlayOpen adds
// them. Finding none is not an error.
void MapUI::BoardOverlayDelete(MissionCategory category) {
    const std::string name = OverlayName(category);
    for (const char* board : {"SoloBoard", "MultiBoard"}) {
        SceneObject* view = Object().Find(board);
        if (!view) continue;
        for (SceneObject* c : view->Children())
            if (c->Name() == name) platform::engine::Engine::Destroy(c);
    }
}

// Sets the hand-in button of the wish board from the tutorial state: on when the tutorial is
// complete, off during any other step or without an owner.
void MapUI::OnBoardReward() {
    auto owner = Owner();
    SceneObject* view = boardView[MissionCategory::Solo].Get();
    if (!view) return;
    Farm::SetButton(*view, "Detail/Positive",
                    owner && owner->TutorialCode() == TutorialCode::Complete);
}

// ---- wish board ------------------------------------------------------------------------

void MapUI::createQuest(std::int32_t index) {
    // Builds the wish board for the map entry at this index: it resets the view, fills an entry
    // that has no slots with new wishes, then makes one cell per slot. The detail area stays
    // hidden until a cell is tapped or a refresh opens it.
    auto owner = Owner();
    if (owner && owner->TutorialCode() == TutorialCode::Tutorial17)
        showTapPlease({-400, 80, 0}, {0, -100, 0});
    // Later taps, cancellations and refreshes find the board through this index, so it is set
    // before any handler is attached.
    boardSelected.index = index;
    SceneObject* view = boardView[MissionCategory::Solo].Get();
    if (!view) return;
    Ref<SceneObject> viewRef = view;
    Farm::OnClick(*view, "Close", Guard([this, viewRef] {
        if (SceneObject* v = viewRef.Get()) EngineEx::Hide<TweenScale>(v);
        BoardOverlayDelete(MissionCategory::Solo);
    }));
    SceneObject* grid = view->Find("Grid");
    ClearCells(grid);
    // The layout has six offer lines, offer0 to offer5. questDetail shows again the ones a wish
    // needs.
    for (int i = 0; i < 6; ++i) Farm::Show(*view, platform::Format("Detail/offer{0}", i), false);
    Farm::Show(*view, "Detail", false);
    Farm::Show(*view, "Limit", false);
    auto board = OwnEntry(index);
    // State 1 turns the hand-in button off; a missing entry leaves it on.
    Farm::SetButton(*view, "Detail/Positive", !board || board->State != 1);
    auto slots = Slots(board);
    // Wishes are created only when the list is completely empty, so a board with even one slot is
    // left as it is. The amount is the MissionCount of the level row that matches the owner's
    // level; without such a row it stays 0 and nothing is added.
    if (slots.empty() && owner && board) {
        try {
            std::int32_t count = 0;
            if (const auto levels = MasterData::LoadLevel())
                for (const auto& level : *levels)
                    if (level.Lv == owner->Lv().Lv) {
                        count = level.MissionCount;
                        break;
                    }
            if (count > 0) {
                auto list = board->Craftings
                                ? board->Craftings
                                : std::make_shared<std::vector<::Data::UserCrafting>>();
                for (auto& slot : owner->NewQuest(list, count)) list->push_back(slot);
                // The entry here is a local value, so a list created above would be lost on return
                // unless the entry is written back to the mapping.
                board->Craftings = list;
                owner->Mapping()->Set(index, *board);
                slots = Slots(board);
            }
        } catch (...) {
            Log::Error("wish board top-up failed");
            // A failed top-up is reported as bad mission data, but the board still opens with
            // whatever slots the entry holds when it is read again below.
            ShowError(std::make_exception_ptr(BadDataException(
                          AssetManager::Sign(platform::Format("Mission/{0}.bytes", "Solo")))),
                      nullptr, nullptr);
            slots = Slots(OwnEntry(index));
        }
    }
    const std::int64_t now = Now();
    for (std::size_t i = 0; i < slots.size() && grid; ++i) {
        SceneObject* cell = InstantiateLayout("Components/missionSolo", grid);
        auto* mission = cell ? cell->GetComponent<Cells::Mission>() : nullptr;
        if (!mission) continue;
        // The key is the position of the slot in the entry, and the cancel, renew and hand-in
        // steps all use it to name the wish.
        const auto key = static_cast<std::int32_t>(i);
        // A slot whose FixTime lies ahead is still waiting. With a current time of 1000, a FixTime
        // of 1300 gives a timer cell, while 1000 already gives the wish.
        if (now < slots[i].FixTime) {
            mission->SetTimer();
            showTimer(cell, key);
        } else {
            mission->SetQuest(slots[i]);
            showDetail(cell, slots[i].Quest(), key);
        }
    }
    RevealNextFrame(grid);
}

namespace {
// Marks the tapped cell as the selected one of its grid.
void Select(SceneObject* cell) {
    if (!cell) return;
    // Clears the mark on all cells of the same parent first, hidden ones included, so that the
    // mark of an earlier tap does not remain beside the new one.
    if (SceneObject* parent = cell->Parent())
        for (auto* m : parent->GetComponentsInChildren<Cells::Mission>(true))
            Farm::Show(m->Object(), "Sprite", false);
    Farm::Show(*cell, "Sprite", true);
}
}  // namespace

std::function<void()> MapUI::showDetail(SceneObject* cell, const ::Data::Quest& quest,
                                        std::int32_t key) {
    // Attaches the tap that opens the wish and also returns the same action, so that
    // refreshQuestBoard and the retry in handIn can open it without a tap. The action holds a copy
    // of the wish and checked references, because screen or cell may be gone when it runs.
    Ref<SceneObject> cellRef = cell;
    Ref<MapUI> self = this;
    auto action = [self, cellRef, quest, key] {
        MapUI* ui = self.Get();
        SceneObject* c = cellRef.Get();
        if (!ui || !c) return;
        // The inner function borrows the captured wish and key by reference, so it relies on
        // guarded running it before returning.
        ui->guarded([ui, c, &quest, key] { ui->questDetail(c, quest, key); });
    };
    if (cell) Farm::OnClick(*cell, "", action);
    return action;
}

void MapUI::questDetail(SceneObject* cell, const ::Data::Quest& quest, std::int32_t key) {
    auto owner = Owner();
    SceneObject* view = boardView[MissionCategory::Solo].Get();
    if (!owner || !view) return;
    if (owner->TutorialCode() == TutorialCode::Tutorial17)
        showTapPlease({350, -230, 0}, {0, -100, 0});
    Select(cell);
    // With no key selected, refreshQuestBoard stops writing the countdown into the Limit area,
    // which is hidden below.
    boardSelected.key.reset();
    Farm::Show(*view, "Detail", true);
    Farm::Show(*view, "Limit", false);
    Farm::SetSprite(*view, "Detail/Hero", platform::Format("img_wish_{0}", quest.Client), false);
    Farm::SetText(*view, "Detail/Title", quest.Title);
    Farm::SetText(*view, "Detail/Coin", platform::Format("{0}", quest.Coin));
    Farm::SetText(*view, "Detail/Exp", platform::Format("{0}", quest.Exp));
    Farm::SetText(*view, "Detail/Ticket", platform::Format("{0}", quest.Ticket()));
    // The label shows the points with the bonus already applied, without decimals: 10 points at a
    // bonus of 1.5 read 15. A bonus above 1 is marked with green text and a white outline;
    // otherwise both are reset, since the label is shared by all wishes.
    const float bonus = owner->LoveBonus(quest.Client);
    Farm::SetText(*view, "Detail/Love",
                  platform::Format("{0:N0}", bonus * static_cast<float>(quest.Love)));
    if (SceneObject* love = view->Find("Detail/Love"))
        if (auto* label = love->GetComponent<platform::widgets::Label>()) {
            using Effect = platform::widgets::Label::Effect;
            if (bonus > 1.0f) {
                label->SetEffect(Effect::Outline, platform::engine::Color::White(), 3);
                label->SetColor(
                    platform::engine::Color{0x1e / 255.0f, 0xc8 / 255.0f, 0x50 / 255.0f, 1});
            } else {
                label->SetEffect(Effect::None);
                label->SetColor(platform::engine::Color::White());
            }
        }
    for (int i = 0; i < 6; ++i) Farm::Show(*view, platform::Format("Detail/offer{0}", i), false);
    // Collects the shortages as they are at display time. The hand-in button shares this list and
    // does not count again, so the detail must be redrawn after the stock changes.
    auto ngItem = std::make_shared<std::vector<NotItem>>();
    if (quest.Offer)
        for (std::size_t n = 0; n < quest.Offer->size() && n < 6; ++n) {
            const auto& line = (*quest.Offer)[n];
            if (line.Code.empty()) continue;
            SceneObject* offer = view->Find(platform::Format("Detail/offer{0}", n));
            const std::int64_t owned = owner->GetItemCount(line.Code);
            // Records only the missing part: 5 needed and 3 owned gives a shortage of 2.
            if (owned < line.Count)
                ngItem->push_back(
                    NotItem{line.Code, static_cast<std::int32_t>(line.Count - owned)});
            // The shortage is recorded before this check, so a wish cannot count as complete just
            // because its layout line is absent. A line whose item has no data row likewise stays
            // hidden but still counts.
            if (!offer) continue;
            Farm::SetFirstLabel(*offer, Cells::Item::OwnedOfNeeded(owned, line.Count));
            Farm::Show(*offer, "Hint", false);
            if (const auto row = DataManager::GetItem(line.Code)) {
                Farm::SetText(*offer, "Hint/Name", row->Name);
                Farm::SetText(*offer, "Hint/Description", row->Description);
                Farm::SetText(*offer, "Hint/Limit", CoreEx::Format(DataEx::TimeLimit(*row), 0));
                Farm::SetFirstSprite(*offer, line.Code);
                offer->SetActive(true);
            }
        }
    Ref<SceneObject> cellRef = cell;
    // The two buttons belong to the view, not to a cell, so they are bound again on each display
    // to act on the wish now shown.
    Farm::OnClick(*view, "Detail/Negative",
                  Guard([this, cellRef, key] { cancelQuest(cellRef.Get(), key); }));
    Farm::OnClick(*view, "Detail/Positive", Guard([this, cellRef, quest, key, ngItem] {
        handIn(cellRef.Get(), quest, key, ngItem);
    }));
}

void MapUI::handIn(SceneObject* cell, const ::Data::Quest& quest, std::int32_t key,
                   const std::shared_ptr<std::vector<NotItem>>& ngItem) {
    // Any recorded shortage stops the hand-in before the callback. The retry does not hand in; it
    // redraws the detail with fresh counts, and the player has to press the button again.
    if (!ngItem->empty()) {
        Ref<SceneObject> cellRef = cell;
        auto retry = Guard([this, cellRef, quest, key] {
            SceneObject* c = cellRef.Get();
            if (!c) return;
            // The waiting look makes the next refresh rebuild the cell.
            Farm::Show(*c, "Coin", false);
            showDetail(c, quest, key)();
        });
        ShowError(std::make_exception_ptr(NotItemException(ngItem)), retry, nullptr);
        return;
    }
    // The callback runs first. If it throws, the lines below are skipped, so the board stays open
    // and the tutorial does not advance from step 17 to 18.
    if (OnMissionSuccess) OnMissionSuccess(key);
    if (SceneObject* view = boardView[MissionCategory::Solo].Get())
        EngineEx::Hide<TweenScale>(view);
    BoardOverlayDelete(MissionCategory::Solo);
    auto owner = Owner();
    if (owner && owner->TutorialCode() == TutorialCode::Tutorial17) {
        TutorialHelperDisabled();
        owner->SetTutorialCode(TutorialCode::Tutorial18);
    }
}

// Cancels a wish and turns its cell into a waiting one. Until the tutorial is complete the button
// does nothing, which keeps the wish the tutorial needs.
void MapUI::cancelQuest(SceneObject* cell, std::int32_t key) {
    auto owner = Owner();
    SceneObject* view = boardView[MissionCategory::Solo].Get();
    if (!owner || !view || owner->TutorialCode() != TutorialCode::Complete) return;
    owner->CancelQuest(boardSelected.index, key);
    if (cell)
        if (auto* m = cell->GetComponent<Cells::Mission>()) m->SetTimer();
    // Read after CancelQuest, because Slots returns a copy and an earlier one would not show the
    // new waiting time.
    const auto slots = Slots(OwnEntry(boardSelected.index));
    if (static_cast<std::size_t>(key) < slots.size())
        Farm::SetText(*view, "Limit/Timer",
                      TimerText(slots[static_cast<std::size_t>(key)].FixTime));
    // Selecting the key lets refreshQuestBoard keep the countdown in the Limit area running.
    boardSelected.key = key;
    Farm::Show(*view, "Detail", false);
    Farm::Show(*view, "Limit", true);
    // The displayed price must match the amount that renewQuest passes to gemUseCall; showTimer
    // writes the same text.
    Farm::SetText(*view, "Limit/Submit/Value/Label", "1");
    Farm::OnClick(*view, "Limit/Submit", Guard([this, key] { renewQuest(key); }));
    showTimer(cell, key);
}

// Binds the tap of a waiting cell and shows nothing by itself. The slots are read when the tap
// happens, so the time shown is current, and a key beyond the list leaves the old text.
void MapUI::showTimer(SceneObject* cell, std::int32_t key) {
    if (!cell) return;
    Ref<SceneObject> cellRef = cell;
    Farm::OnClick(*cell, "", Guard([this, cellRef, key] {
        SceneObject* view = boardView[MissionCategory::Solo].Get();
        if (!view) return;
        Select(cellRef.Get());
        Farm::Show(*view, "Detail", false);
        const auto slots = Slots(OwnEntry(boardSelected.index));
        if (static_cast<std::size_t>(key) < slots.size())
            Farm::SetText(*view, "Limit/Timer",
                          TimerText(slots[static_cast<std::size_t>(key)].FixTime));
        Farm::SetText(*view, "Limit/Submit/Value/Label", "1");
        Farm::Show(*view, "Limit", true);
        Farm::OnClick(*view, "Limit/Submit", Guard([this, key] { renewQuest(key); }));
        boardSelected.key = key;
    }));
}

void MapUI::renewQuest(std::int32_t key) {
    // The index is copied now, so the renewal goes to the board that was selected when the button
    // was pressed, even if another is selected before the gem step finishes.
    const std::int32_t index = boardSelected.index;
    gemUseCall(1, Guard([this, index, key] {
                   if (auto owner = Owner()) owner->ExecuteRenewQuest(index, key);
               }));
}

// Runs each frame while the wish board is visible. It turns waiting cells whose time is over into
// wishes and then updates the countdown of the selected slot.
void MapUI::refreshQuestBoard() {
    SceneObject* view = boardView[MissionCategory::Solo].Get();
    if (!view) return;
    const auto slots = Slots(OwnEntry(boardSelected.index));
    const auto cells = LiveChildren(view->Find("Grid"));
    const std::int64_t now = Now();
    for (std::size_t i = 0; i < slots.size() && i < cells.size(); ++i) {
        auto* mission = cells[i]->GetComponent<Cells::Mission>();
        if (!mission || !mission->IsTimer()) continue;
        // A cell changes only when its time has been reached and the state of the slot is 0. Cells
        // that already show a wish were skipped above, so they are not rebuilt every frame.
        if (now < slots[i].FixTime || slots[i].State != 0) continue;
        mission->SetQuest(slots[i]);
        // The trailing call runs the returned action at once, so the new wish opens without a tap.
        // When several slots finish in the same frame, the last one stays on display.
        showDetail(cells[i], slots[i].Quest(), static_cast<std::int32_t>(i))();
    }
    // Checked after the loop because opening a wish clears the selected key. Once the time is over
    // the text is left alone.
    if (boardSelected.key) {
        const auto k = static_cast<std::size_t>(*boardSelected.key);
        if (k < slots.size() && now < slots[k].FixTime)
            Farm::SetText(*view, "Limit/Timer", TimerText(slots[k].FixTime));
    }
}

// ---- mission board -----------------------------------------------------------------------

void MapUI::createMission(std::int32_t index) {
    // Builds the mission board from the first slot alone: its offer lines become the cells and its
    // FixTime the countdown in the title. Without slots a default mission is used, and the old
    // title text stays.
    boardSelected.index = index;
    SceneObject* view = boardView[MissionCategory::Multi].Get();
    if (!view) return;
    const auto board = OwnEntry(index);
    const auto slots = Slots(board);
    Ref<SceneObject> viewRef = view;
    Farm::OnClick(*view, "Close", Guard([this, viewRef] {
        if (SceneObject* v = viewRef.Get()) EngineEx::Hide<TweenScale>(v);
        BoardOverlayDelete(MissionCategory::Multi);
    }));
    SceneObject* grid = view->Find("Grid");
    ClearCells(grid);
    const ::Data::Quest mission = slots.empty() ? ::Data::Quest{} : slots.front().Quest();
    if (!slots.empty()) Farm::SetText(*view, "Detail/Title", TimerText(slots.front().FixTime));
    Farm::SetText(*view, "Detail/AllExp", platform::Format("{0}", mission.Exp));
    Farm::SetText(*view, "Detail/AllTicket",
                  mission.Present.Count >= 1 ? platform::Format("{0}", mission.Present.Count)
                                             : std::string());
    for (const char* path :
         {"Detail/Coin", "Detail/Exp", "Detail/Icon/Sprite", "Detail/itemcount", "Detail/Delivery"})
        Farm::Show(*view, path, false);
    Farm::OnClick(*view, "Detail/Submit", Guard([this] { askDeparture(); }));
    // Both counters start again with each build. deliveryCount_ counts the lines that have an item
    // code, complateCount_ those already delivered.
    complateCount_ = 0;
    deliveryCount_ = 0;
    const std::int64_t mask = board ? board->OperationCount : 0;
    if (mission.Offer)
        for (std::size_t i = 0; i < mission.Offer->size(); ++i) {
            const auto line = (*mission.Offer)[i];
            if (line.Code.empty()) continue;
            try {
                // Counted before the cell is made, so a line whose cell fails to build is still
                // part of the total.
                ++deliveryCount_;
                SceneObject* cell = InstantiateLayout("Components/missionMulti", grid);
                // The limit keeps the shift within the 64-bit value and off its sign bit; lines
                // from 63 on count as not delivered.
                const bool fulfilled = i < 63 && ((mask >> i) & 1) != 0;
                if (fulfilled) ++complateCount_;
                auto* m = cell ? cell->GetComponent<Cells::Mission>() : nullptr;
                if (!m) continue;
                m->SetOffer(line, fulfilled);
                Ref<SceneObject> cellRef = cell;
                const auto n = static_cast<std::int32_t>(i);
                Farm::OnClick(*cell, "", Guard([this, cellRef, n, line] {
                    if (SceneObject* c = cellRef.Get()) offerDetail(c, n, line);
                }));
            } catch (...) {
                Log::Error("mission line skipped");
            }
        }
    Farm::SetText(*view, "Detail/complate",
                  platform::Format("{0}/{1}", complateCount_, deliveryCount_));
    RevealNextFrame(grid);
}

// Fills the shared detail area for the tapped line and binds the delivery button to it. This first
// attempt asks for the last-units check; the retry goes without it.
void MapUI::offerDetail(SceneObject* cell, std::int32_t line, const ::Data::Gift& gift) {
    SceneObject* view = boardView[MissionCategory::Multi].Get();
    auto owner = Owner();
    if (!view || !owner) return;
    Farm::SetText(*view, "Detail/Coin", platform::Format("{0}", gift.Coin));
    Farm::SetText(*view, "Detail/Exp", platform::Format("{0}", gift.Exp));
    Farm::SetSprite(*view, "Detail/Icon/Sprite", gift.Code);
    Farm::SetText(*view, "Detail/itemcount",
                  Cells::Item::OwnedOfNeeded(owner->GetItemCount(gift.Code), gift.Count));
    for (const char* path :
         {"Detail/Icon/Sprite", "Detail/Coin", "Detail/Exp", "Detail/Delivery", "Detail/itemcount"})
        Farm::Show(*view, path, true);
    Ref<SceneObject> cellRef = cell;
    Farm::OnClick(*view, "Detail/Delivery", Guard([this, cellRef, line, gift] {
        deliverOffer(cellRef.Get(), line, gift, true);
    }));
}

void MapUI::deliverOffer(SceneObject* cell, std::int32_t line, const ::Data::Gift& gift,
                         bool lastItemException) {
    auto owner = Owner();
    if (!owner) return;
    const std::int32_t index = boardSelected.index;
    // A first attempt turns a shortage or a last-units warning into a dialog whose retry calls
    // this method again with the check off. In that second run both exceptions are passed on to
    // the surrounding Guard. Either way the cell and the counter below stay untouched.
    try {
        owner->ExecuteOffer(index, line, lastItemException);
    } catch (const NotItemException&) {
        if (!lastItemException) throw;
        ShowError(std::current_exception(), retryOffer(cell, line, gift), nullptr);
        return;
    } catch (const LastItemException&) {
        if (!lastItemException) throw;
        ShowError(std::current_exception(), retryOffer(cell, line, gift), nullptr);
        return;
    }
    // The delivery has already been made at this point, so a cell that has since gone only skips
    // the redraw and the counter still rises.
    if (cell)
        if (auto* m = cell->GetComponent<Cells::Mission>()) m->SetOffer(gift, true);
    SceneObject* view = boardView[MissionCategory::Multi].Get();
    if (view) Farm::Show(*view, "Detail/Delivery", false);
    const Vector3 at = GetTransform().LocalPosition();
    createItemParticleManagerLocal(GetAnimation::EXP, "", at);
    createItemParticleManagerLocal(GetAnimation::COIN, "", at);
    // The count from createMission is carried on by hand, since the cells are not rebuilt after a
    // delivery.
    ++complateCount_;
    if (view)
        Farm::SetText(*view, "Detail/complate",
                      platform::Format("{0}/{1}", complateCount_, deliveryCount_));
}

std::function<void()> MapUI::retryOffer(SceneObject* cell, std::int32_t line,
                                        const ::Data::Gift& gift) {
    // The retry runs without the last-units check; what it throws is shown.
    Ref<SceneObject> cellRef = cell;
    return Guard([this, cellRef, line, gift] { deliverOffer(cellRef.Get(), line, gift, false); });
}

void MapUI::askDeparture() {
    auto* confirm = dynamic_cast<ConfirmDialog*>(GetDialog("ConfirmDialog"));
    if (!confirm) return;
    Ref<ConfirmDialog> confirmRef = confirm;
    confirm->OnSubmit = Guard([this, confirmRef] {
        // The mission board shows the first slot alone, so the callback always gets key 0. It runs
        // before the overlay and the dialog are removed, so an exception leaves both in place.
        if (OnMissionSuccess) OnMissionSuccess(0);
        BoardOverlayDelete(MissionCategory::Multi);
        if (auto* c = confirmRef.Get()) c->Close();
    });
    confirm->Open(ShowKind::Scale, ConfirmDialog::Parameter{"確認", kDeparture, false});
}

// Only the countdown changes from frame to frame; delivered lines are redrawn by deliverOffer at
// the moment they change.
void MapUI::refreshMissionBoard() {
    SceneObject* view = boardView[MissionCategory::Multi].Get();
    if (!view) return;
    const auto slots = Slots(OwnEntry(boardSelected.index));
    if (!slots.empty()) Farm::SetText(*view, "Detail/Title", TimerText(slots.front().FixTime));
}

}  // namespace Tarvel::UI
