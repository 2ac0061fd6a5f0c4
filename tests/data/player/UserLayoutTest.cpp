// The player record's layout: keys, round trip, decoding rules, snapshots.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include "platform/widgets/Sound.h"

#include <fstream>
#include <limits>

#include "platform/base/Log.h"
#include "platform/codec/Base64.h"
#include "platform/codec/MsgPack.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/Json.h"
#include "serialization/Serializer.h"
#include "serialization/layouts/UserLayout.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using platform::codec::Bytes;
using platform::codec::Reader;
using platform::codec::Writer;
using UserPtr = std::shared_ptr<User>;

// The map keys in the order they are written. Order and spelling are part of the stored format, so
// a change here goes together with a change of the stored bytes below.
const std::vector<std::string> kKeys = {"Id",
                                        "UUID",
                                        "Name",
                                        "NickName",
                                        "Message",
                                        "Birthday",
                                        "Incentive",
                                        "MaxSilo",
                                        "MaxWarehouse",
                                        "MainChapterId",
                                        "TutorialCode",
                                        "Lv",
                                        "NextLv",
                                        "Coin",
                                        "Gem",
                                        "Tickets",
                                        "TargetHeroCode",
                                        "Exp",
                                        "Badges",
                                        "Avatar",
                                        "Item",
                                        "Option",
                                        "Events",
                                        "Reader",
                                        "Present",
                                        "Wagon",
                                        "Mapping",
                                        "Characters",
                                        "Follows",
                                        "Followers",
                                        "ExtendCode",
                                        "Like",
                                        "ExecLike",
                                        "Voice",
                                        "Se",
                                        "Bgm",
                                        "IsBot",
                                        "LastLoginTime",
                                        "Platform",
                                        "Language"};

// The elements (or key-value pairs) of a collection, in order.
template <class C>
auto Contents(const std::shared_ptr<C>& c) {
    // The type comes from what the iterator yields, so lists give elements and dictionaries give
    // pairs with Key and Value.
    std::vector<std::decay_t<decltype(*c->begin())>> out;
    // A missing collection gives an empty vector, the same as an empty one. Where that difference
    // matters, the caller has to compare the pointers itself.
    if (c) {
        for (const auto& e : *c) out.push_back(e);
    }
    return out;
}

// A record with a non-zero value under every key.
UserPtr FullRecord() {
    auto u = std::make_shared<User>();
    u->SetId(77);
    u->SetUUID("uuid-1");
    u->SetName("Hana");
    u->SetNickName("Flower shop");
    u->SetMessage("hello");
    u->SetBirthday("2000-01-02");
    u->SetIncentive(-3);
    u->SetMaxSilo(150);
    u->SetMaxWarehouse(160);
    u->SetMainChapterId(1020);
    u->SetTutorialCode(Data::TutorialCode::Tutorial18);
    u->SetLv(Data::Level{4, 400, 2, 1020, 3});
    u->SetNextLv(Data::Level{5, 900, 3, 1030, 4});
    u->SetCoin(Amount(12, 34));
    u->SetGem(Amount(5, 6));
    // The tickets are told apart by position, so each has a different split of paid and free: a
    // swapped entry or a lost part shows in the comparison.
    u->SetTickets(Tarvel::MakeArray<Data::Property>(
        {Amount(1, 0), Amount(0, 2), Amount(3, 3), Amount(0, 0)}));
    u->SetTargetHeroCode("c01");
    // Written past the setter, so no level rule runs. 555 lies between the 400 of level 4 and the
    // 900 of level 5, as it would in a real record.
    Data::UserFieldAccess::Exp(*u, 555);
    auto badges = std::make_shared<User::BadgeList>();
    Data::Badge badge;
    badge.Code = "lv";
    badge.Progress = 4;
    badge.Goal = Tarvel::MakeArray<Data::Goal>();
    badges->Add(badge);
    // Set after the level, coin and capacity setters, so no challenge step taken by them can move
    // the Progress of 4.
    u->SetBadges(badges);
    Data::Avatar avatar;
    avatar.Hair = "hair_a";
    u->SetAvatar(avatar);
    auto items = std::make_shared<User::ItemDictionary>();
    items->Add("wheat", Data::UserItem{"i1", "wheat", 7, 2, "", 0, 0, 0, false, nullptr,
                                       Data::SaveCategory::Shop});
    u->SetItem(items);
    auto options = std::make_shared<User::OptionDictionary>();
    options->Add("Pay", Data::Option{"o1", "Pay", true});
    u->SetOption(options);
    auto events = std::make_shared<User::EventDictionary>();
    events->Add("ev", Data::UserEvent{"e1", "ev", 10, 5});
    u->SetEvents(events);
    auto readers = std::make_shared<User::ReaderDictionary>();
    readers->Add(1020, Data::Reader{"r1", Data::StoryCategory::MainStory, "c01", 1, 1020, "", 2});
    u->SetReader(readers);
    auto presents = std::make_shared<User::PresentList>();
    presents->Add(Data::Present{"p1", "t", "d", "gem", 5, 0, 99});
    u->SetPresent(presents);
    auto wagons = std::make_shared<User::WagonList>();
    wagons->Add(Data::Wagon{"w1", "egg", 3, 10, 100, Data::WagonState::Shipping});
    u->SetWagon(wagons);
    auto mapping = std::make_shared<User::MappingList>();
    // Filled by position, so the order must follow the members of Data::UserItem. Its one slot has
    // a null recipe text, which has to survive as null and not turn into an empty string.
    Data::UserItem placed{"m1",
                          "field",
                          0,
                          0,
                          "1x2x0",
                          50,
                          1,
                          3,
                          true,
                          Tarvel::MakeArray<Data::UserCrafting>(
                              {Data::UserCrafting{"s1", Tarvel::String(), 9, 1, true}}),
                          Data::SaveCategory::Shop};
    mapping->Add(placed);
    u->SetMapping(mapping);
    auto characters = std::make_shared<User::CharacterDictionary>();
    characters->Add("c01", Data::UserHero{"h1", "c01", 30, 2});
    u->SetCharacters(characters);
    auto follows = std::make_shared<User::FriendList>();
    follows->Add(Data::Friend{"f1", 5, "AAAA"});
    u->SetFollows(follows);
    auto followers = std::make_shared<User::FriendList>();
    // This friend has a null text where the followed one has "AAAA", so both forms go through the
    // encoding.
    followers->Add(Data::Friend{"f2", 6, Tarvel::String()});
    u->SetFollowers(followers);
    u->SetExtendCode("EXT-1");
    u->SetLike(8);
    u->SetExecLike(9);
    u->SetVoice(Data::Audio{0.25f});
    u->SetSe(Data::Audio{0.75f});
    u->SetBgm(Data::Audio{0.5f});
    u->SetIsBot(true);
    u->SetLastLoginTime(1714554000);
    u->SetPlatform("Android");
    u->SetLanguage("Japanese");
    return u;
}

// Compares through the getters. Inside collections some entries are compared in part: badges by
// Code and Progress, inventory items by Count, placed objects by Position, IsDeleted and
// Craftings. A new key needs a line here, or a round trip that loses it would go unnoticed. A
// failed ASSERT leaves only this helper.
void ExpectSameKeys(const User& a, const User& b) {
    EXPECT_EQ(a.Id(), b.Id());
    EXPECT_EQ(a.UUID(), b.UUID());
    EXPECT_EQ(a.Name(), b.Name());
    EXPECT_EQ(a.NickName(), b.NickName());
    EXPECT_EQ(a.Message(), b.Message());
    EXPECT_EQ(a.Birthday(), b.Birthday());
    EXPECT_EQ(a.Incentive(), b.Incentive());
    EXPECT_EQ(a.MaxSilo(), b.MaxSilo());
    EXPECT_EQ(a.MaxWarehouse(), b.MaxWarehouse());
    EXPECT_EQ(a.MainChapterId(), b.MainChapterId());
    EXPECT_EQ(a.TutorialCode(), b.TutorialCode());
    EXPECT_EQ(a.Lv(), b.Lv());
    EXPECT_EQ(a.NextLv(), b.NextLv());
    EXPECT_EQ(a.Coin(), b.Coin());
    EXPECT_EQ(a.Gem(), b.Gem());
    // Both must be missing or both present before they are dereferenced below.
    ASSERT_EQ(a.Tickets() == nullptr, b.Tickets() == nullptr);
    if (a.Tickets()) {
        EXPECT_EQ(*a.Tickets(), *b.Tickets());
    }
    EXPECT_EQ(a.TargetHeroCode(), b.TargetHeroCode());
    EXPECT_EQ(a.Exp(), b.Exp());
    const auto ba = Contents(a.Badges()), bb = Contents(b.Badges());
    ASSERT_EQ(ba.size(), bb.size());
    for (std::size_t i = 0; i < ba.size(); ++i) {
        EXPECT_EQ(ba[i].Code, bb[i].Code);
        EXPECT_EQ(ba[i].Progress, bb[i].Progress);
    }
    EXPECT_EQ(a.Avatar(), b.Avatar());
    // Contents makes a missing dictionary look empty, so the pointers are compared first.
    ASSERT_EQ(a.Item() == nullptr, b.Item() == nullptr);
    ASSERT_EQ(Contents(a.Item()).size(), Contents(b.Item()).size());
    // Looked up by key, so the order of the entries does not matter. The sizes are equal by now,
    // so an extra entry on either side has already failed.
    for (const auto& p : Contents(a.Item())) EXPECT_EQ(b.Item()->Get(p.Key).Count, p.Value.Count);
    EXPECT_EQ(Contents(a.Option()), Contents(b.Option()));
    EXPECT_EQ(Contents(a.Events()), Contents(b.Events()));
    EXPECT_EQ(Contents(a.Reader()), Contents(b.Reader()));
    EXPECT_EQ(Contents(a.Present()), Contents(b.Present()));
    EXPECT_EQ(Contents(a.Wagon()), Contents(b.Wagon()));
    const auto ma = Contents(a.Mapping()), mb = Contents(b.Mapping());
    ASSERT_EQ(ma.size(), mb.size());
    for (std::size_t i = 0; i < ma.size(); ++i) {
        EXPECT_EQ(ma[i].Position, mb[i].Position);
        EXPECT_EQ(ma[i].IsDeleted, mb[i].IsDeleted);
        ASSERT_EQ(Tarvel::Length(ma[i].Craftings), Tarvel::Length(mb[i].Craftings));
        if (ma[i].Craftings) {
            EXPECT_EQ(*ma[i].Craftings, *mb[i].Craftings);
        }
    }
    EXPECT_EQ(Contents(a.Characters()), Contents(b.Characters()));
    EXPECT_EQ(Contents(a.Follows()), Contents(b.Follows()));
    EXPECT_EQ(Contents(a.Followers()), Contents(b.Followers()));
    EXPECT_EQ(a.ExtendCode(), b.ExtendCode());
    EXPECT_EQ(a.Like(), b.Like());
    EXPECT_EQ(a.ExecLike(), b.ExecLike());
    EXPECT_EQ(a.Voice(), b.Voice());
    EXPECT_EQ(a.Se(), b.Se());
    EXPECT_EQ(a.Bgm(), b.Bgm());
    EXPECT_EQ(a.IsBot(), b.IsBot());
    EXPECT_EQ(a.LastLoginTime(), b.LastLoginTime());
    EXPECT_EQ(a.Platform(), b.Platform());
    EXPECT_EQ(a.Language(), b.Language());
}

// Works on the plain form only, where the bytes open with the map header. Skip passes over one
// whole value, nested maps and arrays included, so the reader stands on the next key each time.
std::vector<std::string> KeysOf(const Bytes& bytes) {
    Reader r(bytes);
    const std::uint32_t n = r.ReadMapHeader();
    std::vector<std::string> keys;
    for (std::uint32_t i = 0; i < n; ++i) {
        keys.emplace_back(r.ReadStringView());
        r.Skip();
    }
    return keys;
}

// The encoding of u with the value under `key` replaced by `raw`.
Bytes WithValue(const User& u, const std::string& key, const Bytes& raw) {
    const Bytes plain = u.SizedByteArray();
    Reader r(plain);
    Writer w;
    const std::uint32_t n = r.ReadMapHeader();
    w.WriteMapHeader(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::string k(r.ReadStringView());
        w.WriteString(k);
        // Marks where the value begins. After Skip the reader stands behind it, and the bytes in
        // between are copied unchanged unless this is the key to replace.
        const std::size_t start = r.Position();
        r.Skip();
        if (k == key)
            w.WriteRaw(raw);
        else
            w.WriteRaw(platform::codec::ByteView(plain.data() + start, r.Position() - start));
    }
    // The header keeps its count because values are swapped and none are added. A key that does
    // not occur gives back the encoding as it was.
    return w.Take();
}

class UserLayoutTest : public UserTest {};

// The encoding of FullRecord() as Base64, compared in FixedRecordsEncodeToTheStoredBytes. A change
// to a value in FullRecord, to the order of the keys or to how a number is written makes that test
// fail.
const std::string kStoredFullRecord =
    "3gAooklkTaRVVUlEpnV1aWQtMaROYW1lpEhhbmGoTmlja05hbWWrRmxvd2VyIHNob3CnTWVzc2FnZaVoZWxsb6hC"
    "aXJ0aGRheaoyMDAwLTAxLTAyqUluY2VudGl2Zf2nTWF4U2lsb8yWrE1heFdhcmVob3VzZcygrU1haW5DaGFwdGVy"
    "SWTNA/ysVHV0b3JpYWxDb2RlEqJMdoWiTHYEo0V4cM0BkKZGb2xsb3cCqUNoYXB0ZXJJZM0D/KxNaXNzaW9uQ291"
    "bnQDpk5leHRMdoWiTHYFo0V4cM0DhKZGb2xsb3cDqUNoYXB0ZXJJZM0EBqxNaXNzaW9uQ291bnQEpENvaW6CqFB1"
    "cmNoYXNlDKtOb25QdXJjaGFzZSKjR2VtgqhQdXJjaGFzZQWrTm9uUHVyY2hhc2UGp1RpY2tldHOUgqhQdXJjaGFz"
    "ZQGrTm9uUHVyY2hhc2UAgqhQdXJjaGFzZQCrTm9uUHVyY2hhc2UCgqhQdXJjaGFzZQOrTm9uUHVyY2hhc2UDgqhQ"
    "dXJjaGFzZQCrTm9uUHVyY2hhc2UArlRhcmdldEhlcm9Db2Rlo2MwMaNFeHDNAiumQmFkZ2VzkYmiSWTAokx2AKRD"
    "b2Rlomx2pE5hbWXAqFByb2dyZXNzBKRXZWVrwKVMaW1pdACkR29hbJClSW5kZXgApkF2YXRhcouiSWTApEhhaXKm"
    "aGFpcl9hpEZhY2XApURyZXNzwKRTa2luwKNIYXTAqE5lY2tsYWNlwKdHbGFzc2VzwKdFYXJyaW5nwKRIYW5kwKNC"
    "YWfApEl0ZW2BpXdoZWF0i6JJZKJpMaRDb2RlpXdoZWF0pUNvdW50B6VMaW1pdAKoUG9zaXRpb26gp0ZpeFRpbWUA"
    "rk9wZXJhdGlvbkNvdW50AKVTdGF0ZQCpSXNEZWxldGVkwqlDcmFmdGluZ3PArFNhdmVDYXRlZ29yeQCmT3B0aW9u"
    "gaNQYXmDoklkom8xpENvZGWjUGF5pEZsYWfDpkV2ZW50c4GiZXaEoklkomUxpENvZGWiZXalUG9pbnQKqUtlZXBQ"
    "b2ludAWmUmVhZGVygc0D/IeiSWSicjGoQ2F0ZWdvcnkBpENvZGWjYzAxqVNlY3Rpb25JZAGpQ2hhcHRlcklkzQP8"
    "pVN0aWxsoKVDb3VudAKnUHJlc2VudJGHoklkonAxpVRpdGxloXSrRGVzY3JpcHRpb26hZKRDb2Rlo2dlbaVDb3Vu"
    "dAWlU3RhdGUAq0NyZWF0ZWRUaW1lY6VXYWdvbpGGoklkoncxpENvZGWjZWdnpUNvdW50A6RDb2luCqtDcmVhdGVk"
    "VGltZWSlU3RhdGUBp01hcHBpbmeRi6JJZKJtMaRDb2RlpWZpZWxkpUNvdW50AKVMaW1pdACoUG9zaXRpb26lMXgy"
    "eDCnRml4VGltZTKuT3BlcmF0aW9uQ291bnQBpVN0YXRlA6lJc0RlbGV0ZWTDqUNyYWZ0aW5nc5GFoklkonMxqVNl"
    "cmlhbGl6ZcCnRml4VGltZQmlU3RhdGUBqUlzQm9va2luZ8OsU2F2ZUNhdGVnb3J5AKpDaGFyYWN0ZXJzgaNjMDGE"
    "oklkomgxpENvZGWjYzAxpExvdmUeokx2AqdGb2xsb3dzkYOiSWSiZjGsRnJpZW5kVXNlcklkBalTZXJpYWxpemWk"
    "QUFBQalGb2xsb3dlcnORg6JJZKJmMqxGcmllbmRVc2VySWQGqVNlcmlhbGl6ZcCqRXh0ZW5kQ29kZaVFWFQtMaRM"
    "aWtlCKhFeGVjTGlrZQmlVm9pY2WCpEZsYWfDplZvbHVtZco+gAAAolNlgqRGbGFnw6ZWb2x1bWXKP0AAAKNCZ22C"
    "pEZsYWfDplZvbHVtZco/AAAApUlzQm90w61MYXN0TG9naW5UaW1lzmYyBJCoUGxhdGZvcm2nQW5kcm9pZKhMYW5n"
    "dWFnZahKYXBhbmVzZQ==";
// Length and hash take the place of the full encoding of WideRecord(), which is too long to keep
// here. Both belong to that function's exact values and change with them.
constexpr std::size_t kStoredWideSize = 268252;
constexpr std::uint64_t kStoredWideHash = 16652533109994216381ull;

TEST_F(UserLayoutTest, MapOfFortyKeysInKeyOrder) {
    const User fresh;
    const Bytes bytes = fresh.SizedByteArray();
    ASSERT_GE(bytes.size(), 3u);
    // 0xDE opens a MessagePack map with a 16-bit count, high byte first: 0x00 and 0x28 make 40.
    // The short one-byte header ends at 15 entries.
    EXPECT_EQ(bytes[0], 0xDE);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0x28);
    EXPECT_EQ(KeysOf(bytes), kKeys);
    EXPECT_EQ(Tarvel::Formatters::KeyCount<Data::User>(), 40u);
}

TEST_F(UserLayoutTest, EveryKeySurvivesARoundTrip) {
    const auto full = FullRecord();
    const auto back = User::Deserialize(full->SizedByteArray(), false);
    ASSERT_TRUE(back);
    ExpectSameKeys(*full, *back);
    // Storage totals, the selected chapter and the subjects have no key, so a decoded record
    // starts without them. Whoever needs the totals has to recount.
    EXPECT_EQ(back->SiloCount(), 0);
    EXPECT_EQ(back->WarehouseCount(), 0);
    EXPECT_FALSE(back->SelectedChapterId());
    EXPECT_FALSE(back->ObserveProperty());
}

TEST_F(UserLayoutTest, NilAbsentAndEmptyForms) {
    // 0xC0 is the MessagePack nil. It stands for no record at all, and the reader for compressed
    // data accepts it in its plain form as well.
    const Bytes nil = {0xC0};
    EXPECT_EQ(User::Deserialize(nil, false), nullptr);
    EXPECT_EQ(User::Deserialize(nil, true), nullptr);
    EXPECT_EQ(Tarvel::MessagePackSerializer::Serialize<UserPtr>(nullptr), nil);

    // 0x80 is a map with no entries. Unlike nil it gives a record, with each absent key left at
    // its zero value.
    const Bytes empty = {0x80};
    const auto zero = User::Deserialize(empty, false);
    ASSERT_TRUE(zero);
    ExpectSameKeys(User(), *zero);
    EXPECT_FALSE(zero->Badges());
    EXPECT_FALSE(zero->NextLv());

    // The collections of a record without them come back as none, not empty.
    const User fresh;
    // Load makes empty collections for the own record, but decoding does not, so code that works
    // on a decoded record has to check for null.
    const auto back = User::Deserialize(fresh.SizedByteArray(), false);
    EXPECT_FALSE(back->Item());
    EXPECT_FALSE(back->Mapping());
    EXPECT_FALSE(back->Tickets());
}

TEST_F(UserLayoutTest, NilLevelIsRefusedNilNextLevelIsAbsent) {
    const auto full = FullRecord();
    try {
        // Lv is a plain value and has no form for nil, so the decode stops with an exception and
        // does not fall back to a zero level. NextLv is optional and takes nil as no next level.
        User::Deserialize(WithValue(*full, "Lv", {0xC0}), false);
        FAIL() << "expected a refusal";
    } catch (const platform::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "typecode is null, struct not supported");
    }
    const auto back = User::Deserialize(WithValue(*full, "NextLv", {0xC0}), false);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->NextLv());
}

// Decoding used to run the experience setter after NextLv, which ignores the
// value at the top level: such a record came back with Exp 0.
TEST_F(UserLayoutTest, TopLevelRecordKeepsItsExperience) {
    auto top = FullRecord();
    // No next level is how a record at the top level looks.
    top->SetNextLv(std::nullopt);
    const auto back = User::Deserialize(top->SizedByteArray(), false);
    EXPECT_EQ(back->Exp(), 555);
    // Without a next level there is no distance to measure, so NowExp gives a fixed value while
    // the stored total stays 555.
    EXPECT_EQ(back->NowExp(), User::kTopLevelExp);
}

// No rule with side effects runs inside a decode: a total past the next
// threshold stays as read (no level table is read, nothing is granted), and the
// challenge steps of MaxSilo and Coin do not run.
TEST_F(UserLayoutTest, DecodingRunsNoRules) {
    auto u = FullRecord();
    Data::Badge spread;
    spread.Code = "spread_silo";
    spread.Goal = Tarvel::MakeArray<Data::Goal>();
    // Lands at index 1, behind the badge FullRecord already holds.
    u->Badges()->Add(spread);
    // 0xCD opens an unsigned 16-bit number, high byte first: 39 * 256 + 16 = 10000. Changing the
    // bytes gives a total past the next level that no setter has seen.
    const Bytes plain = WithValue(*u, "Exp", {0xCD, 0x27, 0x10});  // 10000 > NextLv 900
    const auto back = User::Deserialize(plain, false);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Exp(), 10000);
    EXPECT_EQ(back->Lv().Lv, 4);
    // Decoding stores MaxSilo directly. Had its setter run after the badges were there, this step
    // would have been counted.
    EXPECT_EQ(back->Badges()->Get(1).Progress, 0);
    EXPECT_EQ(back->MainChapterId(), 1020);
}

// Decoding any record used to set the global sound-effect volume.
TEST_F(UserLayoutTest, DecodingLeavesTheGlobalVolumeAlone) {
    user->SetSe(Data::Audio{0.4f});
    // Building this record calls SetSe with 0.75, so the check at the end also shows that a setter
    // on another record does not reach the global volume.
    const auto other = FullRecord();  // Se 0.75
    const auto back = User::Deserialize(other->SizedByteArray(), false);
    EXPECT_FLOAT_EQ(back->Se().Volume, 0.75f);
    EXPECT_FLOAT_EQ(platform::widgets::Sound::EffectVolume(), 0.4f);
}

TEST_F(UserLayoutTest, ReaderKeysAreIntegers) {
    auto u = std::make_shared<User>();
    auto readers = std::make_shared<User::ReaderDictionary>();
    readers->Add(1020, Data::Reader{});
    u->SetReader(readers);
    const Bytes bytes = u->SizedByteArray();
    Reader r(bytes);
    const std::uint32_t n = r.ReadMapHeader();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::string key(r.ReadStringView());
        // Values under other keys are skipped whole, which keeps the reader in step with the keys.
        if (key != "Reader") {
            r.Skip();
            continue;
        }
        ASSERT_EQ(r.ReadMapHeader(), 1u);
        // The key is written as a number, not as the text "1020". A reader that expects string
        // keys, as in the other dictionaries, would fail here.
        EXPECT_EQ(r.PeekKind(), platform::codec::Kind::UInt);
        EXPECT_EQ(r.ReadInt64(), 1020);
        // Leaves the test once the key was found, so the FAIL below is reached only when it is
        // missing.
        return;
    }
    FAIL() << "no Reader key";
}

TEST_F(UserLayoutTest, DecodedCollectionsReportToTheDecodedRecord) {
    const auto back = User::Deserialize(FullRecord()->SizedByteArray(), false);
    // Decoding makes no subjects, and the Recorder subscribes only to those that exist, so this
    // call has to come before it.
    Data::UserAccess::createSubjects(*back);
    Recorder rec(*back);
    back->Wagon()->Add(Data::Wagon{});
    back->Followers()->Add(Data::Friend{});  // plain: no hook
    EXPECT_EQ(rec.topics, std::vector<Target>{Target::Wagon});
}

TEST_F(UserLayoutTest, LzFormAndArrayOfRecords) {
    const auto full = FullRecord();
    const Bytes packed = Tarvel::LZ4MessagePackSerializer::Serialize<UserPtr>(full);
    EXPECT_TRUE(platform::codec::IsLz4Container(packed));
    ExpectSameKeys(*full, *User::Deserialize(packed, true));
    // The caller must say which form it passes: the plain reader refuses a compressed container
    // and does not detect it by itself.
    EXPECT_ANY_THROW(User::Deserialize(packed, false));

    // The null entry must come back as null and keep its place, so that positions in the array
    // still match.
    const auto list = Tarvel::MakeArray<UserPtr>({full, nullptr});
    const auto back = Tarvel::MessagePackSerializer::Deserialize<Tarvel::Array<UserPtr>>(
        Tarvel::MessagePackSerializer::Serialize(list));
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0]->Name(), "Hana");
    EXPECT_EQ((*back)[1], nullptr);
}

TEST_F(UserLayoutTest, TopicsAreWrittenAsIntegers) {
    const Bytes bytes = Tarvel::MessagePackSerializer::Serialize(Target::Event);
    // The topic takes a single byte holding its number, just as 0x0E below stands for 14.
    // Renumbering the values of Target would therefore change what existing data means.
    EXPECT_EQ(bytes, Bytes{26});
    EXPECT_EQ(Tarvel::MessagePackSerializer::Deserialize<Target>(Bytes{0x0E}), Target::Followers);
}

TEST_F(UserLayoutTest, BrokenInputFailsWholly) {
    Bytes bytes = FullRecord()->SizedByteArray();
    // Cuts the map in the middle. Its header still promises 40 entries, so the reader runs out of
    // bytes and must throw and not hand back a record filled halfway.
    bytes.resize(bytes.size() / 2);
    EXPECT_ANY_THROW(User::Deserialize(bytes, false));
    // 0x05 is the number 5 where a string belongs. The map around it is intact, so this tests the
    // type check alone.
    EXPECT_ANY_THROW(User::Deserialize(WithValue(*FullRecord(), "Name", {0x05}), false));
}

TEST_F(UserLayoutTest, JsonRoundTrip) {
    const auto full = FullRecord();
    const auto json = Tarvel::Formatters::ToJson(full);
    EXPECT_EQ(json["Name"], "Hana");
    // JSON allows only strings as object keys, so the number 1020 is written as text and has to be
    // turned back into a number when it is read.
    EXPECT_EQ(json["Reader"].begin().key(), "1020");
    const auto back = Tarvel::Formatters::FromJson<UserPtr>(json);
    ExpectSameKeys(*full, *back);
}

// FullRecord with placed objects whose values take every integer width of
// both signs and every string form, one empty and one absent list.
UserPtr WideRecord() {
    auto u = FullRecord();
    // The values sit on both sides of the points where MessagePack changes the width of a number:
    // 127 fits in one byte and 128 needs a prefix, -32 fits and -33 does not, and so on up to 64
    // bits.
    const std::int64_t values[] = {
        0,   1,   127,  128,  255,    256,    65535,       65536,       4294967295, 4294967296, -1,
        -32, -33, -128, -129, -32768, -32769, -2147483648, -2147483649, INT64_MIN,  INT64_MAX};
    // The same for strings: up to 31 bytes the length sits in the first byte, up to 255 it takes
    // one more byte, up to 65535 two, and beyond that four.
    const std::size_t lengths[] = {0, 1, 31, 32, 255, 256, 65535, 65536};
    std::int32_t n = 0;
    for (const std::int64_t v : values) {
        Data::UserItem placed;
        // There are 21 values and 8 lengths, so the index wraps and each length is used at least
        // twice. The letter changes with n, so two texts of equal length still differ.
        placed.Id = std::string(lengths[n % 8], static_cast<char>('a' + n % 26));
        placed.Code = "obj" + std::to_string(n);
        placed.Count = v;
        placed.Limit = -v / 3;
        placed.FixTime = v;
        // Flips some low bits, so the field never equals Count: 0 becomes 85. If the two fields
        // were swapped, the bytes would change.
        placed.OperationCount = v ^ 0x55;
        // The shift comes before the narrowing to 32 bits, so 65536 is stored as 8192.
        placed.State = static_cast<std::int32_t>(v >> 3);
        placed.IsDeleted = n % 2 == 0;
        // The remainder picks one of three forms: 0 gives two slots, 1 an empty array, and 2 sets
        // nothing and leaves Craftings absent.
        if (n % 3 == 0)
            placed.Craftings = Tarvel::MakeArray<Data::UserCrafting>(
                {Data::UserCrafting{"s", "c2xvdA==", v, n, true},
                 Data::UserCrafting{Tarvel::String(), Tarvel::String(), -v, -n, false}});
        else if (n % 3 == 1)
            placed.Craftings = Tarvel::MakeArray<Data::UserCrafting>();
        u->Mapping()->Add(placed);
        ++n;
    }
    // Present but empty, while Follows below is absent. The two are encoded differently, and the
    // stored bytes hold both forms.
    u->SetOption(std::make_shared<User::OptionDictionary>());
    u->SetFollows(nullptr);
    u->SetVoice(Data::Audio{-1.5e-7f});
    return u;
}

// 64-bit FNV-1a of the bytes: a fixed record's encoding is compared by it.
std::uint64_t Fnv1a(const Bytes& bytes) {
    // The start value and the multiplier are those of the published 64-bit FNV-1a. Each byte is
    // mixed in by XOR before the multiplication, and the product wraps at 64 bits, which is
    // defined for unsigned numbers.
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// The player file and every snapshot hold these bytes, and the server reads
// them: the encoding of a fixed record never changes.
TEST_F(UserLayoutTest, FixedRecordsEncodeToTheStoredBytes) {
    const Bytes full = FullRecord()->SizedByteArray();
    EXPECT_EQ(platform::codec::Base64Encode(full), kStoredFullRecord);
    const Bytes wide = WideRecord()->SizedByteArray();
    // A wrong length points to a lost or added value or a changed width; a right length with a
    // wrong hash points to changed content.
    EXPECT_EQ(wide.size(), kStoredWideSize);
    EXPECT_EQ(Fnv1a(wide), kStoredWideHash);

    // Into a buffer used before, larger and smaller, the same bytes.
    Bytes reused(wide.size() + 4096, 0xEE);
    // The buffer starts longer than needed and full of 0xEE, so a writer that does not cut it to
    // length leaves a tail that fails the comparison. The next two calls make it grow and then
    // shrink again.
    FullRecord()->SizedByteArrayInto(reused);
    EXPECT_EQ(reused, full);
    WideRecord()->SizedByteArrayInto(reused);
    EXPECT_EQ(reused, wide);
    FullRecord()->SizedByteArrayInto(reused);
    EXPECT_EQ(reused, full);
}

// Records of other players never keep their account codes.
TEST_F(UserLayoutTest, OtherPlayersLoseUuidAndExtendCode) {
    const auto full = FullRecord();
    const auto other = User::DeserializeOther(full->SizedByteArray());
    // The codes come back as null and not as empty strings, although the bytes passed in contain
    // both.
    EXPECT_TRUE(other->UUID().IsNull());
    EXPECT_TRUE(other->ExtendCode().IsNull());
    EXPECT_EQ(other->Name(), "Hana");
    // A nil gives no record, as in Deserialize, so the step that removes the codes must not touch
    // the missing record.
    EXPECT_EQ(User::DeserializeOther(Bytes{0xC0}), nullptr);
}

TEST_F(UserLayoutTest, FriendSnapshotHoldsTheReducedRecord) {
    const auto full = FullRecord();
    const std::string text = full->Serialize();
    // The text has to stay on one line, so the Base64 must come without line breaks.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // The friend entry carries the other player's record as text, and User() decodes it on
    // request. What the text leaves out cannot be recovered from the entry.
    Data::Friend f{"f", 77, text};
    const auto snap = f.User();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->Id(), 77);
    EXPECT_EQ(snap->Name(), "Hana");
    EXPECT_EQ(snap->NickName(), "Flower shop");
    EXPECT_EQ(snap->Like(), 8);
    // Not the farm or the wagons of the player: a follow entry never carries them.
    EXPECT_FALSE(snap->Wagon());
    EXPECT_FALSE(snap->Mapping());
    EXPECT_TRUE(snap->IsBot());
    EXPECT_EQ(snap->TargetHeroCode(), "c01");
    EXPECT_EQ(snap->TutorialCode(), Data::TutorialCode::Tutorial18);
    EXPECT_EQ(snap->Lv(), full->Lv());
    // Everything else at its zero value.
    EXPECT_TRUE(snap->UUID().IsNull());
    EXPECT_TRUE(snap->Message().IsNull());
    EXPECT_EQ(snap->Exp(), 0);
    EXPECT_FALSE(snap->NextLv());
    EXPECT_FALSE(snap->Tickets());
    EXPECT_FALSE(snap->Item());
    EXPECT_EQ(snap->Coin(), Data::Property{});
    // The zero value here is silence, not the 0.5 a new own record starts with.
    EXPECT_EQ(snap->Voice().Volume, 0.0f);
    EXPECT_TRUE(snap->ExtendCode().IsNull());
}

// The snapshot used to store the source's lists through the collection setters,
// taking their change hooks over to the temporary record.
TEST_F(UserLayoutTest, FriendSnapshotLeavesTheSourceHooksIntact) {
    user->SetName("Own");
    // Built after SetName, so that change is not in the list of topics compared at the end.
    Recorder rec(*user);
    // Serialize sits between the subscription and the two Adds. The final list must hold exactly
    // Wagon and Mapping, which shows that the lists still report to user and that Serialize itself
    // published nothing.
    const std::string text = user->Serialize();
    EXPECT_FALSE(text.empty());
    user->Wagon()->Add(Data::Wagon{});
    user->Mapping()->Add(Data::UserItem{});
    EXPECT_EQ(rec.topics, (std::vector<Target>{Target::Wagon, Target::Mapping}));
}

TEST_F(UserLayoutTest, FriendSnapshotErrors) {
    // Three stages can fail, each in its own way: no text at all, text that is not Base64, and
    // proper Base64 whose content is a number and not a record.
    EXPECT_THROW(Data::Friend{}.User(), platform::ArgumentNullException);
    // The extra parentheses are needed because the macro would otherwise split its argument at the
    // commas inside the braces.
    EXPECT_THROW((Data::Friend{"f", 1, "not base64!"}.User()), platform::FormatException);
    const std::string garbage = platform::codec::Base64Encode(Bytes{0x05});
    EXPECT_ANY_THROW((Data::Friend{"f", 1, garbage}.User()));
}

// ---- The player file -----------------------------------------------------

class UserFileTest : public UserTest {
  protected:
    fs::path Private() const { return folder.path() / "private"; }
    // The file system lists names in no fixed order, so they are sorted before a test compares
    // them. The iterator throws when the folder does not exist, so a test has to save or create it
    // first.
    std::vector<std::string> FilesInPrivate() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Private()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(UserFileTest, FreshRecordWithoutAFile) {
    // Set before a second Load, because the fixture's own record was made before these values were
    // known.
    platform::engine::Application::SetPlatform("Android");
    platform::engine::Application::SetSystemLanguage("Japanese");
    const auto fresh = User::Load();
    EXPECT_EQ(fresh->Platform(), "Android");
    EXPECT_EQ(fresh->Language(), "Japanese");
    EXPECT_FLOAT_EQ(fresh->Voice().Volume, 0.5f);
    EXPECT_FLOAT_EQ(fresh->Se().Volume, 0.5f);
    EXPECT_FLOAT_EQ(fresh->Bgm().Volume, 0.5f);
    // Load passes the volume of the own record on to the global setting, which decoding alone does
    // not do.
    EXPECT_FLOAT_EQ(platform::widgets::Sound::EffectVolume(), 0.5f);
    EXPECT_TRUE(fresh->Badges() && fresh->Item() && fresh->Option() && fresh->Events() &&
                fresh->Reader() && fresh->Present() && fresh->Wagon() && fresh->Mapping() &&
                fresh->Characters() && fresh->Follows() && fresh->Followers());
    EXPECT_EQ(fresh->Item()->Count() + fresh->Mapping()->Count() + fresh->Follows()->Count(), 0);
    EXPECT_EQ(fresh->TutorialCode(), Data::TutorialCode::None);
    EXPECT_FALSE(fresh->Tickets());
    EXPECT_FALSE(fresh->NextLv());
    EXPECT_TRUE(fresh->ObserveProperty() && fresh->ObserveBehavior() && fresh->ObserveException() &&
                fresh->ObserveHero() && fresh->ObserveChallenge());
    // TearDown disposes only of the fixture's user, so a record loaded by the test itself has to
    // be released here.
    fresh->Dispose();
}

TEST_F(UserFileTest, SaveThenLoadKeepsEveryKeyAndOwnerOnlyModes) {
    const auto full = FullRecord();
    // This value and the selected chapter have no key in the layout. They are set so that the
    // checks after loading can show that they were not stored.
    full->SetSiloCount(5);
    full->SetSelectedChapterId(3);
    full->Save();
    const std::string path = User::UserPath();
    EXPECT_EQ(path, Private().string() + "/user.bin");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type from the mode. 0600 lets only the owner read and write, and
    // the folder needs 0700, since entering a folder takes the execute bit.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(Private().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(FilesInPrivate(), std::vector<std::string>{"user.bin"});  // no temporary left

    const auto back = User::Load();
    ExpectSameKeys(*full, *back);
    EXPECT_EQ(back->SiloCount(), 0);
    EXPECT_FALSE(back->SelectedChapterId());
    EXPECT_FLOAT_EQ(platform::widgets::Sound::EffectVolume(), 0.75f);  // the own record's volume
    // The loaded record is the own one: it has subjects and its hooks publish.
    Recorder rec(*back);
    back->Item()->Add("egg", Data::UserItem{});
    EXPECT_EQ(rec.topics, std::vector<Target>{Target::Item});
    back->Dispose();
}

TEST_F(UserFileTest, SaveReplacesTheFileAndLogsNoAccountCodes) {
    user->SetUUID("secret-uuid");
    user->SetExtendCode("secret-code");
    // Starts after the setters, so only what the saves write to the log is captured.
    platform::engine::LogCapture log;
    user->Save();
    user->SetName("Second");
    user->Save();
    EXPECT_TRUE(log.Contains(platform::engine::LogLevel::Info, "save:" + User::UserPath()));
    for (const auto& e : log.Entries()) {
        // Both codes begin with "secret", so one search covers the two of them.
        EXPECT_EQ(e.message.find("secret"), std::string::npos) << e.message;
    }
    EXPECT_EQ(User::Load()->Name(), "Second");
    EXPECT_EQ(FilesInPrivate(), std::vector<std::string>{"user.bin"});
}

// What Load makes of each kind of player file: a missing one starts a fresh
// record; one that cannot be read passes the error on and stays untouched (a
// passing fault must not start a new game); one read whole that does not
// decode is kept aside, never deleted, and the fresh record names it.
TEST_F(UserFileTest, LoadByKindOfPlayerFile) {
    enum class Expect { Loaded, Fresh, KeptAside, Fails };
    // Runs once, on the spot, and keeps the bytes of a real saved file. The valid and truncated
    // cases are made from them, so they follow the layout when it changes.
    const auto valid = [&] {
        const auto full = FullRecord();
        full->Save();
        std::ifstream in(User::UserPath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    fs::remove(User::UserPath());
    // The truncated case writes half of these bytes, so there must be enough of them for the half
    // to be a started record.
    ASSERT_GT(valid.size(), 16u);
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
        Expect expect;
    } cases[] = {
        {"missing", [](const std::string&) {}, Expect::Fresh},
        {"valid", [&](const std::string& path) { std::ofstream(path, std::ios::binary) << valid; },
         Expect::Loaded},
        // A folder in its place: opening works, reading fails (EISDIR), also
        // for root, for whom a mode of 000 would not stop the read.
        {"unreadable",
         [](const std::string& path) {
             fs::create_directories(path);
             std::ofstream(fs::path(path) / "inside") << "x";
         },
         Expect::Fails},
        {"truncated",
         [&](const std::string& path) {
             std::ofstream(path, std::ios::binary) << valid.substr(0, valid.size() / 2);
         },
         Expect::KeptAside},
        {"garbage",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << "garbage that is no record";
         },
         Expect::KeptAside},
        {"nil", [](const std::string& path) { std::ofstream(path, std::ios::binary) << '\xC0'; },
         Expect::KeptAside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind. A file kept aside by one case would otherwise
        // break the count of exactly one in the next.
        fs::remove_all(Private());
        fs::create_directories(Private());
        const std::string path = User::UserPath();
        c.make(path);
        const auto before = FilesInPrivate();
        platform::engine::LogCapture log;
        std::shared_ptr<User> loaded;
        if (c.expect == Expect::Fails) {
            EXPECT_THROW(User::Load(), platform::IOException);
            EXPECT_EQ(FilesInPrivate(), before);  // left exactly as it was
            EXPECT_TRUE(fs::is_directory(path));
            // There is no record to examine or dispose of, so the rest of the loop is skipped.
            continue;
        }
        loaded = User::Load();
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->ObserveProperty() && loaded->Item() && loaded->Mapping());
        switch (c.expect) {
            case Expect::Loaded:
                EXPECT_EQ(loaded->Name(), "Hana");
                EXPECT_EQ(loaded->KeptPlayerFile(), "");
                break;
            case Expect::Fresh:
                EXPECT_EQ(loaded->Id(), 0);
                EXPECT_EQ(loaded->KeptPlayerFile(), "");
                // A missing file is the normal first start and must not be logged as an error.
                EXPECT_EQ(log.Count(platform::engine::LogLevel::Error), 0u);
                break;
            case Expect::KeptAside: {
                EXPECT_EQ(loaded->Id(), 0);
                EXPECT_GE(log.Count(platform::engine::LogLevel::Error), 1u);
                const auto files = FilesInPrivate();
                ASSERT_EQ(files.size(), 1u);
                // rfind with start position 0 can match only at the beginning, so this tests the
                // prefix. The rest of the name is left open.
                EXPECT_EQ(files[0].rfind("user.bin.bad-", 0), 0u) << files[0];
                EXPECT_EQ(loaded->KeptPlayerFile(), (Private() / files[0]).string());
                std::ifstream kept(Private() / files[0], std::ios::binary);
                const std::string content((std::istreambuf_iterator<char>(kept)),
                                          std::istreambuf_iterator<char>());
                std::ifstream made(path, std::ios::binary);
                // The file was moved and not copied, and the new record is not saved by Load
                // itself.
                EXPECT_FALSE(made.good());  // nothing in the old place yet
                EXPECT_FALSE(content.empty());
                break;
            }
            // Cannot be reached, as the loop has already gone on for this kind. The label keeps
            // the switch complete, so the compiler can warn when a kind is added.
            case Expect::Fails:
                break;
        }
        loaded->Dispose();
    }
}

// Temporaries of saves cut short by a killed process go at the next load; a
// leftover that bears this process's id never blocks a save.
TEST_F(UserFileTest, StaleTemporariesAreRemovedAndNeverBlockASave) {
    fs::create_directories(Private());
    const std::string path = User::UserPath();
    const pid_t child = ::fork();
    // _exit ends the child at once, without running the exit handlers or flushing the buffers it
    // inherited, which would print the test output twice.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);  // a process id that no longer runs
    // A temporary is named after the player file, then ".tmp-", the process id and a number. The
    // cleanup reads the id from the name to tell whether the writer still runs, so the waitpid
    // above is needed: an ended child that was not collected still counts as a process.
    const std::string dead = path + ".tmp-" + std::to_string(child) + "-12";
    const std::string mine = path + ".tmp-" + std::to_string(::getpid()) + "-0";
    std::ofstream(dead) << "half";
    std::ofstream(mine) << "half";
    // Has the same ending but belongs to another file name, so the cleanup must leave it alone.
    std::ofstream(Private() / "other.tmp-1-1") << "not ours";
    const auto loaded = User::Load();
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(mine));  // its writer may still run
    EXPECT_TRUE(fs::exists(Private() / "other.tmp-1-1"));
    // Saves more than once, so that a temporary name that meets the leftover does not go
    // unnoticed.
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(loaded->Save());
    EXPECT_TRUE(fs::exists(path));
    loaded->Dispose();
}

TEST_F(UserFileTest, FailedSaveReportsAndKeepsThePreviousFile) {
    user->SetName("First");
    user->Save();
    // A folder in place of the temporary file's target makes the rename fail.
    const std::string path = User::UserPath();
    // Moves the good file aside, because the failure is produced by putting a folder in its place.
    // It returns under its old name before the last Load.
    fs::rename(path, path + ".keep");
    fs::create_directories(path);
    std::ofstream(fs::path(path) / "inside") << "x";
    // The temporary is written without trouble and only the rename onto the folder fails, so the
    // error comes at the last step and must still reach the caller.
    EXPECT_THROW(user->Save(), platform::IOException);
    EXPECT_TRUE(fs::is_directory(path));
    fs::remove_all(path);
    fs::rename(path + ".keep", path);
    EXPECT_EQ(User::Load()->Name(), "First");
    // Only the player file may be left, so the failed save has to remove its own temporary.
    EXPECT_EQ(FilesInPrivate(), std::vector<std::string>{"user.bin"});
}

}  // namespace
}  // namespace TarvelTest
