/*
 * Turns a label's text and settings into a laid-out text shape. Layout builds the text runs,
 * either by parsing the bracket markup or as one white run, cuts them to the visible character
 * count and hands them with a style to the text engine. It keeps the result, which PrintedSize
 * measures and MakeShape places inside the widget's rectangle. The setters and ReadProperties
 * store values and then call Changed. StripMarkup and ParseRuns both recognize tags through
 * MarkupTagLength, so they agree on what is markup and what is text.
 */
#include "platform/widgets/Label.h"

#include <algorithm>
#include <array>
#include <exception>
#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool AllHex(std::string_view s) {
    for (char c : s)
        if (Hex(c) < 0) return false;
    return true;
}

// Expects 6 or 8 hex digits, already checked with AllHex: a longer string would write past ch, and
// a bad digit would feed -1 into the sum. Six digits leave alpha at 1.
engine::Color ParseColor(std::string_view hex) {
    float ch[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < hex.size() / 2; ++i)
        ch[i] = static_cast<float>(Hex(hex[2 * i]) * 16 + Hex(hex[2 * i + 1])) / 255.0f;
    return {ch[0], ch[1], ch[2], ch[3]};
}

constexpr std::array<std::string_view, 15> kStyleTags = {
    "-", "b", "/b", "i", "/i", "u", "/u", "s", "/s", "sub", "/sub", "sup", "/sup", "c", "/c"};

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character. Counting and
// cutting by this test keeps multi-byte characters whole.
bool IsLeadByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

std::size_t Utf8Length(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), IsLeadByte));
}

}  // namespace

// Length of the tag at the start of text, brackets included, or 0 when it is ordinary text.
// "[FF0000]" gives 8 and "[b]" gives 3, while "[hello]" and "[url=]" give 0 and so stay visible.
// Style tags match in lower case only.
std::size_t Label::MarkupTagLength(std::string_view text) {
    if (text.size() < 3 || text[0] != '[') return 0;
    const auto close = text.find(']', 1);
    if (close == std::string_view::npos) return 0;
    const std::string_view inner = text.substr(1, close - 1);
    const std::size_t length = close + 1;
    if ((inner.size() == 6 || inner.size() == 8) && AllHex(inner)) return length;
    for (auto tag : kStyleTags)
        if (inner == tag) return length;
    if (inner == "/url" || (inner.size() > 4 && inner.substr(0, 4) == "url=")) return length;
    return 0;
}

std::string Label::StripMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '[') {
            // The doubled bracket is tested before the tags, so "[[b]" yields the text "[b]" and
            // not a tag after a stray bracket.
            if (i + 1 < text.size() && text[i + 1] == '[') {
                out += '[';
                i += 2;
                continue;
            }
            if (const std::size_t n = MarkupTagLength(text.substr(i)); n > 0) {
                i += n;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// Doubles each opening bracket so the text survives markup parsing unchanged: "[b]" becomes
// "[[b]", which StripMarkup turns back into "[b]". Closing brackets need nothing, as a tag must
// begin with an opening one.
std::string Label::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '[') out += '[';
    }
    return out;
}

// Splits marked-up text into runs of equal color and superscript state; a negative visible means
// no limit. "a[FF0000]b[-]c" gives a white "a", a red "b" and a white "c"; with visible 2 the
// parse stops after "b". Tags cost nothing against the limit, and an escaped bracket counts as one
// character.
std::vector<render::TextRun> Label::ParseRuns(std::string_view text, std::int64_t visible) {
    std::vector<render::TextRun> runs;
    std::vector<engine::Color> colors;
    bool sup = false;
    std::int64_t left = visible < 0 ? INT64_MAX : visible;
    auto current = [&] { return colors.empty() ? engine::Color::White() : colors.back(); };
    auto append = [&](std::string_view s) {
        // A new run starts only when the look differs from the last run, so a tag that changes
        // nothing does not split the text.
        if (runs.empty() || runs.back().color != current() || runs.back().superscript != sup)
            runs.push_back({"", current(), sup});
        runs.back().text.append(s);
    };
    for (std::size_t i = 0; i < text.size() && left > 0;) {
        if (text[i] == '[') {
            if (i + 1 < text.size() && text[i + 1] == '[') {
                append("[");
                --left;
                i += 2;
                continue;
            }
            if (const std::size_t n = MarkupTagLength(text.substr(i)); n > 0) {
                // n counts both brackets, so n - 2 is the length of what lies between them.
                const std::string_view inner = text.substr(i + 1, n - 2);
                if (inner == "-") {
                    // Colors nest as a stack, and a surplus closing tag is ignored. Superscript is
                    // a plain flag, so one "/sup" ends it however often it was opened. The other
                    // known tags are dropped without affecting the runs.
                    if (!colors.empty()) colors.pop_back();
                } else if (inner == "sup") {
                    sup = true;
                } else if (inner == "/sup") {
                    sup = false;
                } else if ((inner.size() == 6 || inner.size() == 8) && AllHex(inner)) {
                    colors.push_back(ParseColor(inner));
                }
                i += n;
                continue;
            }
        }
        // Takes the byte at i whatever it is, then its continuation bytes, so the loop advances
        // even on malformed UTF-8.
        std::size_t end = i + 1;
        while (end < text.size() && !IsLeadByte(text[end])) ++end;
        append(text.substr(i, end - i));
        --left;
        i = end;
    }
    return runs;
}

void Label::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    Changed();
}

void Label::SetMarkup(bool on) {
    markup_ = on;
    Changed();
}

// Sizes below 1 are raised to 1; ReadProperties applies the same floor.
void Label::SetFontSize(std::int32_t size) {
    fontSize_ = std::max(size, 1);
    Changed();
}

void Label::SetAlignment(Alignment a) {
    alignment_ = a;
    Changed();
}

void Label::SetWrap(bool on) {
    wrap_ = on;
    Changed();
}

void Label::SetMaxLines(std::int32_t n) {
    maxLines_ = std::max(n, 0);
    Changed();
}

void Label::SetSpacingY(float pixels) {
    spacingY_ = pixels;
    Changed();
}

// Color and distance are stored for any effect, but Layout passes them on only for Outline.
void Label::SetEffect(Effect effect, engine::Color color, float distance) {
    effect_ = effect;
    effectColor_ = color;
    effectDistance_ = distance;
    Changed();
}

// All negative values are folded into -1, meaning show everything, so going from one negative
// value to another counts as no change.
void Label::SetVisibleCharacters(std::int64_t n) {
    if (n < 0) n = -1;
    if (n == visible_) return;
    visible_ = n;
    Changed();
}

std::int64_t Label::CharacterCount() const {
    return static_cast<std::int64_t>(Utf8Length(PlainText()));
}

std::shared_ptr<const render::TextLayout> Label::Layout() {
    const float width = static_cast<float>(Width());
    // Without wrapping the width has no part in the layout, so a resize can reuse it. With
    // wrapping it is reused only at the width it was built for.
    if (layout_ && (!wrap_ || width == layoutWidth_)) return layout_;
    std::shared_ptr<render::FontFace> face;
    try {
        face = render::FontFace::Default();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("label has no font: ") + e.what());
        // Nothing is stored on this path, so the next call tries the font again. Callers must
        // handle null.
        return nullptr;
    }
    render::TextStyle style;
    style.fontSize = static_cast<float>(fontSize_);
    style.lineSpacing = spacingY_;
    style.maxWidth = wrap_ ? width : 0;
    style.maxLines = maxLines_;
    Alignment a = alignment_;
    // Automatic follows the horizontal pivot: an offset of 0 aligns left, 0.5 centers and 1 aligns
    // right. The limits 0.25 and 0.75 themselves still center.
    if (a == Alignment::Automatic) {
        const float px = PivotOffset(GetPivot()).x;
        a = px < 0.25f ? Alignment::Left : px > 0.75f ? Alignment::Right : Alignment::Center;
    }
    style.align = a == Alignment::Left     ? render::TextAlign::Left
                  : a == Alignment::Center ? render::TextAlign::Center
                                           : render::TextAlign::Right;
    if (effect_ == Effect::Outline) {
        style.outlineColor = effectColor_;
        style.outlineDistance = effectDistance_;
    }
    std::vector<render::TextRun> runs;
    if (markup_) {
        runs = ParseRuns(text_, visible_);
    } else {
        std::string shown = text_;
        if (visible_ >= 0) {
            std::size_t cut = 0;
            std::int64_t n = 0;
            // Advances by whole characters, so a two-byte character is either kept or dropped
            // entire. A limit beyond the end of the text keeps all of it.
            while (cut < shown.size() && n < visible_) {
                ++cut;
                while (cut < shown.size() && !IsLeadByte(shown[cut])) ++cut;
                ++n;
            }
            shown.resize(cut);
        }
        runs.push_back({std::move(shown), engine::Color::White(), false});
    }
    layout_ = std::make_shared<const render::TextLayout>(
        render::TextEngine::Layout(std::move(face), runs, style));
    layoutWidth_ = width;
    return layout_;
}

// Measures only the characters currently shown, since the visible limit is applied before layout.
// Without a font the size is zero.
engine::Vector2 Label::PrintedSize() {
    const auto layout = Layout();
    return layout ? engine::Vector2{layout->width, layout->height} : engine::Vector2{};
}

// Returns false, leaving shape untouched, when there is no font or nothing to draw.
bool Label::MakeShape(render::Shape& shape) {
    const auto layout = Layout();
    if (!layout || layout->glyphs.empty()) return false;
    const engine::Rect r = LocalRect();
    const auto po = PivotOffset(GetPivot());
    render::TextShape t;
    t.layout = layout;
    float x = r.x;
    // An unwrapped layout is only as wide as its text, so the block is shifted here. In a
    // rectangle 200 wide, text 80 wide moves 60 to center and 120 to align right; text 240 wide
    // moves by -20 and overhangs both sides equally. The alignment is read from the layout's
    // style, where Automatic is already resolved.
    if (!wrap_) {
        const auto align = layout->style.align;
        if (align == render::TextAlign::Center) x += (r.width - layout->width) / 2;
        if (align == render::TextAlign::Right) x += r.width - layout->width;
    }
    const float top = r.y + r.height;
    // Y points up and the origin is the top of the text. The free height is shared out by the
    // pivot: with a rectangle 100 high and text 40 high, a vertical offset of 1 puts the text at
    // the top, 0.5 lowers it by 30 and 0 by 60, onto the bottom edge.
    t.origin = {x, top - (r.height - layout->height) * (1 - po.y)};
    shape = std::move(t);
    return true;
}

void Label::CopyFrom(const Label& o) {
    Widget::CopyFrom(o);
    text_ = o.text_;
    markup_ = o.markup_;
    fontSize_ = o.fontSize_;
    alignment_ = o.alignment_;
    wrap_ = o.wrap_;
    maxLines_ = o.maxLines_;
    spacingY_ = o.spacingY_;
    effect_ = o.effect_;
    effectColor_ = o.effectColor_;
    effectDistance_ = o.effectDistance_;
    visible_ = o.visible_;
}

void Label::ReadProperties(const nlohmann::json& p) {
    Widget::ReadProperties(p);
    json::Read(p, "text", text_);
    json::Read(p, "markup", markup_);
    // Starts from the current size, so an absent key keeps it.
    std::int32_t size = fontSize_;
    json::Read(p, "fontSize", size);
    fontSize_ = std::max(size, 1);
    // Stays empty when the key is absent, and an empty name then leaves the alignment as it is.
    // Names must match exactly, including case.
    std::string s;
    json::Read(p, "alignment", s);
    if (s == "Automatic")
        alignment_ = Alignment::Automatic;
    else if (s == "Left")
        alignment_ = Alignment::Left;
    else if (s == "Center")
        alignment_ = Alignment::Center;
    else if (s == "Right")
        alignment_ = Alignment::Right;
    else if (!s.empty())
        throw FormatException("property 'alignment' must be Automatic, Left, Center or Right");
    json::Read(p, "wrap", wrap_);
    json::Read(p, "maxLines", maxLines_);
    json::Read(p, "spacingY", spacingY_);
    // Needed because Read leaves s alone when "effect" is absent: an alignment name such as "Left"
    // would otherwise be taken for an effect and throw.
    s.clear();
    json::Read(p, "effect", s);
    if (s == "None")
        effect_ = Effect::None;
    else if (s == "Outline")
        effect_ = Effect::Outline;
    else if (!s.empty())
        throw FormatException("property 'effect' must be \"None\" or \"Outline\"");
    json::Read(p, "effectColor", effectColor_);
    json::Read(p, "effectDistance", effectDistance_);
    Changed();
}

}  // namespace platform::widgets
