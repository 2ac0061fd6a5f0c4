// Reading a line's command, choice, sound and background, over a table of
// lines and over the sample chapters.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/MasterData.h"
#include "foundation/Config.h"
#include "ui/story/StoryScript.h"

namespace {

using Tarvel::UI::StoryCommand;
using Kind = StoryCommand::Kind;
using Hook = StoryCommand::Hook;

// Each row is parsed once and checked four ways: the kind comes from the word before the first
// underscore, the argument from the piece after it, the hook from When() and the particle from
// ParticleName(). "pop_orange_x" gives the argument "orange", so a further piece is dropped.
TEST(StoryScript, CommandTable) {
    struct Case {
        const char* popup;
        Kind kind;
        Hook hook;
        const char* argument;
        const char* particle;
    };
    // Matching is case-sensitive, so "Book" is Unknown. An unknown word keeps its argument
    // ("shake_2" gives "2") but has no hook. "par_rain" has its Start hook though no particle goes
    // with it, so callers must expect an empty ParticleName().
    const Case cases[] = {
        {nullptr, Kind::None, Hook::None, "", ""},
        {"", Kind::None, Hook::None, "", ""},
        {"book", Kind::Book, Hook::Finish, "", ""},
        {"drug_3", Kind::Drug, Hook::Finish, "3", ""},
        {"drug", Kind::Drug, Hook::None, "", ""},  // no number: no scene
        {"drug_x", Kind::Drug, Hook::None, "x", ""},
        {"org", Kind::Org, Hook::Finish, "", ""},
        {"par_smoke", Kind::Par, Hook::Start, "smoke", "DustStorm_2"},
        {"par_hitOrange", Kind::Par, Hook::Start, "hitOrange", "hitOrange"},
        {"par_slashBlue", Kind::Par, Hook::Start, "slashBlue", "slashBlue"},
        {"par_rain", Kind::Par, Hook::Start, "rain", ""},
        {"par", Kind::Par, Hook::Start, "", ""},
        {"pop_orange", Kind::Pop, Hook::Start, "orange", ""},
        {"pop_orange_x", Kind::Pop, Hook::Start, "orange", ""},
        {"dark", Kind::Dark, Hook::Start, "", ""},
        {"Book", Kind::Unknown, Hook::None, "", ""},
        {"shake_2", Kind::Unknown, Hook::None, "2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup ? c.popup : "(null)");
        // The pointer goes in as it stands, so the first row covers a String made from null and
        // the second one made from an empty literal; both must come out as None.
        const StoryCommand cmd = StoryCommand::Parse(Tarvel::String(c.popup));
        EXPECT_EQ(cmd.kind, c.kind);
        EXPECT_EQ(cmd.When(), c.hook);
        EXPECT_EQ(cmd.argument, c.argument);
        EXPECT_EQ(cmd.ParticleName(), c.particle);
    }
    EXPECT_EQ(StoryCommand::Parse("drug_3").DrugNumber(), 3);
}

TEST(StoryScript, ChoiceTable) {
    struct Case {
        const char* text;
        bool choice;
        int a, b;
        const char* la;
        const char* lb;
        const char* msg;
    };
    // The form is number:label:number:label:message. "12:30に会おう" starts like a choice but has too
    // few parts, and "1:A:B:C" fails because "B" stands where the second number belongs. The
    // message runs to the end of the text, line breaks included.
    const Case cases[] = {
        {"1:食べる:2:あとで:どうする？", true, 1, 2, "食べる", "あとで", "どうする？"},
        {"前置き 3:A:4:B:L", true, 3, 4, "A", "B", "L"},  // searched, not anchored
        {"1:A:2:B:line one\nline two", true, 1, 2, "A", "B", "line one\nline two"},
        {"１:A:２:B:L", true, 1, 2, "A", "B", "L"},  // full-width digits
        {"ただの台詞", false, 0, 0, "", "", ""},
        {"12:30に会おう", false, 0, 0, "", "", ""},
        {"1:A:B:C", false, 0, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = Tarvel::UI::ParseChoice(c.text);
        ASSERT_EQ(r.has_value(), c.choice);
        EXPECT_EQ(Tarvel::UI::HasChoice(c.text), c.choice);
        // Rows without a choice leave the optional empty, and reading through it below would be
        // undefined.
        if (!r) continue;
        EXPECT_EQ(r->select1No, c.a);
        EXPECT_EQ(r->select2No, c.b);
        EXPECT_EQ(r->select1Message, c.la);
        EXPECT_EQ(r->select2Message, c.lb);
        EXPECT_EQ(r->message, c.msg);
    }
}

TEST(StoryScript, SoundAndBackground) {
    using Tarvel::UI::ParseSound;
    EXPECT_FALSE(ParseSound(Tarvel::String()));
    EXPECT_FALSE(ParseSound(""));
    auto v = ParseSound("voice_ren_001");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->voice);
    EXPECT_EQ(v->path, "voice_ren_001");
    auto d = ParseSound("se_wind|1.5");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->voice);
    EXPECT_EQ(d->path, "se_wind");
    EXPECT_FLOAT_EQ(d->delay, 1.5f);
    EXPECT_EQ(Tarvel::UI::SoundPath("se_wind|1.5"), "se_wind");
    EXPECT_FLOAT_EQ(ParseSound("se_get")->delay, 0);

    EXPECT_TRUE(Tarvel::UI::IsBlackBackground("black"));
    EXPECT_TRUE(Tarvel::UI::IsBlackBackground("black|2.5"));
    // The word must stand whole or be followed by a bar; a plain prefix test would also take
    // "blackboard".
    EXPECT_FALSE(Tarvel::UI::IsBlackBackground("blackboard"));
    EXPECT_FALSE(Tarvel::UI::IsBlackBackground(""));
    EXPECT_FLOAT_EQ(*Tarvel::UI::BlackFadeTime("black|2.5"), 2.5f);
    // Plain "black" is a black background without a time, so the two functions give different
    // answers for it.
    EXPECT_FALSE(Tarvel::UI::BlackFadeTime("black"));
}

// CharacterCount counts the entries with a non-empty Char, not the length of the list.
TEST(StoryScript, CharactersOfShortOrMissingLists) {
    Data::Document d;
    EXPECT_EQ(Tarvel::UI::CharacterCount(d), 0);
    d.CharMotions = Tarvel::MakeArray<Data::CharMotion>({{"org", "wait", "smile"}});
    EXPECT_EQ(Tarvel::UI::CharacterCount(d), 1);
    d.CharMotions = Tarvel::MakeArray<Data::CharMotion>({{"", "", ""}, {"ren", "", ""}});
    EXPECT_EQ(Tarvel::UI::CharacterCount(d), 1);
    // The empty first entry is passed over: "ren" stands second yet is the single character.
    EXPECT_EQ(Tarvel::UI::SingleCharacter(d).Char, "ren");
}

// Every sample chapter loads, its lines parse, and together they use every
// command the player knows.
TEST(StoryScript, SampleChaptersUseEveryCommand) {
    namespace fs = std::filesystem;
    Tarvel::Config::SetResourcesRoot(fs::path(TARVEL_SOURCE_DIR) / "resources");
    std::set<Kind> seen;
    std::set<std::string> particles;
    bool choice = false, voice = false, delayed = false, timedBlack = false, still = false;
    for (const auto& entry :
         fs::directory_iterator(fs::path(TARVEL_SOURCE_DIR) / "resources/data/Chapter")) {
        // The file's stem is the chapter id: "12" gives 12. std::stoll throws on a stem that does
        // not start with a number, so the folder has to hold number-named files.
        const std::int64_t id = std::stoll(entry.path().stem().string());
        const Data::Chapter chapter = Tarvel::MasterData::LoadChapter(id);
        // Stops the test before the loop dereferences a missing list.
        ASSERT_GT(Tarvel::Length(chapter.Documents), 0u) << id;
        for (const Data::Document& d : *chapter.Documents) {
            const StoryCommand cmd = StoryCommand::Parse(d.PopupName);
            EXPECT_NE(cmd.kind, Kind::Unknown) << id << ": " << d.PopupName;
            seen.insert(cmd.kind);
            if (!cmd.ParticleName().empty()) particles.insert(std::string(cmd.ParticleName()));
            choice |= Tarvel::UI::HasChoice(d.Text.view());
            if (auto s = Tarvel::UI::ParseSound(d.Se)) {
                voice |= s->voice;
                delayed |= s->delay > 0;
            }
            timedBlack |= Tarvel::UI::BlackFadeTime(d.Background).has_value();
            still |= !d.Still.IsNullOrEmpty();
        }
    }
    Tarvel::Config::SetResourcesRoot(std::nullopt);
    for (Kind k : {Kind::Book, Kind::Drug, Kind::Org, Kind::Par, Kind::Pop, Kind::Dark})
        EXPECT_TRUE(seen.count(k)) << static_cast<int>(k);
    // Counts different names, so it has to change along with the sample chapters. CommandTable
    // knows three as well: DustStorm_2, hitOrange and slashBlue.
    EXPECT_EQ(particles.size(), 3u);
    EXPECT_TRUE(choice && voice && delayed && timedBlack && still);
}

}  // namespace
