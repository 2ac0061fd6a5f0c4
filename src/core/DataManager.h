#pragma once
// The game-state manager: the own player record (Owner), the record of a
// visited player (Other), which of the two is displayed, the item table, the
// banner and login-bonus lists of the current login, the assets still to
// download, the scene changes, and the guard that lets each kind of server
// operation run once at a time.
//
// The process-wide flags and the item table live in GameState (data/GameState.h),
// so the player record (a lower layer) reads them without linking this file;
// the members here name the same variables.
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/DataManagerSnapshots.h"
#include "core/SceneName.h"
#include "core/Screens.h"
#include "data/GameState.h"
#include "data/player/User.h"
#include "data/records/Item.h"
#include "data/records/ServerPayload.h"
#include "foundation/Selectable.h"
#include "foundation/Singleton.h"
#include "foundation/Types.h"
#include "platform/codec/MsgPack.h"
#include "platform/engine/Scene.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/Subject.h"
#include "platform/rx/Unit.h"

namespace Tarvel {

// The observable of a subject that keeps the subject alive, so a subscriber
// that comes after the outcome still hears it.
template <class T>
platform::rx::Observable<T> Held(const platform::rx::Subject<T>& subject) {
    return platform::rx::Create<T>([subject](const platform::rx::Observer<T>& o) {
        return subject.AsObservable().Subscribe(o);
    });
}

// The one manager of the run: a process-wide component made by the first read
// of Instance(). When it wakes it loads the own record and subscribes the
// snapshot writer and the behaviour sender to it; before its first frame it
// starts the 60-second sync; it saves the record when the application pauses
// and when the manager ends.
class DataManager : public Singleton<DataManager> {
  public:
    using ItemTable = GameState::ItemTable;
    static constexpr const char* TypeName = "Tarvel.DataManager";
    using SceneName = ::Tarvel::SceneName;
    using Unit = platform::rx::Unit;
    using UnitSubject = platform::rx::Subject<Unit>;

    // Seconds between two sync ticks.
    static constexpr double kSyncSeconds = 60.0;

    // Made by Instance() only (public for the engine's component factory).
    DataManager() = default;

    // Does nothing: reading Instance makes the manager.
    void Ping() {}

    // The own player record.
    std::shared_ptr<::Data::User> Owner;
    // The record of the visited player, or null.
    std::shared_ptr<::Data::User> Other;

    // True while the own record is displayed.
    static inline bool& IsOwner = GameState::IsOwner;
    // True while a server copy is taken over; the player record publishes no
    // change topic meanwhile.
    static inline bool& isLoad = GameState::isLoad;

    static std::int32_t QualityLevel() { return 1; }

    // The displayed record: Owner while IsOwner, else Other.
    const std::shared_ptr<::Data::User>& User() const { return IsOwner ? Owner : Other; }

    // Marks the own record as displayed, rebuilds the item table, ends the
    // subjects of the record in the slot and stores User::Load() there.
    static void MyDataLoad(std::shared_ptr<::Data::User>& slot);
    // Displays a visited player's record.
    void OtherDataLoad(std::shared_ptr<::Data::User> user);
    // Displays the own record again.
    void ChangeOwner();

    // ---- item table ---------------------------------------------------------
    // The item table: item code -> row, first row of a code wins, in file order.
    static const ItemTable& Items() { return items; }
    // Rebuilds the item table from the shop table; a missing or unreadable table
    // leaves it empty.
    static void ReLoadShop();
    // Replaces the item table with these rows (first row of a code wins).
    static void SetItems(const std::vector<::Data::Item>& rows);
    // The row of an item code; empty for an absent code, an unknown code or any
    // fault of the lookup.
    static std::optional<::Data::Item> GetItem(const String& code) {
        return GameState::GetItem(code);
    }

    // ---- guard of server operations -----------------------------------------
    // True while an operation of this key runs. Thread-safe.
    bool IsProcessed(const std::string& key) const;
    // Adds the key; false when it was held already.
    bool TryProcess(const std::string& key);
    void Release(const std::string& key);
    std::vector<std::string> ProcessedKeys() const;

    // ---- device data ----------------------------------------------------------
    // The snapshot folder: "{private files}/{Sign("update")}".
    static std::string updatePath();
    // Empties the temporary cache folder; entries that cannot be deleted are
    // skipped.
    static void CacheClear();
    // Deletes the snapshot folder, the integer device preferences and the
    // player file.
    static void Delete();

    // ---- snapshots, upload, sync (the own record) ----------------------------
    // Writes one change snapshot of the own record for the topic, stamped now:
    // the record is encoded and the file written before this returns (only its
    // flush to the disk runs on a worker; the followers snapshot of a sync
    // reply's merge is written at the next frame).
    void WriteSnapshot(::Data::User::Target topic);
    // Flushes every snapshot written so far to the disk; false on time-out.
    bool WaitForSnapshots(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    const SnapshotWriter& Snapshots() const { return *snapshots; }
    // Removes the temporaries of snapshot writes cut short by a killed
    // process; returns how many went.
    static int RemoveStaleSnapshotTemporaries();
    // A record's bytes as an upload sends them: without the followers list
    // (other players' summaries, which the server keeps itself).
    static platform::codec::Bytes WithoutFollowers(platform::codec::Bytes record);
    // Uploads the pending snapshots. Guard "userUpload": a second call fails
    // with ProcessedException one frame later.
    platform::rx::Observable<Unit> userUpload();
    // One tick of the 60-second sync (the timer calls it).
    void SyncTick();
    // Merges a sync reply into the own record.
    void MergeSync(const ::Data::User& server);
    // Takes a server copy (plain MessagePack of a player record) over into the
    // record in the slot: decodes it (a failure changes nothing), sets isLoad,
    // copies it field by field, settles waiting mission boards, and clears
    // isLoad again, also on a failure.
    static void Load(platform::codec::ByteView bytes, std::shared_ptr<::Data::User>& slot);
    // After a take-over: a mission board waiting for its mission delivers an
    // overdue mission (its remaining time plus the waiting time) or, without a
    // slot, opens a new one. Failures are logged.
    static void FixUpMissionBoards(::Data::User& user);
    // Behaviour records waiting to be posted (the first one is being sent,
    // unless they wait for the player's account).
    std::size_t PendingBehaviors() const { return behaviorQueue.size(); }
    // At most this many records wait for the account; older ones are dropped.
    static constexpr std::size_t kMaxHeldBehaviors = 64;
    // True while the sync timer runs.
    bool IsSyncRunning() const { return static_cast<bool>(sync); }

    // ---- login and manifest ---------------------------------------------------
    platform::rx::Observable<Unit> Manifest(std::int64_t chapterId, Progress progress = nullptr);
    const std::optional<std::vector<::Data::Asset>>& AssetList() const { return assetList; }
    void ResetAssetList() { assetList.reset(); }
    void ReAssetList();
    platform::rx::Observable<Unit> Login(Progress progress = nullptr);
    std::map<::Data::BannerCategory, std::vector<::Data::Banner>> Banners;
    std::map<::Data::BonusCategory, std::vector<::Data::Bonus>> LoginBonus;
    // The series' categories in the order they first appear in the reply.
    std::vector<::Data::BonusCategory> LoginBonusOrder;

    // ---- trade, gacha, account transfer ---------------------------------------
    platform::rx::Observable<Unit> Trade(std::int32_t index, const ::Data::Wagon& wagon,
                                         Progress progress = nullptr);
    platform::rx::Observable<::Data::GachaResult> Gacha(::Data::GachaCategory category,
                                                        std::int32_t count,
                                                        Progress progress = nullptr);
    // `data` is the transfer code as UTF-8; it never reaches a log line.
    platform::rx::Observable<Unit> Restore(platform::codec::Bytes data);

    // ---- scene changes -------------------------------------------------------
    platform::rx::Observable<Unit> ChangeScene(
        SceneName sceneName, bool animation = true, bool force = false,
        platform::engine::LoadMode mode = platform::engine::LoadMode::Single,
        std::optional<SceneName> backScene = std::nullopt);
    void PrevScene(SceneName sceneName, bool animation = true,
                   std::function<void()> onComplete = nullptr);
    void BackScene(SceneName sceneName, std::function<void()> onComplete = nullptr);
    static bool IsActiveScene(SceneName sceneName);
    bool IsChangeScene() const { return isChangeScene; }
    SceneName BackSceneName() const { return backScene; }
    std::size_t HiddenScreens() const { return backUI.size(); }

    // Saves the own record (pause and end of life), after writing every change
    // snapshot out. A failed save is logged.
    void SaveOwner();
    // The same with only the encoding on the main thread (none when the
    // encoding of the record as it stands is given): compressing and writing
    // run on a worker (the sync tick). A later save always wins.
    void SaveOwnerInBackground(SnapshotWriter::Encoding plain = nullptr);

    // End of life: stops the sync, saves the own record, then the base hook.
    void Teardown() override;

  protected:
    // Wake-up: loads the own record, makes the snapshot folder, subscribes the
    // snapshot writer and the behaviour sender.
    void OnCreate() override;
    // Starts the sync timer.
    void OnStart() override;
    // A pause saves the own record; a resume does nothing.
    void OnPause(bool paused) override;

  private:
    void PostBehavior(const ::Data::Payload& payload);
    void SendNextBehavior();
    // Sends the records held back for want of an account, once it exists.
    void ResumeBehaviors();
    void ShowSyncError(std::exception_ptr error);
    void DeleteSnapshots();
    // The own record as plain MessagePack in a buffer of the snapshot writer;
    // null when there is no record or the encoding failed (logged).
    SnapshotWriter::Encoding EncodeOwner();
    void LoadScene(UnitSubject result, SceneName sceneName, bool animation,
                   platform::engine::LoadMode mode, std::optional<SceneName> backScene);
    void FailChange(UnitSubject result, std::exception_ptr error, bool curtainClosed);

    static inline ItemTable& items = GameState::items;
    // The manager between its wake-up and its end (main thread).
    static inline DataManager* awake = nullptr;

    platform::rx::CompositeDisposable subscriptions;  // writer and sender
    std::shared_ptr<SnapshotWriter> snapshots = std::make_shared<SnapshotWriter>();
    platform::rx::Disposable behaviorTask;
    std::deque<platform::codec::Bytes> behaviorQueue;
    bool behaviorHeld = false;  // the queue waits for the player's account
    platform::rx::Disposable updateTask;
    platform::rx::Disposable sync;
    platform::rx::Disposable syncTask;
    platform::rx::Disposable syncErrorWait;
    platform::rx::Disposable manifestTask;
    platform::rx::Disposable assetTask;
    platform::rx::Disposable tradeTask;
    platform::rx::Disposable restoreTask;
    platform::rx::Disposable gachaTask;
    platform::rx::Disposable loginTask;

    bool isChangeScene = false;
    SceneName backScene = SceneName::Top;
    std::vector<std::pair<SceneName, std::weak_ptr<IScreen>>> backUI;

    // Player-file writes: the newest encoding is the one left on disk.
    std::mutex saveMu;
    std::uint64_t saveIssued = 0;   // main thread
    std::uint64_t saveWritten = 0;  // under saveMu
    // A sync tick's save waits for the next encoding of the record (main thread).
    bool saveDue = false;
    // While a sync reply is merged: its followers snapshot (the first snapshot
    // of the merge) is written at the next frame.
    bool mergeWritesNextFrame = false;
    // Sync replies: a reply decoded after a newer tick started is dropped.
    std::uint64_t syncGeneration = 0;
    mutable std::mutex processedMu;
    std::vector<std::string> isProcessed;

    std::optional<std::vector<::Data::Asset>> assetList;
};

}  // namespace Tarvel
