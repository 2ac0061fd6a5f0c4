/*
 * Opens font files through FreeType, shares them with cairo and lays out styled text as positioned
 * glyphs. Layout decodes each run from UTF-8, picks a glyph and face for every character, splits
 * the characters into lines, then measures and places them; Measure runs the same path and keeps
 * only the size. The default and fallback faces are opened on first use and kept in function
 * statics until ReleaseDefaultFont drops them. A FreeType face is owned by the cairo face made
 * from it, so it lives until cairo lets go, which can be later than its FontFace.
 */
#include "platform/render/Text.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/base/Errors.h"
#include "platform/render/TextInternal.h"

namespace platform::render {

namespace {

// One FreeType library for every face; each face holds a reference, so the
// library ends (FT_Done_FreeType) after its last face.
struct Library {
    FT_Library ft = nullptr;
    Library() {
        // If this throws, the shared pointer is never set, so the next Open tries to start
        // FreeType again.
        if (FT_Init_FreeType(&ft) != 0) throw IOException("FreeType could not start");
    }
    ~Library() { FT_Done_FreeType(ft); }
};

std::mutex& LibraryMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<Library>& SharedLibrary() {
    static std::shared_ptr<Library> lib;
    return lib;
}
std::shared_ptr<FontFace>& DefaultFace() {
    static std::shared_ptr<FontFace> face;
    return face;
}
struct Fallbacks {
    // Tells "looked and found nothing" apart from "not looked yet", so missing files are not
    // probed on every layout.
    bool opened = false;
    std::vector<std::shared_ptr<FontFace>> faces;
};
Fallbacks& GlyphFallbackFaces() {
    static Fallbacks f;
    return f;
}

// What cairo's font face keeps alive: the FreeType face and, through it, the
// library. cairo calls the destroy callback once its last reference (its own
// caches included) is gone.
struct FaceKeeper {
    std::shared_ptr<Library> library;
    FT_Face face = nullptr;
};
// cairo identifies user data by the address of the key; its content does not matter.
const cairo_user_data_key_t kFaceKey{};

void ReleaseKeeper(void* p) {
    auto* k = static_cast<FaceKeeper*>(p);
    // The face must go before the keeper: deleting the keeper may drop the last library reference,
    // and ending the library first would leave this call a face that is already freed.
    FT_Done_Face(k->face);
    delete k;
}

}  // namespace

struct FontFace::Impl {
    // Borrowed: the FaceKeeper attached to cairoFace frees it, so nothing here calls FT_Done_Face
    // on it.
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    float unitsPerEm = 1000;
    // Both caches are filled from const methods, so even a const call on a face can write to it.
    // They grow with the characters and glyphs used and are not trimmed.
    mutable std::unordered_map<char32_t, std::uint32_t> glyphOf;
    mutable std::unordered_map<std::uint32_t, float> advanceOf;  // font units
};

// The pointer is borrowed, with no reference added; a caller that needs it beyond the FontFace's
// life must take its own.
cairo_font_face_t* detail::CairoFace(const FontFace& face) {
    return face.GetImpl().cairoFace;
}

// Ownership moves in steps. Until the keeper is attached, each failure path has to free the
// FreeType face by hand; afterwards cairo's destroy callback does it. Every failure is an
// IOException.
std::shared_ptr<FontFace> FontFace::Open(const std::string& path) {
    std::shared_ptr<Library> lib;
    {
        // The lock covers only creating and copying the shared library pointer, so two first calls
        // cannot each start a library.
        std::lock_guard lock(LibraryMutex());
        if (!SharedLibrary()) SharedLibrary() = std::make_shared<Library>();
        lib = SharedLibrary();
    }
    FT_Face ft = nullptr;
    if (FT_New_Face(lib->ft, path.c_str(), 0, &ft) != 0 || !ft)
        throw IOException("Cannot open the font file " + path);
    // Bitmap-only fonts are refused, because every metric here is scaled from font units and
    // divides by units_per_EM.
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
        FT_Done_Face(ft);
        throw IOException("Not a scalable font: " + path);
    }
    std::shared_ptr<FontFace> f(new FontFace());
    f->path_ = path;
    f->impl_ = std::make_unique<Impl>();
    f->impl_->face = ft;
    f->impl_->unitsPerEm = static_cast<float>(ft->units_per_EM);
    // Without hinting, outlines scale evenly and agree with the unhinted advances that Advance
    // reads.
    f->impl_->cairoFace = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
    auto* keeper = new FaceKeeper{std::move(lib), ft};
    if (cairo_font_face_set_user_data(f->impl_->cairoFace, &kFaceKey, keeper, ReleaseKeeper) !=
        CAIRO_STATUS_SUCCESS) {
        // The user data was not attached, so destroying the cairo face will not run the callback
        // and the keeper is released separately. Clearing cairoFace then stops the FontFace
        // destructor from destroying it a second time.
        cairo_font_face_destroy(f->impl_->cairoFace);
        ReleaseKeeper(keeper);
        f->impl_->cairoFace = nullptr;
        throw IOException("cairo could not take the font " + path);
    }
    return f;
}

// Gives up only this object's reference; ReleaseKeeper frees the FreeType face when cairo's last
// one goes.
FontFace::~FontFace() {
    if (impl_ && impl_->cairoFace) cairo_font_face_destroy(impl_->cairoFace);
}

const std::vector<std::string>& FontFace::FallbackPaths() {
    // The proportional face first: the fixed-pitch one spaces Latin letters
    // and kana like a terminal, which reads poorly in titles and captions.
    static const std::vector<std::string> paths{
        "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
        "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
        "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
        "/usr/share/fonts/truetype/ipafont-gothic/ipag.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    return paths;
}

// The first path that exists decides. If opening it throws, the static stays null and the next
// call searches again.
std::shared_ptr<FontFace> FontFace::Default() {
    auto& d = DefaultFace();
    if (d) return d;
    for (const auto& p : FallbackPaths()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) continue;
        d = Open(p);
        return d;
    }
    throw IOException("No font file found (install fonts-ipafont-gothic)");
}

const std::vector<std::string>& FontFace::GlyphFallbackPaths() {
    // Symbola (fonts-symbola) draws emoji in outline, as the text renderer
    // draws every glyph; DejaVu adds the symbols it lacks.
    static const std::vector<std::string> paths{
        "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
        "/usr/share/fonts/truetype/symbola/Symbola.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    return paths;
}

const std::vector<std::shared_ptr<FontFace>>& FontFace::GlyphFallbacks() {
    auto& f = GlyphFallbackFaces();
    if (f.opened) return f.faces;
    // Set before the loop, so the search happens once even if no file is found; only
    // ReleaseDefaultFont makes it run again.
    f.opened = true;
    for (const auto& p : GlyphFallbackPaths()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) continue;
        try {
            f.faces.push_back(Open(p));
        } catch (const IOException&) {
            // A broken font file is left out; the others still serve.
        }
    }
    return f.faces;
}

// Later calls to Default or GlyphFallbacks open the files anew. The vector that GlyphFallbacks
// returned by reference is emptied here, so do not call this during a layout.
void detail::ReleaseDefaultFont() {
    DefaultFace().reset();
    GlyphFallbackFaces() = {};
}

float FontFace::Ascent(float size) const {
    // Font units to the given size: an ascender of 880 in a 1000-unit em at size 20 gives 17.6.
    return static_cast<float>(impl_->face->ascender) * size / impl_->unitsPerEm;
}
float FontFace::Descent(float size) const {
    // FreeType's descender is negative below the baseline, so the sign is turned to give a
    // positive depth.
    return -static_cast<float>(impl_->face->descender) * size / impl_->unitsPerEm;
}
float FontFace::LineHeight(float size) const {
    return static_cast<float>(impl_->face->height) * size / impl_->unitsPerEm;
}

// Returns 0 when the face lacks the character, which is FreeType's missing glyph; that answer is
// cached too, so repeated misses cost one lookup.
std::uint32_t FontFace::GlyphIndex(char32_t codepoint) const {
    auto it = impl_->glyphOf.find(codepoint);
    if (it != impl_->glyphOf.end()) return it->second;
    const auto g = static_cast<std::uint32_t>(FT_Get_Char_Index(impl_->face, codepoint));
    impl_->glyphOf.emplace(codepoint, g);
    return g;
}

// The cache holds unscaled font units, so one entry serves every size: 600 units of 1000 at size
// 20 is 12. A glyph whose advance cannot be read counts as 0.
float FontFace::Advance(std::uint32_t glyph, float size) const {
    auto it = impl_->advanceOf.find(glyph);
    float units = 0;
    if (it != impl_->advanceOf.end()) {
        units = it->second;
    } else {
        FT_Fixed adv = 0;
        if (FT_Get_Advance(impl_->face, glyph, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
        units = static_cast<float>(adv);
        impl_->advanceOf.emplace(glyph, units);
    }
    return units * size / impl_->unitsPerEm;
}

std::size_t FontFace::CachedAdvances() const {
    return impl_->advanceOf.size();
}

// Malformed input does not throw. The lead byte gives the length and the first bits, and each
// following byte adds six: E3 81 82 builds 0x3, 0xC1, then 0x3042.
std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c, n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, n = 4;
        }
        // n stays 0 for a stray continuation byte or an invalid lead byte. The length check
        // rejects a sequence cut off by the end of the text before its bytes are read.
        bool ok = n > 0 && i + n <= text.size();
        for (std::size_t k = 1; ok && k < n; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed.
        if (ok && ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
                   (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            ok = false;
        if (!ok) {
            // Only one byte is skipped, so valid text right after a broken sequence survives: E3
            // 81 41 becomes two U+FFFD and then "A".
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

namespace {

// Includes the ideographic space U+3000. The no-break space is not listed, so it neither offers a
// break nor is trimmed.
bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// A line may break beside these characters without a space, subject to the two sets below.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

// Characters that must not start a line (closing marks, small kana, the
// prolonged sound mark) and ones that must not end it (opening marks).
bool NoBreakBefore(char32_t c) {
    static constexpr std::u32string_view kSet =
        U"、。，．・：；？！ー）」』】〕〉》］｝〙〗〟’”ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵ"
        U"ヶ,.:;?!)]}";
    return kSet.find(c) != std::u32string_view::npos;
}
bool NoBreakAfter(char32_t c) {
    static constexpr std::u32string_view kSet = U"（「『【〔〈《［｛〘〖〝‘“([{";
    return kSet.find(c) != std::u32string_view::npos;
}

struct Char {
    char32_t cp;
    // The run index and the byte offset into that run's text lead from a placed glyph back to its
    // source.
    std::uint32_t run;
    std::uint32_t offset;
    // Already scaled to size, with the style's spacingX added.
    float advance;
    float size;
    bool super;
    engine::Color color;
    std::uint32_t glyph = 0;
    std::uint32_t face = 0;  // as PlacedGlyph::face
};

// Characters that only pick an emoji's form or join emoji into one: no glyph
// of their own.
bool IsFormSelector(char32_t cp) {
    return cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

// Byte offset of every code point of a UTF-8 text (as DecodeUtf8 steps).
std::vector<std::uint32_t> Offsets(std::string_view s, std::size_t count) {
    std::vector<std::uint32_t> out;
    out.reserve(count);
    std::size_t i = 0;
    while (out.size() < count && i < s.size()) {
        out.push_back(static_cast<std::uint32_t>(i));
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80             ? 1
                        : (c & 0xE0) == 0xC0 ? 2
                        : (c & 0xF0) == 0xE0 ? 3
                        : (c & 0xF8) == 0xF0 ? 4
                                             : 1;
        // A malformed sequence decodes one byte at a time.
        std::u32string one = DecodeUtf8(s.substr(i, std::min(n, s.size() - i)));
        if (one.size() != 1 || one[0] == 0xFFFD) n = 1;
        i += n;
    }
    while (out.size() < count) out.push_back(static_cast<std::uint32_t>(s.size()));
    return out;
}

}  // namespace

// Works in three passes over one flat list of characters from all runs, so a line may cross run
// borders. Wrapping uses advances alone; alignment waits until the widths are known.
TextLayout TextEngine::Layout(std::shared_ptr<FontFace> face, std::span<const TextRun> runs,
                              const TextStyle& style) {
    if (!face) face = FontFace::Default();
    TextLayout out;
    out.face = face;
    out.style = style;
    const float size = style.fontSize > 0 ? style.fontSize : 1.0f;
    // Line metrics come from the main face at the base size, so fallback glyphs and superscripts
    // do not change the line spacing.
    const float lineHeight = face->LineHeight(size);
    const float ascent = face->Ascent(size);

    // The glyph of a character: the face's, else the first fallback's that
    // has one (its index in out.fallbacks, from 1).
    const auto& fallbacks = FontFace::GlyphFallbacks();
    auto glyphOf = [&](char32_t cp, std::uint32_t& faceIndex) -> std::uint32_t {
        faceIndex = 0;
        const std::uint32_t g = face->GlyphIndex(cp);
        // ASCII characters never go to a fallback: a missing one keeps glyph 0 of the main face.
        if (g != 0 || cp < 0x80) return g;
        for (const auto& f : fallbacks) {
            if (f == face) continue;
            const std::uint32_t fg = f->GlyphIndex(cp);
            if (fg == 0) continue;
            auto it = std::find(out.fallbacks.begin(), out.fallbacks.end(), f);
            // A fallback joins the layout's list on first use, so indices refer to this layout and
            // not to the global order. If only the second global fallback is needed, it gets index
            // 1.
            if (it == out.fallbacks.end()) it = out.fallbacks.insert(out.fallbacks.end(), f);
            faceIndex = static_cast<std::uint32_t>(it - out.fallbacks.begin()) + 1;
            return fg;
        }
        return 0;
    };
    std::vector<Char> chars;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const TextRun& run = runs[r];
        const std::u32string cps = DecodeUtf8(run.text);
        const auto offsets = Offsets(run.text, cps.size());
        const float s = run.superscript ? size * style.superscriptScale : size;
        for (std::size_t k = 0; k < cps.size(); ++k) {
            const char32_t cp = cps[k];
            // Skipped characters leave no Char, yet the rest keep correct offsets because these
            // are looked up by k.
            if (IsFormSelector(cp)) continue;
            float adv = 0;
            std::uint32_t faceIndex = 0, glyph = 0;
            // Line ends stay in the list with no advance and no glyph, as the splitting below has
            // to see the newline.
            if (cp != U'\n' && cp != U'\r') {
                glyph = glyphOf(cp, faceIndex);
                const FontFace& f = faceIndex == 0 ? *face : *out.fallbacks[faceIndex - 1];
                adv = f.Advance(glyph, s) + style.spacingX;
            }
            chars.push_back({cp, static_cast<std::uint32_t>(r), offsets[k], adv, s, run.superscript,
                             run.color, glyph, faceIndex});
        }
    }

    // Split into lines: [begin, end) of chars, trailing spaces not counted.
    struct Span {
        std::size_t begin, end;
    };
    std::vector<Span> lines;
    const bool wrap = style.maxWidth > 0;
    std::size_t start = 0;
    // The bound includes chars.size(), so an empty text still makes one empty line and has the
    // height of a line.
    while (start <= chars.size()) {
        float width = 0;
        std::size_t i = start;
        std::size_t breakAt = 0;  // index where the next line may start (0: none yet)
        bool forced = false;
        for (; i < chars.size(); ++i) {
            const Char& c = chars[i];
            if (c.cp == U'\n') {
                forced = true;
                break;
            }
            if (c.cp == U'\r') continue;
            if (i > start) {
                const char32_t prev = chars[i - 1].cp;
                const bool opportunity =
                    IsSpace(prev) ||
                    ((IsCjk(prev) || IsCjk(c.cp)) && !NoBreakBefore(c.cp) && !NoBreakAfter(prev));
                // A break never lands on a space, so spaces stay at the end of the upper line,
                // where they are trimmed.
                if (opportunity && !IsSpace(c.cp)) breakAt = i;
            }
            // Spaces may hang past the limit, and i > start puts at least one character on each
            // line, so a very narrow width still moves forward.
            if (wrap && !IsSpace(c.cp) && width + c.advance > style.maxWidth && i > start) {
                if (breakAt > start) {
                    // Going back to the last opportunity: with advances of 10 and a width of 50,
                    // "ab cdef" overflows at "e" (index 5), returns to "c" (index 3) and leaves
                    // "ab" above.
                    i = breakAt;
                } else if (NoBreakBefore(c.cp) && i - 1 > start) {
                    // There was no opportunity, so the word is cut here. Moving back by one keeps
                    // a closing mark off the line start, but only if a character remains on this
                    // line.
                    i = i - 1;  // carry the previous character along
                }
                break;
            }
            width += c.advance;
        }
        std::size_t end = i;
        while (end > start && IsSpace(chars[end - 1].cp)) --end;
        lines.push_back({start, end});
        if (i >= chars.size() && !forced) break;
        // After a forced break the newline itself is skipped; after a wrap the character at i
        // opens the next line.
        start = forced ? i + 1 : i;
        // A wrapped line's next one starts after the spaces at the break.
        if (!forced)
            while (start < chars.size() && IsSpace(chars[start].cp)) ++start;
        // A text ending in a newline gets an empty last line, so "a\n" makes two.
        if (forced && start == chars.size()) {
            lines.push_back({start, start});
            break;
        }
    }
    // Zero or less means no limit. The cut comes before measuring, so dropped lines affect neither
    // width nor height.
    if (style.maxLines > 0 && lines.size() > static_cast<std::size_t>(style.maxLines)) {
        lines.resize(static_cast<std::size_t>(style.maxLines));
        out.truncated = true;
    }

    std::vector<float> widths;
    for (const Span& l : lines) {
        float w = 0;
        for (std::size_t k = l.begin; k < l.end; ++k) w += chars[k].advance;
        // Each advance carries spacing after it: three characters of 10 with spacing 2 sum to 36
        // and measure 34.
        if (l.end > l.begin) w -= style.spacingX;  // no spacing after the last one
        widths.push_back(std::max(w, 0.0f));
        out.width = std::max(out.width, widths.back());
    }
    // Wrapped text is aligned within maxWidth, other text within its widest line. In a box of 100,
    // a line of 40 starts at 30 when centred and at 60 when right-aligned.
    const float box = wrap ? style.maxWidth : out.width;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        TextLine line;
        line.width = widths[n];
        // y grows downwards from the top of the text. With line height 20, spacing 4 and ascent
        // 16, the baselines are 16 and 40, and the height below is 44.
        line.baseline = static_cast<float>(n) * (lineHeight + style.lineSpacing) + ascent;
        line.firstGlyph = out.glyphs.size();
        float x = 0;
        if (style.align == TextAlign::Center) x = (box - line.width) / 2;
        if (style.align == TextAlign::Right) x = box - line.width;
        for (std::size_t k = lines[n].begin; k < lines[n].end; ++k) {
            const Char& c = chars[k];
            // Spaces move x on but place no glyph, so glyph counts can be smaller than character
            // counts.
            if (!IsSpace(c.cp) && c.cp != U'\r') {
                PlacedGlyph g;
                g.glyph = c.glyph;
                g.face = c.face;
                g.x = x;
                // Subtracting raises the superscript, and the rise is taken from the base size
                // rather than the reduced one.
                g.y = line.baseline - (c.super ? size * style.superscriptRise : 0.0f);
                g.size = c.size;
                g.color = c.color;
                g.run = c.run;
                g.offset = c.offset;
                out.glyphs.push_back(g);
            }
            x += c.advance;
        }
        // Each line owns a contiguous slice of out.glyphs, which holds only while glyphs are
        // appended line by line.
        line.glyphCount = out.glyphs.size() - line.firstGlyph;
        out.lines.push_back(line);
    }
    const auto n = static_cast<float>(out.lines.size());
    out.height = n > 0 ? n * lineHeight + (n - 1) * style.lineSpacing : 0;
    return out;
}

TextLayout TextEngine::Layout(std::shared_ptr<FontFace> face, std::string_view text,
                              engine::Color color, const TextStyle& style) {
    // The text is copied into a single local run, so every glyph reports run 0. The span need only
    // last for the call.
    const TextRun run{std::string(text), color, false};
    return Layout(std::move(face), std::span<const TextRun>(&run, 1), style);
}

// Does a full layout and discards the glyphs, so the size always matches Layout for the same input
// and costs as much. The width is that of the widest line, not maxWidth.
engine::Vector2 TextEngine::Measure(std::shared_ptr<FontFace> face, std::span<const TextRun> runs,
                                    const TextStyle& style) {
    const TextLayout l = Layout(std::move(face), runs, style);
    return {l.width, l.height};
}

}  // namespace platform::render
