#pragma once
// Text: a font face opened with FreeType straight from a font file and shared
// with cairo, a glyph cache, and the layout of coloured runs into lines.
//
// Callers (the label widget) parse their own markup into runs; the layout
// measures, wraps within a width, places each glyph and keeps its colour. The
// result is drawn as a TextShape (Draw.h). Sizes and positions are in pixels of
// the layout's own space (y down from the box's top-left corner); the draw
// item's transform scales them like any local unit.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"

namespace platform::render {

class FontFace {
  public:
    // Opens the font file; a file that cannot be opened or is not a font is an
    // IOException.
    static std::shared_ptr<FontFace> Open(const std::string& path);
    // The default Japanese-capable face: the first existing file of
    // FallbackPaths(), opened once and kept. An IOException when none exists.
    static std::shared_ptr<FontFace> Default();
    static const std::vector<std::string>& FallbackPaths();
    // Faces for the characters the default face lacks (emoji and symbols in
    // players' names), in the order they are asked: the existing files of
    // GlyphFallbackPaths(), opened once. Empty when none is installed: such
    // characters then show the default face's missing-glyph box.
    static const std::vector<std::shared_ptr<FontFace>>& GlyphFallbacks();
    static const std::vector<std::string>& GlyphFallbackPaths();

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& Path() const { return path_; }
    // Font design metrics scaled to a pixel size (ascent up, descent down,
    // both positive).
    float Ascent(float size) const;
    float Descent(float size) const;
    float LineHeight(float size) const;

    // Glyph index of a code point (0: the font has none).
    std::uint32_t GlyphIndex(char32_t codepoint) const;
    // Horizontal advance of a glyph at a pixel size (cached).
    float Advance(std::uint32_t glyph, float size) const;

    // Counters of the glyph cache, for tests and benchmarks.
    std::size_t CachedAdvances() const;

    struct Impl;
    Impl& GetImpl() const { return *impl_; }

  private:
    FontFace() = default;
    std::string path_;
    std::unique_ptr<Impl> impl_;
};

// A piece of text in one colour. Superscript runs are drawn smaller and raised.
struct TextRun {
    std::string text;  // UTF-8; "\n" breaks the line
    engine::Color color = engine::Color::White();
    bool superscript = false;
};

enum class TextAlign : std::uint8_t { Left, Center, Right };

struct TextStyle {
    float fontSize = 24;        // pixels
    float lineSpacing = 0;      // extra pixels between lines
    float spacingX = 0;         // extra pixels after each character
    float maxWidth = 0;         // wrap within this width; 0 or less: no wrapping
    std::int32_t maxLines = 0;  // 0: no limit; later lines are dropped
    TextAlign align = TextAlign::Left;
    // Outline drawn as eight copies of the text shifted by the distance in
    // that colour under the text; distance 0 draws none.
    engine::Color outlineColor = engine::Color::Black();
    float outlineDistance = 0;
    // Superscript runs: size factor and how far their baseline rises, as a
    // part of the font size.
    float superscriptScale = 0.7f;
    float superscriptRise = 0.35f;
};

struct PlacedGlyph {
    std::uint32_t glyph = 0;
    float x = 0, y = 0;  // pen position on the baseline, y down from the top
    float size = 0;      // pixel size it is drawn at
    engine::Color color;
    std::uint32_t run = 0;     // index of the run it came from
    std::uint32_t offset = 0;  // byte offset of its character in that run
    // The face it is drawn with: 0 the layout's face, k its fallbacks[k - 1].
    std::uint32_t face = 0;
};

struct TextLine {
    float width = 0;
    float baseline = 0;  // y of the baseline from the top
    std::size_t firstGlyph = 0;
    std::size_t glyphCount = 0;
};

struct TextLayout {
    std::shared_ptr<FontFace> face;
    // Faces of the glyphs the layout's face has no glyph for (PlacedGlyph::face).
    std::vector<std::shared_ptr<FontFace>> fallbacks;
    TextStyle style;
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    float width = 0;   // widest line
    float height = 0;  // lines * line height + spacing between them
    // Characters dropped because of maxLines (the label can show "..." etc.).
    bool truncated = false;

    // The face a glyph is drawn with.
    const FontFace& FaceOf(const PlacedGlyph& g) const {
        return g.face == 0 || g.face > fallbacks.size() ? *face : *fallbacks[g.face - 1];
    }
};

class TextEngine {
  public:
    // Lays out the runs. A character the face lacks is drawn with the first
    // glyph fallback that has it; variation selectors and joiners, which only
    // choose among emoji forms, take no room and draw nothing. Wrapping breaks after spaces and
    // around CJK characters (not before closing punctuation such as "、" "。" "」"), and inside a
    // word only when the word alone is wider than the width. Alignment shifts each line within
    // maxWidth (or within the widest line without wrapping).
    static TextLayout Layout(std::shared_ptr<FontFace> face, std::span<const TextRun> runs,
                             const TextStyle& style);
    static TextLayout Layout(std::shared_ptr<FontFace> face, std::string_view text,
                             engine::Color color, const TextStyle& style);
    // Width and height the layout would have.
    static engine::Vector2 Measure(std::shared_ptr<FontFace> face, std::span<const TextRun> runs,
                                   const TextStyle& style);
};

// Decodes UTF-8; malformed bytes read as U+FFFD one byte at a time.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace platform::render
