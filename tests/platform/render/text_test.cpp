// Text layout: wrapping rules, runs, superscripts, alignment, UTF-8.
#include <gtest/gtest.h>

#include "platform/base/Errors.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderList.h"
#include "platform/render/Text.h"

namespace {

using namespace platform;
using namespace platform::render;

// The text of each line, rebuilt from the glyphs' runs and offsets.
std::vector<std::u32string> Lines(const TextLayout& l, const std::vector<TextRun>& runs) {
    std::vector<std::u32string> out;
    for (const auto& line : l.lines) {
        std::u32string s;
        for (std::size_t i = line.firstGlyph; i < line.firstGlyph + line.glyphCount; ++i) {
            const auto& g = l.glyphs[i];
            s += DecodeUtf8(std::string_view(runs[g.run].text).substr(g.offset)).substr(0, 1);
        }
        out.push_back(s);
    }
    return out;
}

TEST(TextTest, WrapsAtSpacesAndAroundJapaneseButKeepsClosingMarksOnTheLine) {
    // ipag.ttf is fixed pitch: full-width 16 px, half-width 8 px at size 16.
    auto face = FontFace::Open("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf");
    struct Case {
        std::string text;
        float width;
        std::vector<std::u32string> lines;
    };
    const std::vector<Case> cases{
        {"one two three", 70, {U"onetwo", U"three"}},
        {"あいうえおかき", 64, {U"あいうえ", U"おかき"}},
        // "、" may not start a line: "え" goes down with it.
        {"あいうえ、おか", 64, {U"あいう", U"え、おか"}},
        // A word wider than the line breaks inside.
        {"abcdefghij", 40, {U"abcde", U"fghij"}},
        {"a\n\nb", 0, {U"a", U"", U"b"}},
    };
    for (const auto& c : cases) {
        TextStyle style;
        style.fontSize = 16;
        style.maxWidth = c.width;
        const std::vector<TextRun> runs{{c.text, engine::Color::White(), false}};
        const TextLayout l = TextEngine::Layout(face, runs, style);
        EXPECT_EQ(Lines(l, runs), c.lines) << c.text;
        if (c.width > 0) {
            for (const auto& line : l.lines) EXPECT_LE(line.width, c.width) << c.text;
        }
    }
}

TEST(TextTest, RunsKeepTheirColoursAndSuperscriptsAreSmallerAndRaised) {
    auto face = FontFace::Default();
    const std::vector<TextRun> runs{{"x", {1, 0, 0, 1}, false}, {"2", {0, 0, 1, 1}, true}};
    TextStyle style;
    style.fontSize = 20;
    const TextLayout l = TextEngine::Layout(face, runs, style);
    ASSERT_EQ(l.glyphs.size(), 2u);
    EXPECT_EQ(l.glyphs[0].color, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(l.glyphs[1].color, (engine::Color{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(l.glyphs[1].size, 14);
    EXPECT_FLOAT_EQ(l.glyphs[1].y, l.glyphs[0].y - 7);
    EXPECT_FLOAT_EQ(l.glyphs[1].x, face->Advance(face->GlyphIndex(U'x'), 20));
    EXPECT_FLOAT_EQ(l.height, face->LineHeight(20));
}

TEST(TextTest, AlignmentLineLimitAndMeasure) {
    auto face = FontFace::Default();
    TextStyle style;
    style.fontSize = 16;
    style.maxWidth = 100;
    style.align = TextAlign::Right;
    style.lineSpacing = 4;
    const TextLayout l = TextEngine::Layout(face, "ab\ncdef", engine::Color::White(), style);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_FLOAT_EQ(l.glyphs[0].x, 100 - l.lines[0].width);
    EXPECT_FLOAT_EQ(l.height, 2 * face->LineHeight(16) + 4);
    EXPECT_FLOAT_EQ(l.width, l.lines[1].width);
    style.maxLines = 1;
    const TextLayout one = TextEngine::Layout(face, "ab\ncdef", engine::Color::White(), style);
    EXPECT_EQ(one.lines.size(), 1u);
    EXPECT_TRUE(one.truncated);
    const std::vector<TextRun> runs{{"ab\ncdef", engine::Color::White(), false}};
    style.maxLines = 0;
    EXPECT_EQ(TextEngine::Measure(face, runs, style), (engine::Vector2{l.width, l.height}));
    EXPECT_GT(face->CachedAdvances(), 0u);
}

TEST(TextTest, MalformedUtf8ReadsAsReplacementCharacters) {
    EXPECT_EQ(DecodeUtf8("a\xE3\x81\x82z"), U"aあz");
    EXPECT_EQ(DecodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD");            // overlong
    EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // surrogate
    EXPECT_EQ(DecodeUtf8("\xE3\x81"), U"\uFFFD\uFFFD");            // cut short
}

// Emoji in names: the default face has none, the glyph fallback (installed by
// scripts/setup) draws them; form selectors take no room; a character no face
// has stays the default face's box.
TEST(TextTest, CharactersTheFaceLacksComeFromAFallbackFace) {
    auto face = FontFace::Default();
    ASSERT_EQ(face->GlyphIndex(U'\U0001F600'), 0u);
    ASSERT_FALSE(FontFace::GlyphFallbacks().empty()) << "install fonts-symbola (scripts/setup)";
    TextStyle style;
    style.fontSize = 32;
    const TextLayout l =
        TextEngine::Layout(face, "a\U0001F600\uFE0Fb\U0010FFFD", engine::Color::White(), style);
    ASSERT_EQ(l.glyphs.size(), 4u);
    const PlacedGlyph& emoji = l.glyphs[1];
    ASSERT_NE(emoji.face, 0u);
    EXPECT_NE(emoji.glyph, 0u);
    EXPECT_EQ(emoji.glyph, l.FaceOf(emoji).GlyphIndex(U'\U0001F600'));
    // The selector after it adds nothing: "b" follows the emoji's own advance.
    EXPECT_FLOAT_EQ(l.glyphs[2].x, emoji.x + l.FaceOf(emoji).Advance(emoji.glyph, 32));
    EXPECT_EQ(l.glyphs[0].face, 0u);
    EXPECT_EQ(l.glyphs[3].glyph, 0u);
    EXPECT_EQ(l.glyphs[3].face, 0u);

    // The canvas draws the emoji with its own face: with the default face the
    // same glyph number would be another (or no) picture.
    auto draw = [](TextLayout layout) {
        RenderList list;
        DrawItem item;
        item.pass = Pass::Ui;
        item.shape = TextShape{std::make_shared<const TextLayout>(std::move(layout)), {-32, 32}};
        list.Add(item);
        Canvas canvas(64, 64);
        canvas.Clear(engine::Color::Black());
        canvas.DrawView(list, View::Orthographic({0, 0}, 32, 64, 64));
        return canvas.ToTexture()->GetPixels32();
    };
    const TextLayout one =
        TextEngine::Layout(face, "\U0001F600\U0001F33E", engine::Color::White(), style);
    TextLayout wrongFace = one;
    wrongFace.glyphs[0].face = 0;
    const auto drawn = draw(one);
    std::size_t lit = 0;
    for (const auto& p : drawn) lit += p.r > 128;
    EXPECT_GT(lit, 50u);
    EXPECT_NE(drawn, draw(wrongFace));
}

TEST(TextTest, MissingFontFileIsAnIOException) {
    EXPECT_THROW(FontFace::Open("/nonexistent/font.ttf"), IOException);
    EXPECT_THROW(FontFace::Open(TARVEL_SOURCE_DIR "/CMakeLists.txt"), IOException);
}

}  // namespace
