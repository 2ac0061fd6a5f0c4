/*
 * Checks the sound type and path of a Document, the colours looked up by Hero code, and the random
 * choice of a Love voice. Random draws go through the shared platform::Random, which is seeded
 * first so that the run repeats.
 */
#include <gtest/gtest.h>

#include <set>

#include "data/DataExRows.h"
#include "data/records/Story.h"
#include "platform/base/Errors.h"
#include "platform/base/Random.h"

namespace {

using Data::Document;
using Data::Hero;
using Data::Love;
using Data::Voice;

TEST(DataExSeType, FirstUnderscorePartDecides) {
    const std::pair<const char*, Tarvel::SeType> cases[] = {
        {"voice_che_012", Tarvel::SeType::VOICE}, {"voice", Tarvel::SeType::VOICE},
        {"voice_", Tarvel::SeType::VOICE},        {"se_door", Tarvel::SeType::SE},
        {"Voice_x", Tarvel::SeType::SE},          {"", Tarvel::SeType::SE},
        {"voices_a", Tarvel::SeType::SE},         {"_voice", Tarvel::SeType::SE},
    };
    // The text before the first underscore must be exactly "voice". "voices_a" and "_voice"
    // therefore fall back to SE, while a bare "voice" qualifies. The path keeps the full text,
    // prefix included.
    for (auto [se, expected] : cases) {
        Document d;
        d.Se = se;
        EXPECT_EQ(Tarvel::DataEx::getSeType(d), expected) << se;
        EXPECT_EQ(Tarvel::DataEx::getSePath(d), se);
    }
    // A null sound name throws, whereas an empty one is plain SE.
    EXPECT_THROW(Tarvel::DataEx::getSeType(Document{}), platform::ArgumentNullException);
}

TEST(DataExColor, ThemeAndTintByCode) {
    Hero mad;
    mad.Code = "mad";
    const auto c = Tarvel::DataEx::Color(mad);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.4f);
    EXPECT_FLOAT_EQ(c.b, 0.4f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    const auto t = Tarvel::DataEx::TintColor(mad);
    EXPECT_FLOAT_EQ(t.r, 0xda / 255.0f);
    EXPECT_FLOAT_EQ(t.g, 0x4f / 255.0f);
    EXPECT_FLOAT_EQ(t.b, 0x4f / 255.0f);

    Hero jac;
    jac.Code = "jac";
    EXPECT_FLOAT_EQ(Tarvel::DataEx::Color(jac).b, 0xfa / 255.0f);
    EXPECT_FLOAT_EQ(Tarvel::DataEx::TintColor(jac).g, 0xb0 / 255.0f);

    // Unknown, null and differently cased codes all give the clear colour instead of an error.
    for (Tarvel::String code : {Tarvel::String("xyz"), Tarvel::String(), Tarvel::String("MAD")}) {
        Hero h;
        h.Code = code;
        EXPECT_EQ(Tarvel::DataEx::Color(h), platform::engine::Color::Clear()) << code;
        EXPECT_EQ(Tarvel::DataEx::TintColor(h), platform::engine::Color::Clear()) << code;
    }
}

Voice Line(const char* comment) {
    Voice v;
    v.Comment = comment;
    return v;
}

TEST(LoveRandomVoice, EmptyOneOrAny) {
    platform::Random::Instance().Seed(7);
    Love love;
    love.Voices = Tarvel::MakeArray<Voice>();
    EXPECT_FALSE(love.GetRandomVoice().has_value());

    love.Voices->push_back(Line("a"));
    // With a single voice the draw has only one possible result, whatever the random state.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(love.GetRandomVoice(), Line("a"));

    love.Voices->push_back(Line("b"));
    love.Voices->push_back(Line("c"));
    std::set<std::string> seen;
    // 200 draws make missing one of three equally likely voices practically impossible, and the
    // fixed seed keeps the outcome repeatable.
    for (int i = 0; i < 200; ++i) seen.insert(love.GetRandomVoice()->Comment.str());
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));

    // A missing list throws, unlike the empty list above, which yields no voice.
    love.Voices = nullptr;
    EXPECT_THROW(love.GetRandomVoice(), platform::ArgumentNullException);
}

}  // namespace
