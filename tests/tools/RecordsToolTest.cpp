/*
 * Runs the records tool in-process over string streams, so that exit code, output bytes and error
 * text can be checked together. Zero encodes an empty object and decodes it to get a complete
 * record to edit; RoundTrip encodes JSON, feeds the bytes back to decode and returns the parsed
 * result. The tests compare that result with the input, look at leading bytes of the encoded form,
 * and check how damaged text and bad calls are reported.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/records/RecordsTool.h"

namespace toolstest {
namespace {

using Json = nlohmann::ordered_json;

struct ToolRun {
    int code = 0;
    std::string out;
    std::string err;
};

// The arguments start at the command, without a program name; an empty list is a valid call here
// and must give the usage error.
ToolRun Tool(std::vector<std::string> args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    ToolRun r;
    r.code = Tarvel::Tools::RunRecordsTool(args, in, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// encode then decode; gives the decoded JSON.
Json RoundTrip(const std::string& type, const Json& j, bool lz4, std::string* bytes = nullptr) {
    std::vector<std::string> args = {"encode", type};
    if (lz4) args.push_back("--lz4");
    const ToolRun enc = Tool(args, j.dump());
    // EXPECT, since a fatal assertion returns no value and cannot compile in a function that gives
    // Json. After a failed encode the decode still runs, and parse throws if no JSON comes out.
    EXPECT_EQ(enc.code, 0) << enc.err;
    if (bytes) *bytes = enc.out;
    // Decode is not told the form: --lz4 belongs to encode, and decode refuses it with code 2.
    const ToolRun dec = Tool({"decode", type}, enc.out);
    EXPECT_EQ(dec.code, 0) << dec.err;
    return Json::parse(dec.out);
}

// The tool's JSON of a record with every key at its zero value.
Json Zero(const std::string& type) {
    // Encode fills in absent keys, so the decoded record has them all and can be compared whole
    // after edits.
    const ToolRun enc = Tool({"encode", type}, "{}");
    EXPECT_EQ(enc.code, 0) << enc.err;
    return Json::parse(Tool({"decode", type}, enc.out).out);
}

TEST(RecordsTool, RoundTripsRecordsAndArraysOfThem) {
    Json item = Zero("Item");
    item["Code"] = "wheat";
    item["Name"] = "小麦";
    item["Tickets"] = {0, 1, 0, 0};
    // This Json type keeps key order and compares by it, so nested keys stand in the order the
    // tool writes them: Lv, then Grant.
    item["Levels"] = Json::array({{{"Lv", 1}, {"Grant", 3}}});
    item["Category"] = 256;
    item["Rare"] = 2;
    item["Description"] = "";
    item["LoveBonus"] = {{"Code", "c01"}, {"Boost", 1.5}, {"Description", nullptr}};
    Json items = Json::array({item, Zero("Item")});
    std::string bytes;
    EXPECT_EQ(RoundTrip("Item[]", items, false, &bytes), items);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x92);  // plain: an array of two
    // Absent and empty texts stay apart.
    EXPECT_TRUE(RoundTrip("Item[]", items, false)[1]["Description"].is_null());

    Json quest = Zero("Quest");
    quest["Category"] = 2;
    quest["Offer"] = Json::array({{{"Code", "egg"}, {"Count", 3}, {"Coin", 0}, {"Exp", 0}}});
    EXPECT_EQ(RoundTrip("Quest", quest, true), quest);

    // A large table goes into the LZ4 container; decode takes both forms.
    Json many = Json::array();
    for (int i = 0; i < 50; ++i) many.push_back(quest);
    EXPECT_EQ(RoundTrip("Quest[]", many, true, &bytes), many);
    // 0xc9 opens a MessagePack ext 32: the marker, four length bytes, then at index 5 the
    // extension type, 99 for LZ4.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xc9);
    EXPECT_EQ(bytes[5], 99);
    EXPECT_EQ(RoundTrip("Quest[]", many, false, &bytes), many);
    // Fifty elements exceed the 15 that a one-byte array header can count, so the plain form
    // starts with the array 16 marker.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xdc);
}

TEST(RecordsTool, RoundTripsThePlayerRecord) {
    Json user = Zero("User");
    ASSERT_TRUE(user.is_object());
    EXPECT_EQ(user.size(), 40u);
    user["Id"] = 42;
    user["Name"] = "ファーマー";
    user["Item"] = {{"wheat",
                     {{"Id", "i1"},
                      {"Code", "wheat"},
                      {"Count", 5},
                      {"Limit", 0},
                      {"Position", nullptr},
                      {"FixTime", 0},
                      {"OperationCount", 0},
                      {"State", 0},
                      {"IsDeleted", false},
                      {"Craftings", nullptr},
                      {"SaveCategory", 1}}}};
    // Only the edited keys are compared, as the record's setters may change others.
    const Json back = RoundTrip("User", user, true);
    EXPECT_EQ(back["Id"], 42);
    EXPECT_EQ(back["Name"], "ファーマー");
    EXPECT_EQ(back["Item"], user["Item"]);
    // An absent player record is nil.
    const ToolRun enc = Tool({"encode", "User"}, "null");
    ASSERT_EQ(enc.code, 0) << enc.err;
    EXPECT_EQ(enc.out, std::string("\xc0"));
    EXPECT_EQ(Json::parse(Tool({"decode", "User"}, enc.out).out), Json(nullptr));
}

TEST(RecordsTool, KnowsEveryRecordOfTheRegistry) {
    const auto names = Tarvel::Tools::RecordTypeNames();
    EXPECT_EQ(names.size(), 45u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Json zero = Zero(name);
        if (name == "User") continue;  // its setters shape some values
        EXPECT_EQ(RoundTrip(name, zero, true), zero);
        EXPECT_EQ(RoundTrip(name + "[]", Json::array({zero}), false), Json::array({zero}));
    }
    const ToolRun listed = Tool({"types"}, "");
    EXPECT_EQ(listed.code, 0);
    // The line breaks on both sides make this match a whole line, not part of a longer name.
    EXPECT_NE(listed.out.find("\nUserItem\n"), std::string::npos);
}

// A text that is not valid UTF-8 (a damaged player file, say) is still shown:
// each invalid byte as \xNN, with a note on the error stream.
TEST(RecordsTool, TextsThatAreNotUtf8AreWrittenEscaped) {
    std::string bytes = Tool({"encode", "Item"}, R"({"Code": "ab", "Name": "名前"})").out;
    const auto at = bytes.find("ab");
    ASSERT_NE(at, std::string::npos);
    // Overwrites the "b" in place, so the length stored before the text still holds and only the
    // text is invalid.
    bytes[at + 1] = '\xFF';
    const ToolRun r = Tool({"decode", "Item"}, bytes);
    EXPECT_EQ(r.code, 0);
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["Code"], "a\\xFF");
    EXPECT_EQ(j["Name"], "名前");
    EXPECT_NE(r.err.find("not valid UTF-8"), std::string::npos) << r.err;
}

// Code 1 means the input could not be converted, 2 that the call itself was wrong.
TEST(RecordsTool, BadInputGivesOneErrorLineAndANonZeroExit) {
    const struct {
        std::vector<std::string> args;
        // A std::string, because the cut-off LZ4 header contains zero bytes: it is built with its
        // length, 6, where a bare literal would end after the first byte.
        std::string input;
        int code;
        const char* mentions;
    } cases[] = {
        {{"encode", "Item"}, "{\"Code\": 5}", 1, "Code"},
        {{"encode", "Item"}, "{\"Colour\": 1}", 1, "Colour"},
        {{"encode", "Item[]"}, "[{\"Levels\": [{\"Lv\": \"x\"}]}]", 1, "[0].Levels[0].Lv"},
        {{"encode", "Item"}, "{ not json", 1, "not JSON"},
        {{"encode", "Level"}, "null", 1, "object"},
        {{"encode", "Level"}, "{\"Follow\": 4294967296}", 1, "range"},
        {{"decode", "Item"}, "\xc1", 1, "decode Item"},
        {{"decode", "Item"}, "", 1, "decode Item"},
        {{"decode", "Level"}, "\xc0", 1, "typecode is null"},
        {{"decode", "Quest[]"}, std::string("\xc9\x00\x00\x00\x10\x63", 6), 1, "Quest[]"},
        {{"encode", "Nothing"}, "{}", 2, "unknown record type"},
        {{"decode", "Item", "--lz4"}, "", 2, "--lz4"},
        {{"convert", "Item"}, "", 2, "usage"},
        {{}, "", 2, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mentions);
        const ToolRun r = Tool(c.args, c.input);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.empty());
        // Must stop here: on empty text find gives npos and size() - 1 wraps to the same value, so
        // the one-line check would pass.
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
        EXPECT_EQ(r.err.rfind("tarvel-records: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace toolstest
