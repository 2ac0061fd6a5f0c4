/*
 * Checks the JSON form of records against the same test types that the MessagePack tests use.
 * Records go out through ToJson and come back through FromJson, or through FromJsonText when the
 * input is text, and the results are compared by member, by setter log or by their MessagePack
 * encoding. Missing keys are filled with defaults, while unknown keys, wrong kinds and values out
 * of range raise a FormatException whose message names the path to the key.
 */
#include "serialization/Json.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/Errors.h"
#include "serialization/Serializer.h"
#include "tests/serialization/core/TestRecords.h"

namespace serialization_test {
namespace {

using Tarvel::Formatters::FromJson;
using Tarvel::Formatters::FromJsonText;
using Tarvel::Formatters::Json;
using Tarvel::Formatters::MessagePackSerializer;
using Tarvel::Formatters::ToJson;

// The values sit where a narrower type would lose them: Long is below the 32-bit range and UInt is
// above the signed one. Inners holds a null string and Maybe an empty one, so mixing up the two
// shows.
AllKinds Sample() {
    AllKinds v;
    v.Flag = true;
    v.Short = -300;
    v.Int = 70000;
    v.Long = -5000000000LL;
    v.UInt = 4000000000u;
    v.Single = 1.5f;
    v.Double = -2.25;
    v.Text = "テキスト";
    v.Numbers = Tarvel::MakeArray<std::int32_t>({1, -1});
    v.Inners = Tarvel::MakeArray<Inner>({{1, "a"}, {2, String()}});
    v.Maybe = Inner{3, ""};
    v.Nested = Inner{4, "n"};
    v.SmallEnum = Small::B;
    v.FlagEnum = Flags::High;
    v.PlainEnum = Plain::One;
    v.Blob = Tarvel::MakeArray<std::uint8_t>({0, 1, 255});
    return v;
}

TEST(Json, RecordMapsToAnObjectInKeyOrder) {
    const Json j = ToJson(Sample());
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    // Sorted keys would put Blob before Flag, so these two ends show that member order is kept.
    EXPECT_EQ(keys.front(), "Flag");
    EXPECT_EQ(keys.back(), "Blob");
    EXPECT_EQ(keys.size(), 16u);
    EXPECT_EQ(j["Text"], "テキスト");
    // Enumerations are written as numbers; this one is 2 to the power 31, which a signed 32-bit
    // value could not hold.
    EXPECT_EQ(j["FlagEnum"], 2147483648u);
    EXPECT_EQ(j["Inners"][1]["B"], nullptr);
    EXPECT_EQ(j["Maybe"]["B"], "");
    // Byte arrays become base64 text: 00 01 FF gives AAH/.
    EXPECT_EQ(j["Blob"], "AAH/");
    EXPECT_TRUE(ToJson(AllKinds{})["Numbers"].is_null());
}

TEST(Json, RoundTripsToTheSameEncoding) {
    const AllKinds v = Sample();
    const AllKinds back = FromJsonText<AllKinds>(ToJson(v).dump());
    // Comparing the encodings covers all members at once and tells null from empty strings.
    EXPECT_EQ(MessagePackSerializer::Serialize(back, Chain()),
              MessagePackSerializer::Serialize(v, Chain()));
    EXPECT_TRUE((*back.Inners)[1].B.IsNull());
    EXPECT_TRUE(back.Maybe->B.HasValue());
}

TEST(Json, ClassRecordsAndCollections) {
    auto p = std::make_shared<Player>();
    p->SetName("Mio");
    p->SetLevel(3);
    auto names = std::make_shared<Tarvel::SelectableDictionary<String, Inner>>();
    names->Add(String("z"), {1, ""});
    names->Add(String("a"), {2, ""});
    p->SetByName(names);
    auto ids = std::make_shared<Tarvel::SelectableDictionary<std::int64_t, Inner>>();
    // JSON object keys are text, so the integer key is written as "-7" and parsed back on reading.
    ids->Add(-7, {3, ""});
    p->SetById(ids);
    auto items = std::make_shared<Tarvel::SelectableList<Inner>>();
    items->Add({4, "i"});
    p->SetItems(items);

    const Json j = ToJson(p);
    EXPECT_EQ(j["Score"], 30);                  // written, ignored on reading
    EXPECT_EQ(j["ByName"].begin().key(), "z");  // enumeration order, not sorted
    EXPECT_TRUE(j["ById"].contains("-7"));
    EXPECT_EQ(ToJson(std::shared_ptr<Player>()), nullptr);

    const auto back = FromJson<std::shared_ptr<Player>>(j);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->createdForDecode);
    // Score has no entry: the setters run in key order and the written score is passed over.
    EXPECT_EQ(back->log, (std::vector<std::string>{"Name", "Level", "Items", "ByName", "ById"}));
    EXPECT_EQ(back->Level(), 3);
    EXPECT_EQ(back->ById()->Get(-7).A, 3);
    std::string order;
    for (const auto& pair : *back->ByName()) order += pair.Key.str();
    EXPECT_EQ(order, "za");
    EXPECT_EQ(back->Items()->Get(0), (Inner{4, "i"}));
    EXPECT_EQ(FromJson<std::shared_ptr<Player>>(Json(nullptr)), nullptr);
}

TEST(Json, MissingKeysGiveZeroValues) {
    const auto v = FromJsonText<AllKinds>(R"({"Int": 5})");
    EXPECT_EQ(v.Int, 5);
    EXPECT_TRUE(v.Text.IsNull());
    EXPECT_FALSE(v.Numbers);
}

TEST(Json, ErrorsNameTheOffendingKey) {
    // The numbers lie one step outside their range: 2147483648 for Int and -32769 for Short. In a
    // path, [1] is the second array element. The last two inputs fail before any key is reached,
    // so their needles are words of the message.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"Int": "5"})", "'Int'"},
        {R"({"Int": 2147483648})", "'Int'"},
        {R"({"Short": -32769})", "'Short'"},
        {R"({"UInt": -1})", "'UInt'"},
        {R"({"Flag": 1})", "'Flag'"},
        {R"({"Single": 1e300})", "'Single'"},
        {R"({"Text": 5})", "'Text'"},
        {R"({"Inners": [{"A": 1}, {"A": 1.5}]})", "'Inners[1].A'"},
        {R"({"Nested": null})", "'Nested'"},
        {R"({"Blob": "@@@@"})", "'Blob'"},
        {R"({"Nope": 1})", "'Nope'"},
        {R"([1])", "expected an object"},
        {R"({"Int": )", "JSON"},
    };
    for (const auto& [text, needle] : cases) {
        try {
            FromJsonText<AllKinds>(text);
            ADD_FAILURE() << text;
        } catch (const platform::FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(needle), std::string::npos)
                << text << " -> " << e.what();
        }
    }
    // Kept out of the loop because it decodes another type. The key "12x" is no whole integer, and
    // the path names it below its dictionary.
    try {
        FromJsonText<std::shared_ptr<Player>>(R"({"ById": {"12x": {}}})");
        ADD_FAILURE();
    } catch (const platform::FormatException& e) {
        EXPECT_NE(std::string(e.what()).find("'ById.12x'"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace serialization_test
