#pragma once
// A text widget. The text is kept exactly as set, inline markup included:
//   [RRGGBB] or [RRGGBBAA]   colour (hex) until the matching [-]
//   [-]                       back to the previous colour
//   [sup] ... [/sup]          superscript
//   [b] [i] [u] [s] [sub] [c] and their closing forms, [url=...] [/url] are
//                             recognised and dropped (drawn as plain text)
//   [[                        a literal "[" (see Escape)
// With markup off the text is shown literally. Text from players goes through
// Escape first, so that nothing they type reads as markup.
//
// Drawing: the text is laid out with the default font at the font size,
// wrapped within the widget's width when wrapping is on (else on one line per
// "\n"), aligned by the alignment (Automatic follows the pivot), placed in the
// widget's rectangle by its pivot (top, middle or bottom), with an optional
// outline. Markup colours multiply with the widget's colour. Only the first
// VisibleCharacters characters are drawn (the typewriter uses it).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Text.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

class Label : public Widget {
  public:
    enum class Alignment { Automatic, Left, Center, Right };
    enum class Effect { None, Outline };

    const std::string& Text() const { return text_; }
    void SetText(std::string text);

    bool Markup() const { return markup_; }
    void SetMarkup(bool on);

    // The text as it reads on screen: without markup when markup is on.
    std::string PlainText() const { return markup_ ? StripMarkup(text_) : text_; }

    // The text without any of the markup tags above ("[[" reads as "[");
    // anything else in square brackets is kept.
    static std::string StripMarkup(std::string_view text);
    // Length of the markup tag at the start of `text`, or 0 when none starts
    // there.
    static std::size_t MarkupTagLength(std::string_view text);
    // The text with every "[" doubled, so markup shows it literally.
    static std::string Escape(std::string_view text);
    // The coloured runs of a text (markup on); `visible` limits the characters
    // (negative: all). Colours are the markup's (white outside any).
    static std::vector<render::TextRun> ParseRuns(std::string_view text, std::int64_t visible = -1);

    std::int32_t FontSize() const { return fontSize_; }
    void SetFontSize(std::int32_t size);
    Alignment GetAlignment() const { return alignment_; }
    void SetAlignment(Alignment a);
    // Wrap lines within the widget's width.
    bool Wrap() const { return wrap_; }
    void SetWrap(bool on);
    std::int32_t MaxLines() const { return maxLines_; }
    void SetMaxLines(std::int32_t n);
    float SpacingY() const { return spacingY_; }
    void SetSpacingY(float pixels);

    Effect GetEffect() const { return effect_; }
    engine::Color EffectColor() const { return effectColor_; }
    float EffectDistance() const { return effectDistance_; }
    void SetEffect(Effect effect, engine::Color color = engine::Color::Black(), float distance = 1);

    // Characters drawn from the start of the plain text; negative: all.
    std::int64_t VisibleCharacters() const { return visible_; }
    void SetVisibleCharacters(std::int64_t n);
    // Characters of the plain text (code points).
    std::int64_t CharacterCount() const;

    // The laid-out text as drawn (computed when something changed); null when
    // no font can be opened.
    std::shared_ptr<const render::TextLayout> Layout();
    // Width and height of the laid-out text.
    engine::Vector2 PrintedSize();

    // Widget properties and "text", "markup", "fontSize", "alignment",
    // "wrap", "maxLines", "spacingY", "effect" ("None", "Outline"),
    // "effectColor", "effectDistance".
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const Label& other);

  protected:
    bool MakeShape(render::Shape& shape) override;

  private:
    void Changed() { layout_.reset(); }

    std::string text_;
    bool markup_ = true;
    std::int32_t fontSize_ = 24;
    Alignment alignment_ = Alignment::Automatic;
    bool wrap_ = false;
    std::int32_t maxLines_ = 0;
    float spacingY_ = 0;
    Effect effect_ = Effect::None;
    engine::Color effectColor_ = engine::Color::Black();
    float effectDistance_ = 1;
    std::int64_t visible_ = -1;
    std::shared_ptr<const render::TextLayout> layout_;
    float layoutWidth_ = 0;
};

}  // namespace platform::widgets
