// Setter rules, change topics, subjects and the wallet accessors.
#include <functional>
#include "platform/widgets/Sound.h"

#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using Data::Audio;
using Data::Level;
using Data::Property;

// One setter under test with the topic it announces. The setter calls take the record as an
// argument, so the rows hold no reference to a fixture.
struct ValueCase {
    const char* name;
    Target topic;
    std::function<void(User&)> change;  // stores a value that differs
    std::function<void(User&)> same;    // stores the value just stored again
};

// Each first value must differ from what the fixture's record starts with; an equal one would
// publish nothing and fail the test. Voice, Se and Bgm share the Audio topic but are stored apart,
// so each has its own row.
std::vector<ValueCase> ValueCases() {
    Data::Avatar hat;
    // Captured by value below, because the functions outlive this local variable.
    hat.Hat = "hat_a";
    return {
        {"Name", Target::Name, [](User& u) { u.SetName("Alice"); },
         [](User& u) { u.SetName(std::string("Alice")); }},
        {"NickName", Target::NickName, [](User& u) { u.SetNickName("Farm"); },
         [](User& u) { u.SetNickName("Farm"); }},
        {"Message", Target::Message, [](User& u) { u.SetMessage("hi"); },
         [](User& u) { u.SetMessage("hi"); }},
        {"MaxSilo", Target::MaxSilo, [](User& u) { u.SetMaxSilo(50); },
         [](User& u) { u.SetMaxSilo(50); }},
        {"MaxWarehouse", Target::MaxWarehouse, [](User& u) { u.SetMaxWarehouse(50); },
         [](User& u) { u.SetMaxWarehouse(50); }},
        {"MainChapterId", Target::MainChapterId, [](User& u) { u.SetMainChapterId(3); },
         [](User& u) { u.SetMainChapterId(3); }},
        {"TutorialCode", Target::TutorialCode,
         [](User& u) { u.SetTutorialCode(Data::TutorialCode::Tutorial5); },
         [](User& u) { u.SetTutorialCode(Data::TutorialCode::Tutorial5); }},
        {"Lv", Target::Lv,
         [](User& u) {
             u.SetLv(Level{2, 100, 0, 0, 0});
         },
         [](User& u) {
             u.SetLv(Level{2, 100, 0, 0, 0});
         }},
        {"NextLv", Target::NextLv,
         [](User& u) {
             u.SetNextLv(Level{3, 300, 0, 0, 0});
         },
         [](User& u) {
             u.SetNextLv(Level{3, 300, 0, 0, 0});
         }},
        {"Coin", Target::Coin, [](User& u) { u.SetCoin(Amount(1, 2)); },
         [](User& u) { u.SetCoin(Amount(1, 2)); }},
        {"Gem", Target::Gem, [](User& u) { u.SetGem(Amount(1, 2)); },
         [](User& u) { u.SetGem(Amount(1, 2)); }},
        {"TargetHeroCode", Target::TargetHeroCode, [](User& u) { u.SetTargetHeroCode("c01"); },
         [](User& u) { u.SetTargetHeroCode("c01"); }},
        {"Avatar", Target::Avatar, [hat](User& u) { u.SetAvatar(hat); },
         [hat](User& u) { u.SetAvatar(hat); }},
        {"Voice", Target::Audio, [](User& u) { u.SetVoice(Audio{0.25f}); },
         [](User& u) { u.SetVoice(Audio{0.25f}); }},
        {"Se", Target::Audio, [](User& u) { u.SetSe(Audio{0.25f}); },
         [](User& u) { u.SetSe(Audio{0.25f}); }},
        {"Bgm", Target::Audio, [](User& u) { u.SetBgm(Audio{0.25f}); },
         [](User& u) { u.SetBgm(Audio{0.25f}); }},
    };
}

TEST_F(UserTest, ValueRulePublishesOnceOnChangeAndNothingForAnEqualValue) {
    for (const auto& c : ValueCases()) {
        // A new recorder for each row keeps the topics of earlier rows out of the count.
        Recorder rec(*user);
        c.change(*user);
        // Looks at the row's own topic and leaves others out of account, so side effects of a
        // setter don't matter here.
        EXPECT_EQ(rec.Count(c.topic), 1u) << c.name;
        rec.Clear();
        c.same(*user);
        EXPECT_EQ(rec.Count(c.topic), 0u) << c.name;
    }
}

TEST_F(UserTest, PlainSettersNeverPublish) {
    Recorder rec(*user);
    user->SetId(42);
    user->SetUUID("uuid");
    user->SetBirthday("2000-01-01");
    user->SetIncentive(3);
    // Followers stands among the plain setters, unlike Follows, which has a topic of its own.
    user->SetFollowers(std::make_shared<User::FriendList>());
    user->SetExtendCode("code");
    user->SetLike(1);
    user->SetExecLike(2);
    user->SetIsBot(true);
    user->SetLastLoginTime(100);
    user->SetPlatform("Android");
    user->SetLanguage("English");
    user->SetSelectedChapterId(7);
    user->SetSiloCount(5);
    user->SetWarehouseCount(6);
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_EQ(user->Id(), 42);
    EXPECT_EQ(user->Incentive(), 3);
    EXPECT_EQ(user->SelectedChapterId(), 7);
}

TEST_F(UserTest, EveryCollectionPublishesItsTopicOnChangeNotOnAssignment) {
    // Each case works in two steps: assign stores a new collection in the record and hands back a
    // function that changes it, so the test can look at the topics in between.
    struct Case {
        const char* name;
        Target topic;
        std::function<std::function<void()>(User&)> assign;  // returns a change of it
    } cases[] = {
        {"Badges", Target::Badges,
         [](User& u) {
             auto c = std::make_shared<User::BadgeList>();
             u.SetBadges(c);
             // The closure shares ownership of the list held by the record, so this later Add
             // reaches the same object.
             return std::function<void()>([c] { c->Add(Data::Badge{}); });
         }},
        {"Item", Target::Item,
         [](User& u) {
             auto c = std::make_shared<User::ItemDictionary>();
             u.SetItem(c);
             return std::function<void()>([c] { c->Add("x", Data::UserItem{}); });
         }},
        {"Option", Target::Option,
         [](User& u) {
             auto c = std::make_shared<User::OptionDictionary>();
             u.SetOption(c);
             return std::function<void()>([c] { c->Add("Pay", Data::Option{}); });
         }},
        {"Events", Target::Event,
         [](User& u) {
             auto c = std::make_shared<User::EventDictionary>();
             u.SetEvents(c);
             return std::function<void()>([c] { c->Add("e", Data::UserEvent{}); });
         }},
        {"Reader", Target::Reader,
         [](User& u) {
             auto c = std::make_shared<User::ReaderDictionary>();
             u.SetReader(c);
             return std::function<void()>([c] { c->Add(1, Data::Reader{}); });
         }},
        {"Present", Target::Present,
         [](User& u) {
             auto c = std::make_shared<User::PresentList>();
             u.SetPresent(c);
             return std::function<void()>([c] { c->Add(Data::Present{}); });
         }},
        {"Wagon", Target::Wagon,
         [](User& u) {
             auto c = std::make_shared<User::WagonList>();
             u.SetWagon(c);
             return std::function<void()>([c] { c->Add(Data::Wagon{}); });
         }},
        {"Mapping", Target::Mapping,
         [](User& u) {
             auto c = std::make_shared<User::MappingList>();
             u.SetMapping(c);
             return std::function<void()>([c] { c->Add(Data::UserItem{}); });
         }},
        {"Characters", Target::Characters,
         [](User& u) {
             auto c = std::make_shared<User::CharacterDictionary>();
             u.SetCharacters(c);
             return std::function<void()>([c] { c->Add("c01", Data::UserHero{}); });
         }},
        {"Follows", Target::Follows,
         [](User& u) {
             auto c = std::make_shared<User::FriendList>();
             u.SetFollows(c);
             return std::function<void()>([c] { c->Add(Data::Friend{}); });
         }},
    };
    for (const auto& c : cases) {
        Recorder rec(*user);
        const auto change = c.assign(*user);
        EXPECT_TRUE(rec.topics.empty()) << c.name;
        change();
        // Compares the full list, so one Add must give this topic once and no other.
        EXPECT_EQ(rec.topics, std::vector<Target>{c.topic}) << c.name;
    }
}

TEST_F(UserTest, ReplacedCollectionKeepsPublishingForThisRecord) {
    // Holds the first dictionary beyond its replacement. Its hook isn't removed by SetItem, so a
    // change to it still raises the Item topic although the record now shows another dictionary.
    const auto old = user->Item();
    user->SetItem(std::make_shared<User::ItemDictionary>());
    Recorder rec(*user);
    old->Add("x", Data::UserItem{});
    EXPECT_EQ(rec.Count(Target::Item), 1u);
}

TEST_F(UserTest, StoringTheSameCollectionAgainChangesNothing) {
    const auto items = user->Item();
    // Serves as a marker: had SetItem hooked the same object up again, the Add below would
    // publish.
    items->Changed = nullptr;
    user->SetItem(items);  // the same object: its (now empty) action stays
    Recorder rec(*user);
    items->Add("x", Data::UserItem{});
    EXPECT_TRUE(rec.topics.empty());
}

TEST_F(UserTest, FollowersAreNeverAnnounced) {
    Recorder rec(*user);
    // Checks the list the record starts with, then a list assigned later; neither may publish.
    user->Followers()->Add(Data::Friend{});
    user->SetFollowers(std::make_shared<User::FriendList>());
    user->Followers()->Add(Data::Friend{});
    EXPECT_TRUE(rec.topics.empty());
}

TEST_F(UserTest, LoadFlagMutesTopicsUntilCleared) {
    Recorder rec(*user);
    // The flag is shared by the whole program and not part of the record; left set, it would also
    // mute the second half of this test.
    Tarvel::GameState::isLoad = true;
    user->SetName("Muted");
    user->Item()->Add("x", Data::UserItem{});
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_EQ(user->Name(), "Muted");
    Tarvel::GameState::isLoad = false;
    user->SetName("Heard");
    // The new name alone shows up: what happened while muted is stored but not announced later.
    EXPECT_EQ(rec.topics, std::vector<Target>{Target::Name});
}

// A record without subjects (a decoded copy) still stores every change.
TEST_F(UserTest, RecordWithoutSubjectsStoresChangesWithoutPublishing) {
    // Built without the fixture, so both subjects are null; the setters and the collection's hook
    // must cope with that.
    User plain;
    plain.SetItem(std::make_shared<User::ItemDictionary>());
    plain.SetName("x");
    plain.Item()->Add("x", Data::UserItem{});
    plain.SetTutorialCode(Data::TutorialCode::Complete);
    EXPECT_FALSE(plain.ObserveProperty());
    EXPECT_FALSE(plain.ObserveBehavior());
    EXPECT_EQ(plain.Name(), "x");
    EXPECT_TRUE(plain.Item()->ContainsKey("x"));
    EXPECT_EQ(plain.TutorialCode(), Data::TutorialCode::Complete);
}

TEST_F(UserTest, CollectionOutlivingItsRecordReportsToNobody) {
    std::shared_ptr<User::ItemDictionary> items;
    {
        // The record dies with this block while items keeps its dictionary alive, so the hook must
        // not reach through to the destroyed record.
        User other;
        items = std::make_shared<User::ItemDictionary>();
        other.SetItem(items);
    }
    items->Add("x", Data::UserItem{});  // the hook finds no record any more
    EXPECT_EQ(items->Count(), 1);
}

TEST_F(UserTest, TicketsCompareByIdentity) {
    user->SetTickets(Tarvel::MakeArray<Property>(std::vector<Property>(4)));
    Recorder rec(*user);
    // Four default tickets again, equal in content but in another array, so this counts as a
    // change; storing the very same array below doesn't.
    user->SetTickets(Tarvel::MakeArray<Property>(std::vector<Property>(4)));
    EXPECT_EQ(rec.Count(Target::Ticket), 1u);
    user->SetTickets(user->Tickets());
    EXPECT_EQ(rec.Count(Target::Ticket), 1u);
}

TEST_F(UserTest, TicketAccessorsStoreWithoutComparingAndAlwaysPublish) {
    user->SetTickets(Tarvel::MakeArray<Property>(std::vector<Property>(4)));
    Recorder rec(*user);
    // Puts back the value just read, and still the topic comes, unlike with SetTickets.
    user->SetTicketB(user->TicketB());
    EXPECT_EQ(rec.Count(Target::Ticket), 1u);
    user->SetTicketD(Amount(0, 9));
    EXPECT_EQ(user->TicketD().Value(), 9);
    // D is the fourth ticket, index 3; the accessor writes into the array that Tickets returns.
    EXPECT_EQ((*user->Tickets())[3].Value(), 9);
}

TEST_F(UserTest, TicketAccessorsOnARecordWithoutTicketsGiveZeroAndMakeTheArray) {
    ASSERT_FALSE(user->Tickets());
    EXPECT_EQ(user->TicketC().Value(), 0);
    // The array has to be made first: it gets four entries, C at 3 and A, which nobody set, at
    // zero.
    user->SetTicketC(Amount(3, 0));
    ASSERT_TRUE(user->Tickets());
    EXPECT_EQ(user->Tickets()->size(), 4u);
    EXPECT_EQ(user->TicketC().Value(), 3);
    EXPECT_EQ(user->TicketA().Value(), 0);
}

TEST_F(UserTest, CoinStoreRaisesGetCoinEvenWhenUnchanged) {
    Data::Badge b;
    b.Code = "get_coin";
    b.Goal = Tarvel::MakeArray<Data::Goal>({Data::Goal{"g", "", 1000, false, nullptr, ""}});
    user->Badges()->Add(b);
    user->SetCoin(Amount(0, 500));
    Recorder rec(*user);
    user->SetCoin(Amount(0, 500));
    EXPECT_EQ(rec.Count(Target::Coin), 0u);
    // Two stores of 500 give a progress of 500, not 1000: the badge takes over the balance and
    // doesn't add up the stores.
    EXPECT_EQ(user->Badges()->Get(0).Progress, 500);
}

TEST_F(UserTest, CoinWithOnlyADifferentSpendSplitStillPublishes) {
    user->SetCoin(Amount(50, 60));
    const Property spent = Amount(60, 60) - 10;  // {60, 50}, split 0/10
    // Stores the same two parts without a spend split, so the value stored next differs in the
    // split alone and the comparison has to include it.
    user->SetCoin(Amount(60, 50));
    Recorder rec(*user);
    user->SetCoin(spent);
    EXPECT_EQ(rec.Count(Target::Coin), 1u);
}

TEST_F(UserTest, MaxSiloChangeAdvancesSpreadSiloAlsoWhileMuted) {
    Data::Badge b;
    b.Code = "spread_silo";
    b.Goal = Tarvel::MakeArray<Data::Goal>();
    user->Badges()->Add(b);
    Recorder rec(*user);
    Tarvel::GameState::isLoad = true;
    // The first call changes the limit and moves the badge to 1 although topics are muted; the
    // badge counts changes, not the size of the limit.
    user->SetMaxSilo(120);
    user->SetMaxSilo(120);  // unchanged: no step
    Tarvel::GameState::isLoad = false;
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_EQ(user->Badges()->Get(0).Progress, 1);
}

TEST_F(UserTest, TutorialCodeLogsABehaviourRecordEvenWhenUnchanged) {
    user->SetTutorialCode(Data::TutorialCode::Tutorial3);
    Recorder rec(*user);
    user->SetTutorialCode(Data::TutorialCode::Tutorial3);
    EXPECT_EQ(rec.Count(Target::TutorialCode), 0u);
    // The log entry doesn't depend on a change, while the topic does: one record, no topic. Its
    // volume holds the number of the tutorial code, 3 for Tutorial3.
    ASSERT_EQ(rec.behaviors.size(), 1u);
    EXPECT_EQ(rec.behaviors[0].action, "TutorialCode");
    EXPECT_TRUE(rec.behaviors[0].code.IsNull());
    EXPECT_EQ(rec.behaviors[0].volume, 3);

    Tarvel::GameState::isLoad = true;  // muted: no record
    user->SetTutorialCode(Data::TutorialCode::Tutorial4);
    Tarvel::GameState::isLoad = false;
    // Still the one record from before, so the load flag stops this log entry as well.
    EXPECT_EQ(rec.behaviors.size(), 1u);
}

TEST_F(UserTest, OnlyTheOwnRecordSetsTheGlobalSoundEffectVolume) {
    user->SetSe(Audio{0.3f});
    EXPECT_FLOAT_EQ(platform::widgets::Sound::EffectVolume(), 0.3f);
    // A second record, which isn't the one the game plays with: it stores 0.9 for itself and the
    // global volume stays at 0.3.
    User other;
    other.SetSe(Audio{0.9f});
    EXPECT_FLOAT_EQ(platform::widgets::Sound::EffectVolume(), 0.3f);
    EXPECT_FLOAT_EQ(other.Se().Volume, 0.9f);
}

TEST_F(UserTest, DisposeEndsTheSubjects) {
    Recorder rec(*user);
    user->Dispose();
    // After Dispose both calls must pass without throwing; the name can still be set but there is
    // nobody to tell.
    user->SetName("after");
    user->Behavior("x", 1);
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_TRUE(rec.behaviors.empty());
    // The subject stays in place as a disposed object and isn't set to null.
    EXPECT_TRUE(user->ObserveProperty()->IsDisposed());
}

// Topic names end the change snapshots' file names ("{ticks}_{topic}.bin"):
// each must read back as its own topic after the first underscore.
TEST(UserTopics, NamesReadBackFromASnapshotFileName) {
    std::set<std::string> seen;
    // Walks the topic numbers 0 to 26; two topics with one name would collide in seen and be
    // reported.
    for (int t = 0; t <= 26; ++t) {
        const std::string file = "638500000000000000_" + Data::ToString(static_cast<Target>(t));
        const std::string name = file.substr(file.find('_') + 1);
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find('_'), std::string::npos) << name;
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
    EXPECT_EQ(Data::ToString(Target::Mapping), "Mapping");
    // A number without a topic comes out as its digits.
    EXPECT_EQ(Data::ToString(static_cast<Target>(99)), "99");
}

TEST_F(UserTest, BehaviorPublishesWithoutCodeAlsoWhileMuted) {
    Recorder rec(*user);
    // A direct call to Behavior ignores the load flag, whereas SetTutorialCode logs nothing under
    // it.
    Tarvel::GameState::isLoad = true;
    user->Behavior("NameComplete", 0);
    Tarvel::GameState::isLoad = false;
    ASSERT_EQ(rec.behaviors.size(), 1u);
    EXPECT_EQ(rec.behaviors[0].action, "NameComplete");
    EXPECT_TRUE(rec.behaviors[0].code.IsNull());
}

}  // namespace
}  // namespace TarvelTest
