#pragma once
// A text widget. The text is kept exactly as set, inline markup included:
//   [RRGGBB] or [RRGGBBAA]   colour (hex) until the matching [-]
//   [-]                       back to the previous colour
//   [b] [i] [u] [s] [sub] [sup] [c] and their closing forms, [url=...] [/url]
// With markup off the text is shown literally.
#include <string>
#include <string_view>

#include "platform/widgets/Widget.h"

namespace platform::widgets {

class Label : public Widget {
  public:
    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

    bool Markup() const { return markup_; }
    void SetMarkup(bool on) { markup_ = on; }

    // The text as it reads on screen: without markup when markup is on.
    std::string PlainText() const { return markup_ ? StripMarkup(text_) : text_; }

    // The text without any of the markup tags above; anything else in square
    // brackets is kept.
    static std::string StripMarkup(std::string_view text);
    // Length of the markup tag at the start of `text`, or 0 when none starts
    // there.
    static std::size_t MarkupTagLength(std::string_view text);

    // Widget properties and "text", "markup".
    void ReadProperties(const nlohmann::json& properties) override;

  private:
    std::string text_;
    bool markup_ = true;
};

}  // namespace platform::widgets
