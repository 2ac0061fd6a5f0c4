// Change snapshots of the own record, their upload, the behaviour log and the
// 60-second sync.
#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/DataManager.h"
#include "core/net/NetworkManager.h"
#include "foundation/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/codec/MsgPack.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Time.h"
#include "serialization/Serializer.h"

namespace Tarvel {

namespace fs = std::filesystem;
using platform::rx::Observable;
using platform::rx::Subject;
using Target = ::Data::User::Target;

namespace {

constexpr std::array<const char*, 27> kTopicNames = {"Name",
                                                     "NickName",
                                                     "Message",
                                                     "MaxSilo",
                                                     "MaxWarehouse",
                                                     "MainChapterId",
                                                     "TutorialCode",
                                                     "Item",
                                                     "Avatar",
                                                     "Option",
                                                     "Wagon",
                                                     "Mapping",
                                                     "Characters",
                                                     "Follows",
                                                     "Followers",
                                                     "Lv",
                                                     "NextLv",
                                                     "Coin",
                                                     "Gem",
                                                     "Ticket",
                                                     "Exp",
                                                     "Badges",
                                                     "Reader",
                                                     "Present",
                                                     "TargetHeroCode",
                                                     "Audio",
                                                     "Event"};

std::string TopicName(Target t) {
    const auto i = static_cast<std::size_t>(t);
    if (i < kTopicNames.size()) return kTopicNames[i];
    return platform::Format("{0}", static_cast<std::int32_t>(t));
}

struct Snapshot {
    fs::path path;
    std::string stamp;
    std::string topic;
};

// The snapshot files of the folder, in time order (stamps compared as text).
std::vector<Snapshot> ListSnapshots(const std::string& folder) {
    std::vector<Snapshot> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".bin") continue;
        const std::string base = p.stem().string();
        const std::size_t us = base.find('_');
        if (us == std::string::npos) continue;
        out.push_back({p, base.substr(0, us), base.substr(us + 1)});
    }
    std::stable_sort(out.begin(), out.end(), [](const Snapshot& a, const Snapshot& b) {
        if (a.stamp != b.stamp) return a.stamp < b.stamp;
        return a.path.filename() < b.path.filename();
    });
    return out;
}

void DeleteFiles(const std::vector<Snapshot>& list) {
    for (const auto& s : list) {
        std::error_code ec;
        fs::remove(s.path, ec);
    }
}

platform::codec::Bytes ReadFile(const fs::path& path) {
    platform::codec::Bytes bytes;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) throw platform::IOException("cannot read a snapshot");
    bytes.resize(size);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw platform::IOException("cannot read a snapshot");
    const std::size_t n = size ? std::fread(bytes.data(), 1, size, f) : 0;
    std::fclose(f);
    bytes.resize(n);
    return bytes;
}

// The targets text: each topic once, in the order of its first occurrence.
std::string TargetsText(const std::vector<Snapshot>& list) {
    std::vector<std::string> seen;
    std::string out;
    for (const auto& s : list) {
        if (std::find(seen.begin(), seen.end(), s.topic) != seen.end()) continue;
        seen.push_back(s.topic);
        if (!out.empty()) out += '.';
        out += s.topic;
    }
    return out;
}

void OnMain(std::function<void()> work) {
    platform::rx::MainThreadDispatcher::Instance().Post(std::move(work));
}

// The server's refusal of an upload older than the record it holds.
constexpr std::int32_t kStaleUploadCode = 8;

bool IsStaleUpload(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const BaseException& b) {
        return b.Code() == kStaleUploadCode;
    } catch (...) {
        return false;
    }
}

}  // namespace

void DataManager::WriteSnapshot(Target topic) {
    if (!Owner) return;
    const std::string path = platform::Format("{0}/{1}_{2}.bin", updatePath(),
                                              NetworkManager::UtcTicks(), TopicName(topic));
    // Written before the change's caller goes on: a process killed right after
    // it loses nothing. Only the flush to the disk runs on a worker. The
    // followers a sync reply brings are the one exception: the server sends
    // them again, so their snapshot is written at the next frame.
    const bool nextFrame = topic == Target::Followers && std::exchange(mergeWritesNextFrame, false);
    if (auto bytes = EncodeOwner()) {
        if (nextFrame)
            snapshots->WriteNextFrame(path, bytes);
        else
            snapshots->Write(path, *bytes);
        // The sync tick's save shares the first encoding after the tick.
        if (saveDue) SaveOwnerInBackground(bytes);
    }
}

SnapshotWriter::Encoding DataManager::EncodeOwner() {
    if (!Owner) return nullptr;
    return snapshots->Encode(
        [this](platform::codec::Bytes& out) { Owner->SizedByteArrayInto(out); });
}

bool DataManager::WaitForSnapshots(std::chrono::milliseconds timeout) {
    return snapshots->Drain(timeout);
}

int DataManager::RemoveStaleSnapshotTemporaries() {
    // "{ticks}_{topic}.bin.tmp-{pid}-{random}": each snapshot name is cleaned
    // once by the file layer, which leaves the files of running writers.
    const std::string folder = updatePath();
    std::unordered_set<std::string> targets;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t tmp = name.find(".bin.tmp-");
        if (tmp == std::string::npos || tmp == 0) continue;
        targets.insert(name.substr(0, tmp + 4));
    }
    int removed = 0;
    for (const auto& t : targets)
        removed += platform::engine::Files::RemoveStaleTemporaries(folder + "/" + t);
    return removed;
}

void DataManager::DeleteSnapshots() {
    // The snapshots not on the disk yet are dropped with the others.
    snapshots->Discard();
    DeleteFiles(ListSnapshots(updatePath()));
}

// The other keys are copied as they stand; bytes that are no map with a
// followers key are sent as they are.
platform::codec::Bytes DataManager::WithoutFollowers(platform::codec::Bytes record) {
    using platform::codec::Kind;
    using platform::codec::Reader;
    try {
        Reader r(record);
        if (r.PeekKind() != Kind::Map) return record;
        const std::uint32_t n = r.ReadMapHeader();
        std::vector<std::pair<std::size_t, std::size_t>> kept;
        bool found = false;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::size_t start = r.Position();
            const bool followers = r.PeekKind() == Kind::Str && r.ReadStringView() == "Followers";
            if (!followers) {
                r = Reader(record, start);
                r.Skip();
            }
            r.Skip();
            if (followers)
                found = true;
            else
                kept.emplace_back(start, r.Position());
        }
        if (!found || !r.AtEnd()) return record;
        platform::codec::Writer w;
        w.WriteMapHeader(n - 1);
        for (const auto& [from, to] : kept)
            w.WriteRaw(platform::codec::ByteView(record).subspan(from, to - from));
        return w.Take();
    } catch (const std::exception&) {
        return record;
    }
}

Observable<DataManager::Unit> DataManager::userUpload() {
    UnitSubject subject;
    if (!TryProcess("userUpload")) {
        auto& d = platform::rx::MainThreadDispatcher::Instance();
        d.ScheduleAtFrame(d.FrameCount() + 1, [subject] { subject.OnError(ProcessedException()); });
        return Held(subject);
    }
    HttpHeaders captured = NetworkManager::headers();
    const std::int64_t id = Owner ? Owner->Id() : 0;
    auto finish = [this, subject](std::exception_ptr e) {
        Release("userUpload");
        if (e)
            subject.OnError(e);
        else
            subject.OnCompleted();
    };
    auto send = [this, captured, finish](std::shared_ptr<std::vector<Snapshot>> list,
                                         platform::codec::Bytes body) {
        const Snapshot& newest = list->back();
        if (updateTask) updateTask->Dispose();
        updateTask =
            NetworkManager::Instance()
                .UserUpdate(captured, TargetsText(*list), newest.stamp, std::move(body))
                .Subscribe([](const HTTPResponse&) {},
                           [list, finish](std::exception_ptr e) {
                               // The server holds a newer record than these snapshots
                               // (code 8): they are dropped, not sent again at every
                               // tick, and the next login takes the newer record over.
                               if (!IsStaleUpload(e)) return finish(e);
                               platform::engine::Log::Warning(
                                   "upload refused as older than the server's record");
                               platform::rx::Scheduler::WorkerPool().Schedule([list, finish] {
                                   DeleteFiles(*list);
                                   OnMain([finish] { finish(nullptr); });
                               });
                           },
                           [list, finish] {
                               // Deleting runs off the main thread; the key is released
                               // and the subject completed back on it.
                               platform::rx::Scheduler::WorkerPool().Schedule([list, finish] {
                                   DeleteFiles(*list);
                                   OnMain([finish] { finish(nullptr); });
                               });
                           });
    };
    // Every snapshot of a change made before this call is in the folder
    // already: the changes made so far are all in this upload.
    const std::string folder = updatePath();
    platform::rx::Scheduler::WorkerPool().Schedule([this, folder, id, send, finish] {
        auto list = std::make_shared<std::vector<Snapshot>>(ListSnapshots(folder));
        if (id <= 0) {
            DeleteFiles(*list);
            OnMain([finish] { finish(nullptr); });
            return;
        }
        if (list->empty()) {
            OnMain([finish] { finish(nullptr); });
            return;
        }
        platform::codec::Bytes body;
        try {
            auto newest = ReadFile(list->back().path);
            // The record is about this size: the next encodings (the merge of
            // the sync reply's among them) find their buffers ready.
            snapshots->Warm(newest.size(), folder);
            body = WithoutFollowers(std::move(newest));
        } catch (...) {
            body.clear();
        }
        // An empty snapshot is replaced by the record itself, encoded on the
        // main thread, where the record lives.
        OnMain([this, list, body = std::move(body), send]() mutable {
            if (body.empty() && Owner) body = WithoutFollowers(Owner->SizedByteArray());
            send(list, std::move(body));
        });
    });
    return Held(subject);
}

// ---- behaviour log ------------------------------------------------------------

void DataManager::PostBehavior(const ::Data::Payload& payload) {
    try {
        behaviorQueue.push_back(MessagePackSerializer::Serialize(payload));
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("cannot encode a behaviour record: ") + e.what());
        return;
    }
    if (behaviorHeld) {
        while (behaviorQueue.size() > kMaxHeldBehaviors) behaviorQueue.pop_front();
        return;
    }
    if (behaviorQueue.size() == 1) SendNextBehavior();
}

void DataManager::SendNextBehavior() {
    if (behaviorQueue.empty()) return;
    // A record is posted under the player's account; before the first login
    // has made one (a new player's title, movie and download) the server would
    // refuse it, so the records wait for that login.
    behaviorHeld = !Owner || Owner->UUID().IsNullOrEmpty();
    if (behaviorHeld) return;
    auto next = [this] {
        if (!behaviorQueue.empty()) behaviorQueue.pop_front();
        SendNextBehavior();
    };
    behaviorTask =
        NetworkManager::Instance()
            .Behavior(behaviorQueue.front())
            .Subscribe([](const HTTPResponse&) {}, [next](std::exception_ptr) { next(); }, next);
}

void DataManager::ResumeBehaviors() {
    if (behaviorHeld) SendNextBehavior();
}

// ---- sync ------------------------------------------------------------------------

void DataManager::SyncTick() {
    if (!Owner || Owner->UUID().IsNull() || Owner->UUID().empty()) return;
    // The player file is saved with the next encoding of the record: the
    // followers snapshot of the merge (or an earlier change's), so the tick
    // costs one encoding. A sync that ends without a merge saves on its own,
    // and so does a tick that finds the last one's save still waiting.
    if (saveDue) SaveOwnerInBackground();
    saveDue = true;
    auto saveUnmerged = [this] {
        OnMain([this] {
            if (awake == this && saveDue) SaveOwnerInBackground();
        });
    };
    userUpload().Subscribe([](const Unit&) {}, [](std::exception_ptr) {});
    if (syncTask) syncTask->Dispose();
    const std::uint64_t generation = ++syncGeneration;
    syncTask = NetworkManager::Instance().UserSync().Subscribe(
        [this, generation, saveUnmerged](const HTTPResponse& r) {
            // The reply is decoded on a worker (a fresh record, shared with no
            // one) and merged on the main thread, unless a newer tick began.
            // Its bytes go there in a buffer of the snapshot writer, used again
            // from one tick to the next: a copy into fresh pages of the size of
            // the record costs the main thread a good part of a frame.
            auto bytes = snapshots->Encode(
                [&r](platform::codec::Bytes& out) { out.assign(r.Bytes.begin(), r.Bytes.end()); });
            if (!bytes) return saveUnmerged();
            platform::rx::Scheduler::WorkerPool().Schedule([this, generation, saveUnmerged,
                                                            bytes = std::move(bytes),
                                                            folder = updatePath()]() mutable {
                std::shared_ptr<::Data::User> server;
                try {
                    server = ::Data::User::Deserialize(*bytes, false);
                } catch (const std::exception& e) {
                    platform::engine::Log::Error(std::string("sync reply: ") + e.what());
                    saveUnmerged();
                    return;
                }
                if (!server) {
                    saveUnmerged();
                    return;
                }
                // The merge's snapshot is an encoding of about this size.
                snapshots->Warm(bytes->size(), folder);
                bytes.reset();
                OnMain([this, generation, server]() mutable {
                    if (generation == syncGeneration) {
                        // The followers snapshot is encoded in this frame
                        // and written in the next one.
                        mergeWritesNextFrame = true;
                        try {
                            MergeSync(*server);
                        } catch (...) {
                            mergeWritesNextFrame = false;
                            throw;
                        }
                        mergeWritesNextFrame = false;
                    }
                    if (saveDue) SaveOwnerInBackground();
                    // The copy is freed on a worker: a large farm's record takes
                    // a good part of a frame to free.
                    platform::rx::Scheduler::WorkerPool().Schedule(
                        [done = std::move(server)]() mutable { done.reset(); });
                });
            });
        },
        [this, saveUnmerged](std::exception_ptr e) {
            saveUnmerged();
            try {
                std::rethrow_exception(e);
            } catch (const BaseException& b) {
                if (b.Code() != 16 && b.Code() != 17) return;
                ShowSyncError(e);
                if (sync) {
                    sync->Dispose();
                    sync = nullptr;
                }
            } catch (...) {
            }
        });
}

void DataManager::ShowSyncError(std::exception_ptr error) {
    if (auto screen = Screens::Current()) {
        screen->ShowError(error);
        return;
    }
    // No screen (a scene is being changed): show it once one exists.
    if (syncErrorWait) syncErrorWait->Dispose();
    syncErrorWait = platform::rx::EveryUpdate().Subscribe([this, error](const std::int64_t&) {
        auto screen = Screens::Current();
        if (!screen) return;
        if (syncErrorWait) syncErrorWait->Dispose();
        screen->ShowError(error);
    });
}

void DataManager::MergeSync(const ::Data::User& server) {
    if (!Owner) return;
    Owner->SetFollowers(server.Followers());
    if (const auto& topics = Owner->ObserveProperty()) topics->OnNext(Target::Followers);

    if (const auto& presents = server.Present(); presents && Owner->Present()) {
        auto& mine = *Owner->Present();
        std::unordered_set<std::string> known;
        known.reserve(static_cast<std::size_t>(mine.Count()) +
                      static_cast<std::size_t>(presents->Count()));
        for (const ::Data::Present& p : mine) known.insert(p.Id.str());
        std::vector<::Data::Present> added;
        for (std::int32_t i = 0; i < presents->Count(); ++i) {
            ::Data::Present p = presents->Get(i);
            if (known.insert(p.Id.str()).second) added.push_back(std::move(p));
        }
        // The new presents go in quietly and are announced once: each report
        // writes a whole-record snapshot.
        if (!added.empty()) {
            ChangedAction announce = std::move(mine.Changed);
            mine.Changed = nullptr;
            try {
                for (const auto& p : added) mine.Add(p);
            } catch (...) {
                mine.Changed = announce;
                announce();
                throw;
            }
            mine.Changed = announce;
            announce();
        }
    }

    const auto& serverWagons = server.Wagon();
    if (!serverWagons || !Owner->Wagon()) return;
    auto& wagons = *Owner->Wagon();
    for (std::int32_t i = 0; i < wagons.Count(); ++i) {
        try {
            const ::Data::Wagon local = wagons.Get(i);
            for (std::int32_t j = 0; j < serverWagons->Count(); ++j) {
                const ::Data::Wagon twin = serverWagons->Get(j);
                if (twin.Id != local.Id || twin.Code != local.Code || twin.Count != local.Count)
                    continue;
                if (local.State == ::Data::WagonState::Shipping &&
                    twin.State == ::Data::WagonState::Sold)
                    wagons.Set(i, twin);
                break;
            }
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("sync wagon merge: ") + e.what());
        }
    }
}

}  // namespace Tarvel
