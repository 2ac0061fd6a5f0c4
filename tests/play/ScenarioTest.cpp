// The scenario format: every shipped scenario reads, a broken step is named by
// its number and name, screenshot names and the index page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tools/play/Scenario.h"
#include "tools/play/Seed.h"

namespace tarvel_play {
namespace {

using nlohmann::json;

// The names are listed by hand and the folder is not scanned, so a newly shipped scenario is
// covered only once it is added here.
TEST(Scenario, TheShippedScenariosRead) {
    for (const char* name :
         {"first-day.json", "grown-farm.json", "friends.json", "two-devices/first-1.json",
          "two-devices/second-1.json", "two-devices/first-2.json", "two-devices/second-2.json"}) {
        // Names the scenario in the failures raised inside this pass of the loop, since the checks
        // below are the same for each file.
        SCOPED_TRACE(name);
        const auto sc =
            LoadScenario(std::filesystem::path(TARVEL_SOURCE_DIR) / "resources/play" / name);
        // An ASSERT, because front() and back() below are undefined on an empty vector. It leaves
        // the whole test, so the scenarios after a failing one are not tried.
        ASSERT_FALSE(sc.steps.empty());
        EXPECT_EQ(sc.steps.front().number, 1);
        // Steps count from 1, so the last number equals the size. The cast keeps both sides of the
        // comparison signed.
        EXPECT_EQ(sc.steps.back().number, static_cast<std::int32_t>(sc.steps.size()));
        EXPECT_TRUE(
            std::any_of(sc.steps.begin(), sc.steps.end(), [](const Step& s) { return s.shot; }));
    }
}

// Each broken step is placed second, behind a good one, which is why the messages say "step 2":
// the number is the place in the list, counted from 1. The first case has no name, so its message
// shows empty quotes.
TEST(Scenario, ABrokenStepIsNamedWithWhatIsWrong) {
    // Valid by itself, so a refusal can only come from the step that follows it.
    const json ok = {{"name", "start"}, {"do", "scene"}, {"scene", "Top"}};
    const struct {
        // Braces holding only pairs that start with a string become a JSON object, and other
        // braces become an array: {"cell", {1}} is the list [1], and the extra pair of braces
        // around a wagon entry makes a list of one object. An empty list is spelled json::array(),
        // because bare braces do not make an empty array.
        json step;
        const char* message;
    } cases[] = {
        {{{"do", "scene"}, {"scene", "Top"}}, "step 2 \"\": needs a \"name\""},
        {{{"name", "jump"}, {"do", "fly"}}, "step 2 \"jump\": unknown action \"fly\""},
        {{{"name", "go"}, {"do", "scene"}}, "step 2 \"go\": \"scene\" needs \"scene\""},
        {{{"name", "go"}, {"do", "scene"}, {"scene", 3}},
         "step 2 \"go\": field \"scene\" has the wrong kind"},
        {{{"name", "go"}, {"do", "wait"}, {"seconds", -1}},
         "step 2 \"go\": field \"seconds\" lies outside 0 to 86400"},
        {{{"name", "walk"}, {"do", "tap_cell"}, {"cell", {1}}},
         "step 2 \"walk\": field \"cell\" has the wrong kind"},
        {{{"name", "tap"}, {"do", "tap"}, {"path", "A/B"}, {"paht", "x"}},
         "step 2 \"tap\": \"tap\" takes no field \"paht\""},
        {{{"name", "coins"}, {"do", "expect"}, {"record", "/Coin"}},
         "step 2 \"coins\": needs one of \"equals\" and \"at_least\""},
        {{{"name", "coins"}, {"do", "expect"}, {"record", "/Coin"}, {"equals", 1}, {"at_least", 1}},
         "step 2 \"coins\": needs one of \"equals\" and \"at_least\""},
        {{{"name", "coins"}, {"do", "expect"}, {"record", "Coin"}, {"equals", 1}},
         "step 2 \"coins\": \"record\" is a JSON pointer (/Key) or a list of them"},
        {{{"name", "drawn"}, {"do", "expect"}, {"record", {"/Item/a/Count", "b"}}, {"equals", 1}},
         "step 2 \"drawn\": \"record\" is a JSON pointer (/Key) or a list of them"},
        {{{"name", "drawn"}, {"do", "expect"}, {"record", json::array()}, {"equals", 1}},
         "step 2 \"drawn\": field \"record\" has the wrong kind"},
        {{{"name", "drawn"}, {"do", "expect"}, {"record", {"/Item/a/Count"}}, {"equals", "one"}},
         "step 2 \"drawn\": a list of records adds numbers up: \"equals\" takes a number"},
        {{{"name", "away"}, {"do", "pause"}, {"seconds", -1}},
         "step 2 \"away\": field \"seconds\" lies outside 0 to 315360000"},
        {{{"name", "away"}, {"do", "pause"}, {"notifications", 1.5}},
         "step 2 \"away\": field \"notifications\" has the wrong kind"},
        {{{"name", "pic"}, {"do", "wait"}, {"seconds", 1}, {"shot", "yes"}},
         "step 2 \"pic\": \"shot\" is true or false"},
        {{{"name", "drag"}, {"do", "drag_widget"}, {"path", "A/B"}},
         "step 2 \"drag\": needs one of \"cells\" and \"to\""},
        {{{"name", "drag"},
          {"do", "drag_widget"},
          {"path", "A/B"},
          {"to", "A/C"},
          {"cells", {{1, 1}}}},
         "step 2 \"drag\": needs one of \"cells\" and \"to\""},
        {{{"name", "drag"}, {"do", "drag_widget"}, {"path", "A/B"}, {"cells", json::array()}},
         "step 2 \"drag\": field \"cells\" has the wrong kind"},
        {{{"name", "later"}, {"do", "skip"}}, "step 2 \"later\": \"skip\" needs \"seconds\""},
        {{{"name", "seed"}, {"do", "seed_player"}, {"level", 3}},
         "step 2 \"seed\": \"seed_player\" needs \"player\""},
        {{{"name", "seed"}, {"do", "seed_player"}, {"player", "a"}, {"level", 0}},
         "step 2 \"seed\": field \"level\" lies outside 1 to 1000000"},
        {{{"name", "seed"}, {"do", "seed_player"}, {"player", "a"}, {"level", 2.5}},
         "step 2 \"seed\": field \"level\" has the wrong kind"},
        {{{"name", "seed"}, {"do", "seed_player"}, {"player", "a"}, {"wagon", json::array()}},
         "step 2 \"seed\": field \"wagon\" has the wrong kind"},
        {{{"name", "seed"},
          {"do", "seed_player"},
          {"player", "a"},
          {"wagon", {{{"code", "wheat"}, {"count", 0}, {"price", 1}}}}},
         "step 2 \"seed\": field \"wagon\" has the wrong kind"},
        {{{"name", "seed"},
          {"do", "seed_player"},
          {"player", "a"},
          {"wagon", {{{"code", "wheat"}, {"count", 2}, {"price", -1}}}}},
         "step 2 \"seed\": field \"wagon\" has the wrong kind"},
        {{{"name", "seed"},
          {"do", "seed_player"},
          {"player", "a"},
          {"wagon", {{{"code", ""}, {"count", 2}, {"price", 1}}}}},
         "step 2 \"seed\": field \"wagon\" has the wrong kind"},
        {{{"name", "seed"},
          {"do", "seed_player"},
          {"player", "a"},
          {"wagon", {{{"code", "wheat"}, {"count", 2}}}}},
         "step 2 \"seed\": field \"wagon\" has the wrong kind"},
        {{{"name", "seed"},
          {"do", "seed_player"},
          {"player", "a"},
          {"wagon", {{{"code", "wheat"}, {"count", 2}, {"price", 1}, {"colour", "red"}}}}},
         "step 2 \"seed\": field \"wagon\" has the wrong kind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step.dump());
        // Only std::runtime_error counts as a refusal. The JSON library's own exceptions do not
        // derive from it, so one that leaks out of the parser escapes this catch and fails the
        // test.
        try {
            ParseScenario(json{{"steps", {ok, c.step}}});
            // Reached only when the step was accepted. It records the failure and goes on, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The whole text is compared: a scenario parsed from a JSON value has no file name in
            // front of its message, unlike one read by LoadScenario.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Two faults outside any single step: a list without steps, and a document whose top level is
    // an array instead of an object.
    EXPECT_THROW(ParseScenario(json{{"steps", json::array()}}), std::runtime_error);
    EXPECT_THROW(ParseScenario(json::array()), std::runtime_error);
}

// Numbers the driver converts (to frames, 32-bit counts, cells, the date)
// and files that do not read: each refused with the file's name and what is
// wrong, before anything runs.
TEST(Scenario, BadFilesAndNumbersOutOfRangeAreRefusedNamingTheFile) {
    // The process id keeps test processes running at the same time out of each other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("tarvel-scenario-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Steps are kept as text here, not as JSON values, because some cases fail while the text is
    // being read: 1e999 fits no double and could not be put into a value first.
    const std::string ok = R"({"name": "start", "do": "scene", "scene": "Top"})";
    auto steps = [&](const std::string& step) {
        return R"({"steps": [)" + ok + ", " + step + "]}";
    };
    // 200000 nested lists, enough to exhaust the stack of code that recurses once per level. The
    // expected answer is the refusal at 32 levels.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // Several numbers would look harmless after a careless conversion, so the range has to be
    // checked before narrowing. 4294967297 is 2^32 + 1 and would become 1 frame in 32 bits,
    // 4294967296 would become cell 0, and 18446744073709551615 would read as -1 in a signed 64-bit
    // integer. The wagon's count fits 64 bits, but its product with the price 2 does not. A whole
    // number written as 1e10 is a floating-point value in JSON, hence "wrong kind" and not
    // "outside".
    const struct {
        std::string text;
        std::string message;  // after "<file>: "
    } cases[] = {
        {"{\"steps\": [", "[json.exception.parse_error.101]"},
        {steps(R"({"name": "w", "do": "wait", "seconds": 1e999})"),
         "[json.exception.out_of_range.406]"},
        {steps(R"({"name": "n", "do": "save", "note": )" + deep + "}"),
         "nested deeper than 32 levels"},
        {steps(R"({"name": "w", "do": "wait", "seconds": 1e300})"),
         "step 2 \"w\": field \"seconds\" lies outside 0 to 86400"},
        {steps(R"({"name": "s", "do": "skip", "seconds": 1e300})"),
         "step 2 \"s\": field \"seconds\" lies outside 0 to 315360000"},
        {steps(R"({"name": "t", "do": "wait_object", "path": "A", "timeout": 1e20})"),
         "step 2 \"t\": field \"timeout\" lies outside 0 to 86400"},
        {steps(R"({"name": "d", "do": "drag", "from": [0, 0], "to": [1, 1], "frames": 1e10})"),
         "step 2 \"d\": field \"frames\" has the wrong kind"},
        {steps(R"({"name": "d", "do": "drag", "from": [0, 0], "to": [1, 1], "frames": 2.5})"),
         "step 2 \"d\": field \"frames\" has the wrong kind"},
        {steps(R"({"name": "d", "do": "drag", "from": [0, 0], "to": [1, 1], "frames": 0})"),
         "step 2 \"d\": field \"frames\" lies outside 1 to 3600"},
        {steps(R"({"name": "m", "do": "measure", "frames": 4294967297})"),
         "step 2 \"m\": field \"frames\" lies outside 1 to 3600"},
        {steps(R"({"name": "c", "do": "tap_cell", "cell": [4294967296, 0]})"),
         "step 2 \"c\": field \"cell\" has the wrong kind"},
        {steps(R"({"name": "f", "do": "farm", "objects": 18446744073709551615})"),
         "step 2 \"f\": field \"objects\" lies outside 0 to 100000"},
        {steps(R"({"name": "l", "do": "drag_widget", "path": "A", "to": "B", "lift": -1})"),
         "step 2 \"l\": field \"lift\" lies outside 0 to 10000"},
        {steps(R"({"name": "p", "do": "seed_player", "player": "a",
                   "level": 9223372036854775807})"),
         "step 2 \"p\": field \"level\" lies outside 1 to 1000000"},
        {steps(R"({"name": "p", "do": "seed_player", "player": "a",
                   "wagon": [{"code": "wheat", "count": 9223372036854775807, "price": 2}]})"),
         "step 2 \"p\": field \"wagon\" has the wrong kind"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto file = dir / ("case-" + std::to_string(++n) + ".json");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadScenario opens it.
        std::ofstream(file) << c.text;
        // The message marks the case, since the text of the deeply nested one runs to over 400000
        // characters.
        SCOPED_TRACE(c.message);
        try {
            LoadScenario(file);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            // rfind with position 0 matches only at the start, so this is a test for the prefix.
            EXPECT_EQ(what.rfind(file.string() + ": ", 0), 0u) << what;
            // A search and not an equality: for the library's errors the table holds only the
            // bracketed identifier, and the library's own wording follows it.
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
    // A file that cannot be opened raises the same exception type, with the full path in its text.
    try {
        LoadScenario(dir / "missing.json");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "missing.json").string()), std::string::npos);
    }
    // Failed EXPECTs do not return, so the folder is removed after them too; it stays behind only
    // if an unexpected exception ends the test.
    std::filesystem::remove_all(dir);
}

TEST(Scenario, ASeedNamesThePlayerTheGoodsAndTheFollow) {
    // This scenario has no "name" of its own and is still accepted, so that field is optional,
    // unlike the name of a step.
    const auto sc = ParseScenario(json::parse(R"({"steps": [{"name": "neighbour",
        "do": "seed_player", "player": "さくら", "farm": "さくら農園", "level": 5,
        "wagon": [{"code": "wheat", "count": 2, "price": 10}], "follow": true}]})"));
    // SeedOf works on the step's remaining fields under their JSON names: "player" becomes name
    // and "farm" becomes nickname.
    const SeedSpec seed = SeedOf(sc.steps[0].args);
    EXPECT_EQ(seed.name, "さくら");
    EXPECT_EQ(seed.nickname, "さくら農園");
    EXPECT_EQ(seed.level, 5);
    // Stops here on a wrong size, because the lines below index the first entry.
    ASSERT_EQ(seed.wagon.size(), 1u);
    EXPECT_EQ(seed.wagon[0].code, "wheat");
    EXPECT_EQ(seed.wagon[0].count, 2);
    EXPECT_EQ(seed.wagon[0].price, 10);
    EXPECT_TRUE(seed.follow);
    // "follow" and "follows_me" are separate directions: setting one leaves the other false.
    EXPECT_FALSE(seed.followsMe);
    // The farm's name defaults to the player's.
    EXPECT_EQ(SeedOf(json{{"player", "a"}}).nickname, "a");
    // A follower; the own player's seed has no name unless given one.
    EXPECT_TRUE(SeedOf(json{{"player", "a"}, {"follows_me", true}}).followsMe);
    // own_player is accepted without "player", which seed_player insists on, so the name stays
    // empty and the level is still read.
    const auto own = ParseScenario(json::parse(R"({"steps": [{"name": "grown",
        "do": "own_player", "level": 10, "tutorial_done": true}]})"));
    EXPECT_EQ(SeedOf(own.steps[0].args).name, "");
    EXPECT_EQ(SeedOf(own.steps[0].args).level, 10);
    EXPECT_THROW(ParseScenario(json::parse(R"({"steps": [{"name": "app",
        "do": "social_app", "service": "line"}]})")),
                 std::runtime_error);
}

TEST(Scenario, ScreenshotsAreNumberedAndNamedSafely) {
    Step s;
    // The number is padded to two digits, so names sort in step order up to step 99.
    s.number = 7;
    s.name = "Sow the ../Fields, then wait!";
    // Letters become lower case, and a run of other characters shrinks to one underscore, with
    // none left at the end: " ../" gives a single "_" and "!" gives nothing. No dot or slash
    // survives from the step's name, so the picture cannot land in another folder.
    EXPECT_EQ(ShotFileName(s), "07_sow_the_fields_then_wait.png");
    s.name = "はなこ";
    // Nothing of this name is kept, and the underscore goes with it. The step number alone still
    // tells the files apart.
    EXPECT_EQ(ShotFileName(s), "07.png");
    const auto sc = ParseScenario(
        json{{"steps", {{{"name", "a"}, {"do", "screenshot"}}, {{"name", "b"}, {"do", "save"}}}}});
    // A screenshot step takes a picture without a "shot" field; the save step, lacking that field
    // as well, takes none.
    EXPECT_TRUE(sc.steps[0].shot);
    EXPECT_FALSE(sc.steps[1].shot);
}

TEST(Scenario, TheIndexShowsThePicturesInOrderWithEscapedNames) {
    // Each entry gives the picture's file, its caption, the game time, the texts on screen and the
    // file holding them. The second has neither texts nor such a file.
    const std::string html =
        IndexHtml("Day <1>", {{"01_a.png", "1. a & b", "00:00:01.0", {"<b>", "x2"}, "01_a.json"},
                              {"02_b.png", "2. \"b\"", "00:00:02.0", {}, ""}});
    EXPECT_NE(html.find("<title>Day &lt;1&gt;</title>"), std::string::npos);
    const auto first = html.find("src=\"01_a.png\"");
    const auto second = html.find("src=\"02_b.png\"");
    // Without the first picture the comparison of positions below would say nothing about order.
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(html.find("1. a &amp; b"), std::string::npos);
    EXPECT_NE(html.find("2. &quot;b&quot;"), std::string::npos);
    // The texts on screen fold under the picture that has them, escaped.
    EXPECT_NE(html.find("texts on screen (2"), std::string::npos);
    EXPECT_NE(html.find("<li>&lt;b&gt;</li><li>x2</li>"), std::string::npos);
    EXPECT_NE(html.find("href=\"01_a.json\""), std::string::npos);
    // The search starts at the second picture, so the fold belonging to the first cannot match: an
    // entry with no texts gets no fold at all.
    EXPECT_EQ(html.find("texts on screen", html.find("02_b.png")), std::string::npos);
}

}  // namespace
}  // namespace tarvel_play
