/*
 * Drives the data manager one frame at a time against a scripted transport, and checks how the
 * player record leaves as snapshot files and uploads and how server replies are merged back. A
 * change leaves a stamped file in the update folder; an upload turns the waiting files into one
 * request, and sync, login and restore replies go the other way into the owner record. Tests set
 * the transport's reply first, then start a call and pump frames, since replies and follow-up work
 * land only as frames run. Owner, files and transport log carry over between table rows, so loops
 * clear what they later count.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include <unistd.h>

#include "foundation/Exceptions.h"
#include "platform/base/Log.h"
#include "tests/core/CoreFixture.h"

namespace coretest {
namespace {

using Target = ::Data::User::Target;
using Tarvel::DataManager;

// Keeps the order of the paths given, so checks by index or with ElementsAre rest on the order
// Snapshots() returns.
std::vector<std::string> Names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename().string());
    return out;
}

// Topics are pushed by hand with no field changed, which shows that the topic alone decides
// whether a file is written. The two level topics come first so that the folder must still be
// empty before Coin adds its file.
TEST_F(CoreTest, EveryTopicButTheLevelsWritesOneWholeRecordSnapshot) {
    dm_->Owner->ObserveProperty()->OnNext(Target::Lv);
    dm_->Owner->ObserveProperty()->OnNext(Target::NextLv);
    EXPECT_TRUE(Snapshots().empty());
    dm_->Owner->ObserveProperty()->OnNext(Target::Coin);
    ASSERT_EQ(Snapshots().size(), 1u);
    // The stamp counts 100 ns ticks from year 1: Unix second 1700000000 plus 62135596800, times
    // 10,000,000, gives 638355968000000000. The topic after the underscore is what an upload later
    // lists in its path.
    EXPECT_EQ(Names(Snapshots())[0], "638355968000000000_Coin.bin");
    std::ifstream in(Snapshots()[0], std::ios::binary);
    platform::codec::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    // The file holds the entire record and not just the coins, which is why an upload can send the
    // newest file alone for all waiting topics.
    EXPECT_EQ(bytes, dm_->Owner->SizedByteArray());
    // The same topic in the same tick replaces the file.
    dm_->Owner->ObserveProperty()->OnNext(Target::Coin);
    EXPECT_EQ(Snapshots().size(), 1u);
    // A take-over publishes nothing.
    DataManager::Load(dm_->Owner->SizedByteArray(), dm_->Owner);
    EXPECT_EQ(Snapshots().size(), 1u);
}

// Each row lays out files, uploads once and checks request, result and leftovers. The failing row
// has to stay last, because the two files it leaves behind are the input of the second upload
// after the loop.
TEST_F(CoreTest, UploadSendsTheNewestSnapshotForAllListedTopics) {
    struct Case {
        std::int64_t id;
        std::vector<std::pair<std::string, std::string>> files;  // stamp, topic
        bool emptyNewest;
        HttpOutcome reply;
        std::string path;  // empty: no request
        bool ok;
        std::size_t left;
    };
    const std::string s1 = "638355968000000001", s2 = "638355968000000002",
                      s3 = "638355968000000003";
    // Row one has two Coin files and one Mapping file: Coin is listed once and the stamp sent is
    // s3, although the files are created out of order. With id 0 the upload completes without a
    // request and the files still go. Only the broken reply keeps its files.
    const std::vector<Case> cases = {
        {7,
         {{s2, "Mapping"}, {s1, "Coin"}, {s3, "Coin"}},
         false,
         Ok(),
         "users/update/Coin.Mapping",
         true,
         0},
        {7, {}, false, Ok(), "", true, 0},
        {0, {{s1, "Coin"}, {s2, "Gem"}}, false, Ok(), "", true, 0},
        {7, {{s1, "Coin"}, {s2, "Gem"}}, true, Ok(), "users/update/Coin.Gem", true, 0},
        {7, {{s1, "Coin"}, {s2, "Gem"}}, false, Broken(), "users/update/Coin.Gem", false, 2},
    };
    for (const auto& c : cases) {
        transport_.Clear();
        for (const auto& p : Snapshots()) fs::remove(p);
        transport_.respond = [&](const HttpCall&) { return c.reply; };
        dm_->Owner->SetId(c.id);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            // Finds the newest file of a row: s3 where there are three files, otherwise the second
            // of two. Only that file is made empty when the row asks for it; the others get one
            // byte, so a one-byte body shows that a single file was sent and not a concatenation.
            const bool newest = c.files[i].first == s3 || (c.files.size() == 2 && i == 1);
            PutSnapshot(c.files[i].first, c.files[i].second,
                        newest && c.emptyNewest
                            ? platform::codec::Bytes{}
                            : platform::codec::Bytes{static_cast<std::uint8_t>(i + 1)});
        }
        Outcome o;
        o.Watch(dm_->userUpload());
        Pump(6);
        EXPECT_EQ(o.completed, c.ok) << c.path;
        EXPECT_EQ(Snapshots().size(), c.left) << c.path;
        // The upload's guard key has to be free again after success, failure and the rows without
        // a request; a key left behind would refuse the next row's upload.
        EXPECT_TRUE(dm_->ProcessedKeys().empty());
        if (c.path.empty()) {
            EXPECT_TRUE(transport_.Calls().empty());
            continue;
        }
        ASSERT_EQ(transport_.Calls().size(), 1u);
        const auto call = transport_.Calls()[0];
        EXPECT_EQ(transport_.Paths()[0], c.path);
        const std::string newestStamp = c.files.size() == 3 ? s3 : s2;
        // The header carries the stamp of the newest file even when that file is empty and the
        // body comes from the live record.
        EXPECT_EQ(*call.headers.Find("X-TARVEL-TICKS"), newestStamp);
        // An empty newest snapshot sends the record itself, other players left out.
        if (c.emptyNewest)
            EXPECT_EQ(call.body, DataManager::WithoutFollowers(dm_->Owner->SizedByteArray()));
        else
            EXPECT_EQ(call.body.size(), 1u);
    }
    // The snapshots kept by the failure go with the next upload.
    transport_.Clear();
    transport_.respond = [](const HttpCall&) { return Ok(); };
    Outcome again;
    again.Watch(dm_->userUpload());
    Pump(6);
    EXPECT_TRUE(again.completed);
    EXPECT_TRUE(Snapshots().empty());
}

// The test takes each key itself, standing in for a call already running, and then makes the real
// call. Refusals differ by call: an error on subscribing, an error only after a frame, or no
// signal at all, and callers depend on which one they get.
TEST_F(CoreTest, GuardKeysRefuseASecondCallOfTheirKind) {
    transport_.hold = true;
    PutSnapshot("638355968000000001", "Coin", {1});
    ::Data::Wagon wagon;
    struct Case {
        std::string key;
        std::function<platform::rx::Observable<platform::rx::Unit>()> call;
        enum { AtOnce, NextFrame, Silent } refusal;
    };
    const std::vector<Case> cases = {
        {"userUpload", [&] { return dm_->userUpload(); }, Case::NextFrame},
        {"Login", [&] { return dm_->Login(); }, Case::AtOnce},
        {"Manifest", [&] { return dm_->Manifest(1); }, Case::Silent},
        {"Restore", [&] { return dm_->Restore({1}); }, Case::AtOnce},
    };
    for (const auto& c : cases) {
        ResetOwner();
        ASSERT_TRUE(dm_->TryProcess(c.key));
        Outcome second;
        second.Watch(c.call());
        if (c.refusal == Case::AtOnce) {
            EXPECT_TRUE(Is<Tarvel::ProcessedException>(second.error)) << c.key;
        } else {
            // A refusal due in the next frame looks the same as a silent one here; the checks
            // after the two frames tell them apart.
            EXPECT_TRUE(second.Silent()) << c.key;
        }
        Pump(2);
        if (c.refusal == Case::NextFrame) {
            EXPECT_TRUE(Is<Tarvel::ProcessedException>(second.error));
        }
        if (c.refusal == Case::Silent) {
            EXPECT_TRUE(second.Silent());
        }
        // A refused call must not release a key it never took, or a third call could run beside
        // the first.
        EXPECT_TRUE(dm_->IsProcessed(c.key)) << "the running one keeps its key";
        dm_->Release(c.key);
    }
    // Checked outside the table, and also silent: the second draw gives neither a result nor an
    // error while the key is held.
    ASSERT_TRUE(dm_->TryProcess("Gacha"));
    Outcome gacha;
    gacha.Watch(dm_->Gacha(::Data::GachaCategory::Deco, 1));
    Pump(2);
    EXPECT_TRUE(gacha.Silent());
    dm_->Release("Gacha");
    transport_.hold = false;
    transport_.Release();
}

// With replies held, only the first record may be on the wire. The second is posted after the
// first has been answered, which keeps the server's order equal to the order of the events.
TEST_F(CoreTest, BehaviourRecordsArePostedOnceEachInOrder) {
    transport_.hold = true;
    ::Data::Payload spend, grant;
    spend.action = Tarvel::String("spend");
    grant.action = Tarvel::String("grant");
    dm_->Owner->ObserveBehavior()->OnNext(spend);
    dm_->Owner->ObserveBehavior()->OnNext(grant);
    Pump(3);
    ASSERT_EQ(transport_.Calls().size(), 1u);
    // The record in flight still counts as pending until its reply arrives, so the count is two
    // although one has been posted.
    EXPECT_EQ(dm_->PendingBehaviors(), 2u);
    transport_.Release();
    Pump(3);
    // The first release could only answer the call held at that time; the second record was posted
    // afterwards and needs its own.
    transport_.Release();
    Pump(3);
    const auto calls = transport_.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(
        Tarvel::MessagePackSerializer::Deserialize<::Data::Payload>(calls[0].body).action.str(),
        "spend");
    EXPECT_EQ(
        Tarvel::MessagePackSerializer::Deserialize<::Data::Payload>(calls[1].body).action.str(),
        "grant");
    // The header stays application/json even though the bodies above decode as MessagePack.
    EXPECT_EQ(*calls[0].headers.Find("Content-Type"), "application/json");
    EXPECT_EQ(dm_->PendingBehaviors(), 0u);
}

// A new player's records (title, movie, download) wait for the login that
// gives the player an account, then go out in order under it.
TEST_F(CoreTest, BehaviourRecordsWaitForTheAccountOfANewPlayer) {
    Tarvel::DataManager::isLoad = true;
    dm_->Owner->SetId(0);
    dm_->Owner->SetUUID(Tarvel::String());
    Tarvel::DataManager::isLoad = false;
    ::Data::User registered;
    // The login reply is a serialized user, so the id and UUID set here are what the owner should
    // have once the login completes.
    registered.SetId(9);
    registered.SetUUID(Tarvel::String("uuid-9"));
    const auto reply = registered.SizedByteArray();
    transport_.respond = [&](const HttpCall& call) {
        // The reply depends on the URL because a login leads to further requests, and those must
        // not receive a user record as their answer.
        if (call.url.find("users/login") != std::string::npos) return Ok(reply);
        return Ok(platform::codec::Bytes{0xc0});  // nil: no banners
    };
    for (const char* action : {"LoadingComplete", "TutorialCode"}) {
        ::Data::Payload p;
        p.action = Tarvel::String(action);
        dm_->Owner->ObserveBehavior()->OnNext(p);
    }
    Pump(3);
    // The records are held back and not dropped: no request goes out in three frames, yet both
    // still count as pending.
    EXPECT_TRUE(transport_.Calls().empty());
    EXPECT_EQ(dm_->PendingBehaviors(), 2u);

    Outcome login;
    login.Watch(dm_->Login());
    Pump(12);
    EXPECT_TRUE(login.completed);
    std::vector<std::string> sent;
    for (const auto& call : transport_.Calls()) {
        if (call.url.find("users/behavior") == std::string::npos) continue;
        // This UUID exists only in the login reply, so finding it here proves that the record was
        // posted after the account had been taken over.
        EXPECT_EQ(*call.headers.Find("X-TARVEL-UUID"), "uuid-9");
        sent.push_back(
            Tarvel::MessagePackSerializer::Deserialize<::Data::Payload>(call.body).action.str());
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"LoadingComplete", "TutorialCode"}));
    EXPECT_EQ(dm_->PendingBehaviors(), 0u);
}

// Counts calls in place of drawing anything. SetActive counts only activations, and overlays is
// the number open now, since the function returned by ShowLoadingOverlay takes one off again. That
// function captures this, so the screen must outlive it.
class RecordingScreen : public Tarvel::IScreen {
  public:
    int errors = 0;
    int shown = 0;
    int hidden = 0;
    int overlays = 0;
    void SetActive(bool a) override { shown += a ? 1 : 0; }
    void HideObject() override { ++hidden; }
    void ShowError(std::exception_ptr) override { ++errors; }
    std::function<void()> ShowLoadingOverlay(platform::rx::Observable<float>) override {
        ++overlays;
        return [this] { --overlays; };
    }
};

// The server's side of the merge test: presents p1 and p2, and wagons w1 and w2, both sold.
// Against an owner with p1 and two unsold wagons this gives one known present, one new one and two
// wagon states to decide.
std::shared_ptr<::Data::User> ServerCopy() {
    auto holder = std::make_shared<::Data::User>();
    ::Data::User& server = *holder;
    auto presents = std::make_shared<::Data::User::PresentList>();
    ::Data::Present a, b;
    a.Id = Tarvel::String("p1");
    b.Id = Tarvel::String("p2");
    presents->Add(a);
    presents->Add(b);
    server.SetPresent(presents);
    auto wagons = std::make_shared<::Data::User::WagonList>();
    for (auto state : {::Data::WagonState::Sold, ::Data::WagonState::Sold}) {
        ::Data::Wagon w;
        // The id comes from the count before the wagon is added: 0 gives w1, 1 gives w2.
        w.Id = Tarvel::String(wagons->Count() == 0 ? "w1" : "w2");
        w.Code = Tarvel::String("wheat");
        w.Count = 3;
        w.State = state;
        wagons->Add(w);
    }
    server.SetWagon(wagons);
    return holder;
}

// Presents are matched by id, so p1 is not doubled and p2 is appended. A sold state from the
// server is taken for the wagon that is shipping, but the one in state None keeps its state.
TEST_F(CoreTest, SyncMergesFollowersPresentsAndSoldWagons) {
    auto presents = std::make_shared<::Data::User::PresentList>();
    ::Data::Present p1;
    p1.Id = Tarvel::String("p1");
    presents->Add(p1);
    dm_->Owner->SetPresent(presents);
    auto wagons = std::make_shared<::Data::User::WagonList>();
    ::Data::Wagon shipping, none;
    shipping.Id = Tarvel::String("w1");
    shipping.Code = Tarvel::String("wheat");
    shipping.Count = 3;
    shipping.State = ::Data::WagonState::Shipping;
    // Copied so that the two wagons differ only in id and state; the different outcome of the
    // merge then cannot come from code or count.
    none = shipping;
    none.Id = Tarvel::String("w2");
    none.State = ::Data::WagonState::None;
    wagons->Add(shipping);
    wagons->Add(none);
    dm_->Owner->SetWagon(wagons);
    // Setting up the lists may have left files; they are removed so that whatever is found later
    // comes from the merge.
    for (const auto& p : Snapshots()) fs::remove(p);

    const auto server = ServerCopy();
    dm_->MergeSync(*server);
    ASSERT_EQ(dm_->Owner->Present()->Count(), 2);
    EXPECT_EQ(dm_->Owner->Present()->Get(1).Id.str(), "p2");
    EXPECT_EQ(dm_->Owner->Wagon()->Get(0).State, ::Data::WagonState::Sold);
    EXPECT_EQ(dm_->Owner->Wagon()->Get(1).State, ::Data::WagonState::None);
    // The Followers topic is published once: one Followers snapshot.
    bool followers = false;
    // ServerCopy sets no followers, yet the merge is still expected to leave a Followers file.
    for (const auto& n : Names(Snapshots())) followers = followers || n.ends_with("_Followers.bin");
    EXPECT_TRUE(followers);
}

// The followers of a sync reply are encoded in the frame of the merge and
// written in the next one (or at once by a pause in between); the file holds
// the merged record, and the player file is saved from the same encoding.
TEST_F(CoreTest, ASyncReplysFollowersSnapshotIsWrittenAtTheFrameAfterTheMerge) {
    ::Data::User server;
    auto followers = std::make_shared<::Data::User::FriendList>();
    ::Data::Friend f;
    f.Id = Tarvel::String("f1");
    f.FriendUserId = 42;
    followers->Add(f);
    server.SetFollowers(followers);
    const auto reply = server.SizedByteArray();
    transport_.respond = [&](const HttpCall& call) {
        return call.url.find("users/sync") != std::string::npos ? Ok(reply) : Ok();
    };
    const auto fileBytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return platform::codec::Bytes((std::istreambuf_iterator<char>(in)), {});
    };
    // Lists the folder directly. Snapshots() would wait for outstanding writes and so hide whether
    // the file was already there.
    const auto followersFiles = [] {
        std::vector<fs::path> out;  // as they are now: no drain
        for (const auto& e : fs::directory_iterator(DataManager::updatePath()))
            if (e.path().filename().string().ends_with("_Followers.bin")) out.push_back(e.path());
        return out;
    };
    // The two rounds are the two ways the delayed write can happen: in the next frame, or at once
    // through SaveOwner.
    for (const bool pause : {false, true}) {
        // Emptying the followers gives the loop below its signal: the count can only leave zero
        // through the merge.
        dm_->Owner->SetFollowers(std::make_shared<::Data::User::FriendList>());
        for (const auto& p : Snapshots()) fs::remove(p);
        std::error_code ec;
        fs::remove(::Data::User::UserPath(), ec);
        dm_->SyncTick();
        // Frames are run singly so the loop stops in the very frame of the merge; running more
        // would write the file before its absence is checked. The limit of about 20 frames keeps a
        // lost reply from hanging the test.
        int frames = 0;
        while (dm_->Owner->Followers()->Count() == 0 && frames++ < 20) Pump(1);
        ASSERT_EQ(dm_->Owner->Followers()->Count(), 1) << pause;
        EXPECT_TRUE(followersFiles().empty()) << pause;
        if (pause)
            dm_->SaveOwner();
        else
            Pump(1);
        const auto files = followersFiles();
        ASSERT_EQ(files.size(), 1u) << pause;
        EXPECT_EQ(fileBytes(files[0]), dm_->Owner->SizedByteArray()) << pause;
        dm_->WaitForSnapshots();
        Pump(2);
        const auto saved = ::Data::User::Deserialize(fileBytes(::Data::User::UserPath()), true);
        ASSERT_TRUE(saved) << pause;
        // The round began without followers, so finding one here shows that the player file was
        // written after the merge and not just at the start of the tick.
        ASSERT_EQ(saved->Followers()->Count(), 1) << pause;
        EXPECT_EQ(saved->Followers()->Get(0).FriendUserId, 42) << pause;
    }
}

TEST_F(CoreTest, SyncAddsThousandsOfPresentsInOneChange) {
    // How often a merge announces the Present topic.
    const auto presentTopics = [&](const ::Data::User& server) {
        int n = 0;
        // The count is read as soon as MergeSync returns, so the topic has to be announced during
        // the call.
        auto counter = dm_->Owner->ObserveProperty()->Subscribe([&](const Target& t) {
            if (t == Target::Present) ++n;
        });
        dm_->MergeSync(server);
        // The observer writes to a local of this call. Left subscribed, it would touch a dead
        // variable at the next merge.
        counter->Dispose();
        return n;
    };
    // Merges a reply of `count` presents into a list holding p0, checks the
    // result and returns the seconds a second merge of the same reply takes
    // (nothing new: pure lookups).
    const auto merge = [&](int count) {
        // The list starts afresh on each call, so repeated runs of the same size measure the same
        // work.
        auto mine = std::make_shared<::Data::User::PresentList>();
        ::Data::Present kept;
        kept.Id = Tarvel::String("p0");
        mine->Add(kept);
        dm_->Owner->SetPresent(mine);
        auto reply = std::make_shared<::Data::User::PresentList>();
        for (int i = 0; i < count; ++i) {
            ::Data::Present p;
            // Every tenth one repeats an earlier id (p0 is the player's own).
            p.Id = Tarvel::String("p" + std::to_string(i % 10 == 9 ? i - 9 : i));
            // The number tells repeats apart: index 0 and index 9 both have id p0, with counts 0
            // and 9. The player's own p0 must still show 0 afterwards, so the repeat must not
            // overwrite it.
            p.Count = i;
            reply->Add(p);
        }
        ::Data::User server;
        server.SetPresent(reply);
        EXPECT_EQ(presentTopics(server), 1);
        const auto& merged = *dm_->Owner->Present();
        // Nine of ten ids are distinct. For 2,500 that is 2,250 in all: the player's own p0 and
        // 2,249 new ones. The formula needs a count divisible by ten.
        EXPECT_EQ(merged.Count(), count / 10 * 9);
        EXPECT_EQ(merged.Get(0).Count, 0);  // the own one stays as it was
        EXPECT_EQ(merged.Get(1).Id.str(), "p1");
        // The last index ends in 9 and is a repeat, so the last present added is the one before
        // it: p2498 for 2,500.
        EXPECT_EQ(merged.Get(merged.Count() - 1).Id.str(), "p" + std::to_string(count - 2));
        const auto start = std::chrono::steady_clock::now();
        // Merging the same reply again must announce nothing, and it is this run that is timed,
        // free of the cost of adding.
        EXPECT_EQ(presentTopics(server), 0);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Eight times the presents: about eight times the time, not 64.
    const double small = std::min(merge(2500), merge(2500));
    const double large = merge(20000);
    // Linear lookups give a ratio near 8 and quadratic ones near 64; a limit of 20 lies between
    // them with room for noise.
    EXPECT_LT(large, 20 * small) << small << " s for 2,500, " << large << " s for 20,000";
}

// The number after .tmp- is the writer's process id. The test's own id stands for a live writer,
// and the nine-digit ones are far above any id Linux hands out, so no such process can exist.
TEST_F(CoreTest, StaleSnapshotTemporariesAreRemovedAndLiveOnesKept) {
    const std::string folder = DataManager::updatePath();
    const std::string live = std::to_string(::getpid());
    const std::vector<std::string> names = {
        "638355968000000001_Coin.bin.tmp-999999999-a1",    // writer gone
        "638355968000000002_Gem.bin.tmp-999999998-b2",     // writer gone
        "638355968000000002_Gem.bin.tmp-" + live + "-c3",  // writer still runs
        "638355968000000003_Coin.bin",                     // a snapshot
        "notes.tmp-999999999-d4",                          // not a snapshot's
    };
    for (const auto& n : names) std::ofstream(folder + "/" + n) << "x";
    EXPECT_EQ(DataManager::RemoveStaleSnapshotTemporaries(), 2);
    // The live writer's temporary must stay because it may still be renamed into place. The notes
    // file stays although its writer is gone, since its name does not start like a snapshot's.
    EXPECT_THAT(Names(Snapshots()), ::testing::ElementsAre(names[2], names[3], names[4]));
}

TEST_F(CoreTest, SyncTickSavesUploadsAndStopsOnCodes16And17) {
    struct Case {
        std::string uuid;
        HttpOutcome reply;
        bool requests;
        bool keepsRunning;
    };
    // Without a UUID the tick neither saves nor sends, but the sync keeps running. A broken
    // connection is also survived; server code 16 ends it. That row is last because nothing in the
    // loop starts the sync again.
    const std::vector<Case> cases = {
        {"", Ok(), false, true},
        {"uuid-1", Broken(), true, true},
        {"uuid-1", Status(500, R"({"code":16,"title":"t","message":"m"})"), true, false},
    };
    auto screen = std::make_shared<RecordingScreen>();
    Tarvel::Screens::SetCurrentProvider([screen] { return screen; });
    for (const auto& c : cases) {
        transport_.Clear();
        transport_.respond = [&](const HttpCall&) { return c.reply; };
        dm_->Owner->SetUUID(Tarvel::String(c.uuid));
        std::error_code ec;
        // Removed in each round, or a file from an earlier one would pass for a save made by this
        // tick.
        fs::remove(::Data::User::UserPath(), ec);
        dm_->SyncTick();
        Pump(6);
        EXPECT_EQ(fs::exists(::Data::User::UserPath()), c.requests);
        EXPECT_EQ(!transport_.Calls().empty(), c.requests);
        EXPECT_EQ(dm_->IsSyncRunning(), c.keepsRunning);
    }
    // Counted over all three rounds: the broken connection and the server code together show a
    // single error.
    EXPECT_EQ(screen->errors, 1);
}

TEST_F(CoreTest, ASyncErrorWithoutAScreenWaitsForOne) {
    transport_.respond = [](const HttpCall&) {
        return Status(500, R"({"code":17,"title":"t","message":"m"})");
    };
    std::shared_ptr<RecordingScreen> screen;
    // Captured by reference, so the provider returns null at first and the real screen as soon as
    // one is assigned below.
    Tarvel::Screens::SetCurrentProvider([&screen] { return screen; });
    dm_->SyncTick();
    Pump(6);
    screen = std::make_shared<RecordingScreen>();
    Pump(2);
    EXPECT_EQ(screen->errors, 1);
    // Further frames must not show it again: the waiting error is used up once a screen has taken
    // it.
    Pump(2);
    EXPECT_EQ(screen->errors, 1);
}

TEST_F(CoreTest, RestoreDropsTheReplacedAccountsSnapshots) {
    PutSnapshot("638355968000000001", "Coin", {1});
    ::Data::User transferred;
    transferred.SetId(99);
    transferred.SetUUID(Tarvel::String("new"));
    const auto reply = transferred.SizedByteArray();
    transport_.respond = [&](const HttpCall&) { return Ok(reply); };
    // Has to exist before the restore starts, so that the messages logged along the way are among
    // the entries searched below.
    platform::engine::LogCapture log;
    Outcome o;
    o.Watch(dm_->Restore(platform::codec::Bytes{'s', 'e', 'c', 'r', 'e', 't'}));
    Pump(4);
    EXPECT_TRUE(o.completed);
    EXPECT_EQ(dm_->Owner->Id(), 99);
    // A file left here would go out with the next upload, although it belongs to the record that
    // was just replaced.
    EXPECT_TRUE(Snapshots().empty());
    EXPECT_FALSE(dm_->AssetList().has_value());
    // The transfer code gives access to an account, so it must not appear in any log message.
    for (const auto& e : log.Entries()) EXPECT_EQ(e.message.find("secret"), std::string::npos);

    // A refused code leaves the record as it was.
    transport_.respond = [](const HttpCall&) {
        return Status(400, R"({"code":3,"title":"t","message":"m"})");
    };
    Outcome refused;
    refused.Watch(dm_->Restore({'x'}));
    Pump(4);
    EXPECT_TRUE(Is<Tarvel::BadAccessException>(refused.error));
    // Still the account from the first restore: a refusal must surface as an error before the
    // record is touched.
    EXPECT_EQ(dm_->Owner->Id(), 99);
}

}  // namespace
}  // namespace coretest
