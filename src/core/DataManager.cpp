/*
 * Keeps the player's record in step with the device and the server. Creation loads the record and
 * subscribes to its changes, which go on as snapshots and behaviour posts; a pause or the teardown
 * writes the whole file. Saves come either directly or through a worker, and the numbers
 * saveIssued and saveWritten, compared under saveMu, keep an older save from replacing a newer
 * one. A server copy is decoded completely before the live record is touched. The item table, the
 * guard keys and the clearing of device data are handled here as well.
 */
#include "core/DataManager.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/MasterData.h"
#include "core/assets/AssetManager.h"
#include "core/net/ObservableHttp.h"
#include "foundation/Config.h"
#include "foundation/Define.h"
#include "foundation/Util.h"
#include "platform/base/Clock.h"
#include "platform/base/Errors.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Numeric.h"
#include "platform/codec/Lz4Container.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Time.h"

namespace Tarvel {

namespace fs = std::filesystem;

void DataManager::OnCreate() {
    awake = this;
    // Comes before the subscriptions because they attach to the record that this call puts into
    // Owner.
    MyDataLoad(Owner);
    try {
        // The folder is prepared before the first change can ask for a snapshot. A failure is
        // logged and the game goes on.
        platform::engine::Files::EnsureFolder(updatePath());
        RemoveStaleSnapshotTemporaries();
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("cannot make the snapshot folder: ") + e.what());
    }
    if (const auto& topics = Owner->ObserveProperty()) {
        subscriptions.Add(topics->Subscribe([this](const ::Data::User::Target& t) {
            // A change of Lv or NextLv writes no snapshot of its own.
            if (t == ::Data::User::Target::Lv || t == ::Data::User::Target::NextLv) return;
            WriteSnapshot(t);
        }));
    }
    if (const auto& behaviours = Owner->ObserveBehavior()) {
        subscriptions.Add(
            behaviours->Subscribe([this](const ::Data::Payload& p) { PostBehavior(p); }));
    }
}

void DataManager::OnStart() {
    sync =
        platform::rx::Interval(kSyncSeconds).Subscribe([this](const std::int64_t&) { SyncTick(); });
}

void DataManager::OnPause(bool paused) {
    if (paused) SaveOwner();
}

void DataManager::Teardown() {
    // The timer and the subscriptions end before the save, so neither can start new work while the
    // last file is written. The base teardown comes last because the steps before it still use
    // this object.
    if (sync) {
        sync->Dispose();
        sync = nullptr;
    }
    if (syncErrorWait) syncErrorWait->Dispose();
    subscriptions.Dispose();
    if (behaviorTask) behaviorTask->Dispose();
    SaveOwner();
    awake = nullptr;
    Singleton<DataManager>::Teardown();
}

void DataManager::MyDataLoad(std::shared_ptr<::Data::User>& slot) {
    IsOwner = true;
    // The item table is refilled before the record is read, and the old record is disposed before
    // the slot gets the new one.
    ReLoadShop();
    if (slot) slot->Dispose();
    slot = ::Data::User::Load();
    // A player file that did not decode was kept aside and a new record
    // started: say where, so the kept file is never lost from sight.
    if (!slot->KeptPlayerFile().empty())
        platform::engine::Log::Warning("the player file could not be read and is kept as " +
                                       slot->KeptPlayerFile() + "; a new record was started");
}

// Owner is left as it is: a visit only puts the other record beside it, and ChangeOwner drops that
// one again.
void DataManager::OtherDataLoad(std::shared_ptr<::Data::User> user) {
    IsOwner = false;
    Other = std::move(user);
}

void DataManager::ChangeOwner() {
    IsOwner = true;
    Other = nullptr;
}

// ---- item table -------------------------------------------------------------

void DataManager::SetItems(const std::vector<::Data::Item>& rows) {
    GameState::SetItems(rows);
}

void DataManager::ReLoadShop() {
    // The old rows go first, so a missing or empty table leaves no items. If reading or storing
    // throws, the second Clear removes whatever had been stored by then.
    items.Clear();
    try {
        const auto rows = MasterData::LoadShop();
        if (!rows || rows->empty()) return;
        SetItems(*rows);
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("cannot read the item table: ") + e.what());
        items.Clear();
    }
}

// ---- guard --------------------------------------------------------------------

bool DataManager::IsProcessed(const std::string& key) const {
    std::lock_guard lock(processedMu);
    return std::find(isProcessed.begin(), isProcessed.end(), key) != isProcessed.end();
}

// Test and entry happen under one lock, so of two threads with the same key just one gets true.
// Calling IsProcessed and then acting would leave a gap between the two. The key stays taken until
// Release.
bool DataManager::TryProcess(const std::string& key) {
    std::lock_guard lock(processedMu);
    if (std::find(isProcessed.begin(), isProcessed.end(), key) != isProcessed.end()) return false;
    isProcessed.push_back(key);
    return true;
}

void DataManager::Release(const std::string& key) {
    std::lock_guard lock(processedMu);
    isProcessed.erase(std::remove(isProcessed.begin(), isProcessed.end(), key), isProcessed.end());
}

std::vector<std::string> DataManager::ProcessedKeys() const {
    std::lock_guard lock(processedMu);
    // The copy is made while the lock is held, so the caller can walk it freely.
    return isProcessed;
}

// ---- device data --------------------------------------------------------------

std::string DataManager::updatePath() {
    auto resolve = [] {
        return platform::Format("{0}/{1}", Util::PersistentDataPath(),
                                AssetManager::Sign("update"));
    };
    // Resolving the folder and signing the name take a good part of a tenth of
    // a millisecond, at every snapshot: the path is kept for the folder and the
    // key it was made from (a relative folder depends on the working folder too,
    // and is resolved each time).
    const std::string folder = platform::engine::Application::PrivateFilesFolder();
    if (!fs::path(folder).is_absolute()) return resolve();
    const Config& config = Config::Instance();
    // The equals sign tells a key that is set but empty ("=") from one that is not set at all
    // ("").
    const std::string key = config.Contains(AssetManager::HashKeyKey)
                                ? "=" + config.GetString(AssetManager::HashKeyKey, "")
                                : std::string();
    static std::mutex mu;
    static std::string keptFolder, keptKey, keptPath;
    {
        std::lock_guard lock(mu);
        if (!keptPath.empty() && keptFolder == folder && keptKey == key) return keptPath;
    }
    // Resolved outside the lock so that other threads are not held up. Two threads may both do the
    // work; each then stores a path together with the folder and key it belongs to.
    std::string path = resolve();
    std::lock_guard lock(mu);
    keptFolder = folder;
    keptKey = key;
    keptPath = path;
    return path;
}

void DataManager::CacheClear() {
    std::error_code ec;
    const fs::path folder = platform::engine::Application::TemporaryCacheFolder();
    // Entries are collected first and removed afterwards, because changing a folder while
    // iterating over it gives no reliable listing. A link to a folder counts as a file, so the
    // link goes and its target stays.
    std::vector<fs::path> folders, files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind))
            folders.push_back(it->path());
        else
            files.push_back(it->path());
    }
    for (const auto& f : folders) {
        // Each removal has its own error code, so one entry that cannot be removed does not stop
        // the rest.
        std::error_code e;
        fs::remove_all(f, e);
    }
    for (const auto& f : files) {
        std::error_code e;
        fs::remove(f, e);
    }
}

void DataManager::Delete() {
    std::error_code ec;
    const std::string folder = updatePath();
    if (fs::is_directory(folder, ec)) fs::remove_all(folder, ec);
    platform::engine::Prefs::DeleteAll();
    // The file too: otherwise the next read brings the preferences back.
    try {
        platform::engine::Prefs::Save();
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("device preferences: ") + e.what());
    }
    fs::remove(::Data::User::UserPath(), ec);
}

// ---- taking over a server copy ------------------------------------------------

void DataManager::Load(platform::codec::ByteView bytes, std::shared_ptr<::Data::User>& slot) {
    // Decoding finishes before the slot is touched, so a reply that cannot be read leaves the
    // current record as it was.
    const auto copy = ObservableHttp::ReadReply("player record", [&] {
        auto decoded = ::Data::User::Deserialize(bytes, false);
        if (!decoded) throw platform::FormatException("the server sent no player record");
        return decoded;
    });
    if (!slot) throw platform::InvalidOperationException("no player record to take the copy over");
    // True exactly while the copy and the board fix-up run. Both ways out reset it, since a flag
    // left on would outlast the load.
    isLoad = true;
    try {
        slot->Copy(*copy);
        FixUpMissionBoards(*slot);
    } catch (...) {
        isLoad = false;
        throw;
    }
    isLoad = false;
}

void DataManager::FixUpMissionBoards(::Data::User& user) {
    const auto mapping = user.Mapping();
    if (!mapping) return;
    for (std::int32_t i = 0; i < mapping->Count(); ++i) {
        const ::Data::UserItem board = mapping->Get(i);
        // A mission board waiting for its mission (state 4).
        if (board.Code != "multi_board" || board.State != 4) continue;
        // The try sits inside the loop, so a board that fails is logged and the next ones are
        // still handled.
        try {
            if (board.Craftings && !board.Craftings->empty()) {
                const ::Data::UserCrafting& first = board.Craftings->front();
                // The first slot is still running, so the board is left to finish by itself.
                if (first.Countdown() > 0) continue;
                const auto overdue =
                    platform::CheckedTruncate<std::int64_t>(first.TimeLimit().TotalSeconds());
                // If TimeLimit gives -100.7, truncation makes it -100 and the board gets
                // MissionBackSecond minus 100: time that has already passed is taken off the wait.
                user.DeliveryMission(i, static_cast<double>(overdue + Define::MissionBackSecond));
            } else {
                user.OpenMission(i);
            }
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("mission board fix-up failed: ") + e.what());
        }
    }
}

void DataManager::SaveOwner() {
    saveDue = false;
    if (!Owner) return;
    // A pause or the end of the run may be the last chance to flush them.
    if (!WaitForSnapshots())
        platform::engine::Log::Error("change snapshots still being flushed at a save");
    // Suppose a background save holds number 7 and this one takes 8 and writes first: the worker
    // then finds 8 on disk and drops its file. If Save throws, saveWritten keeps its old value and
    // the worker's file is still written.
    const std::uint64_t generation = ++saveIssued;
    try {
        std::lock_guard lock(saveMu);
        Owner->Save();
        saveWritten = generation;
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("cannot save the player file: ") + e.what());
    }
}

void DataManager::SaveOwnerInBackground(SnapshotWriter::Encoding plain) {
    saveDue = false;
    if (!Owner) return;
    const std::uint64_t generation = ++saveIssued;
    // The record lives on the main thread; the encoding goes to the worker in
    // a buffer that is used again once the worker lets go of it.
    if (!plain) plain = EncodeOwner();
    if (!plain) return;
    // Path and time are taken here, so the worker uses the values of the moment of the save and
    // not of the moment it gets to run.
    const std::string path = ::Data::User::UserPath();
    // Stamped with the game's clock of the save, as Save stamps it.
    const auto stamp = platform::Clock::Instance().UtcNow();
    platform::rx::Scheduler::WorkerPool().Schedule([this, generation, path, plain, stamp] {
        try {
            // The file is the LZ4 container of the plain encoding, as Save writes it.
            const auto file = platform::codec::Lz4Pack(*plain);
            std::lock_guard lock(saveMu);
            if (saveWritten > generation) return;  // a newer save is on disk
            platform::engine::Files::WriteAtomically(path, file, stamp);
            saveWritten = generation;
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("cannot save the player file: ") + e.what());
        }
    });
}

std::string ToString(SceneName scene) {
    switch (scene) {
        case SceneName::Top:
            return "Top";
        case SceneName::Story:
            return "Story";
        case SceneName::Map:
            return "Map";
        case SceneName::Dress:
            return "Dress";
        case SceneName::Home:
            return "Home";
        case SceneName::Album:
            return "Album";
        case SceneName::Profile:
            return "Profile";
        case SceneName::Gacha:
            return "Gacha";
        case SceneName::GachaAnimation:
            return "GachaAnimation";
        case SceneName::Shop:
            return "Shop";
        case SceneName::BookOpen:
            return "BookOpen";
        case SceneName::DrugAnimation:
            return "DrugAnimation";
        case SceneName::LoginBonus:
            return "LoginBonus";
    }
    // The switch has no default; a value without a case ends here and gives its number as text, so
    // 99 would become "99".
    return platform::Format("{0}", static_cast<std::int32_t>(scene));
}

}  // namespace Tarvel
