/*
 * Turns the string fields of a story line into values the player can act on: the command in
 * PopupName, a two-way choice in the text, a sound with its delay, the fade time of a black
 * background, and the line's characters. Besides the choice pattern, which is compiled once,
 * nothing is kept between calls, so the functions can be called in any order and again for the
 * same line. Text that doesn't fit its format gives an empty optional, an Unknown command or a
 * default value.
 */
#include "ui/story/StoryScript.h"

#include <charconv>
#include <cstdlib>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/regex/Regex.h"

namespace Tarvel::UI {

namespace {

const platform::regex::Regex& ChoicePattern() {
    // "1:Yes:2:No:Hello" gives the groups 1, Yes, 2, No and Hello. The last group is [\s\S] so
    // that the message may run over several lines, which a dot would not match.
    static const platform::regex::Regex pattern(
        "(?<select1>\\d):(?<select1msg>.*):(?<select2>\\d):(?<select2msg>.*):(?<msg>[\\s\\S]*)");
    return pattern;
}

// The value of one decimal digit as the pattern's \d takes it: ASCII or
// full-width; other scripts' digits are not read.
std::optional<std::int32_t> DigitValue(std::string_view digit) {
    if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') return digit[0] - '0';
    // U+FF10..U+FF19 in UTF-8: EF BC 90..99.
    if (digit.size() == 3 && static_cast<unsigned char>(digit[0]) == 0xEF &&
        static_cast<unsigned char>(digit[1]) == 0xBC) {
        // The third byte carries the digit: full-width 7 is EF BC 97, and 0x97 - 0x90 = 7. The
        // range check drops other characters with the same first two bytes, such as full-width A
        // (EF BC A1).
        const int v = static_cast<unsigned char>(digit[2]) - 0x90;
        if (v >= 0 && v <= 9) return v;
    }
    return std::nullopt;
}

std::optional<float> ParseFloat(std::string_view text) {
    std::string s(text);
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // The whole text has to be a number: "0.5" gives 0.5, while "0.5s" and an empty text give
    // none.
    if (s.empty() || end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

StoryCommand StoryCommand::Parse(const String& popupName) {
    StoryCommand c;
    if (popupName.IsNullOrEmpty()) return c;
    const std::string_view text = popupName.view();
    const std::size_t first = text.find('_');
    c.word = std::string(text.substr(0, first));
    if (first != std::string_view::npos) {
        const std::string_view rest = text.substr(first + 1);
        // Text after a second underscore is dropped: "pop_ring_2" gives the word "pop" and the
        // argument "ring".
        c.argument = std::string(rest.substr(0, rest.find('_')));
    }
    if (c.word == "book")
        c.kind = Kind::Book;
    else if (c.word == "drug")
        c.kind = Kind::Drug;
    else if (c.word == "org")
        c.kind = Kind::Org;
    else if (c.word == "par")
        c.kind = Kind::Par;
    else if (c.word == "pop")
        c.kind = Kind::Pop;
    else if (c.word == "dark")
        c.kind = Kind::Dark;
    else
        c.kind = Kind::Unknown;
    return c;
}

StoryCommand::Hook StoryCommand::When() const {
    switch (kind) {
        case Kind::Book:
        case Kind::Org:
            return Hook::Finish;
        // A medicine line without a number has no colour to show: no scene.
        case Kind::Drug:
            return DrugNumber() ? Hook::Finish : Hook::None;
        case Kind::Par:
        case Kind::Pop:
        case Kind::Dark:
            return Hook::Start;
        default:
            return Hook::None;
    }
}

std::string_view StoryCommand::ParticleName() const {
    if (kind != Kind::Par) return {};
    if (argument == "smoke") return "DustStorm_2";
    if (argument == "hitOrange") return "hitOrange";
    if (argument == "slashBlue") return "slashBlue";
    // An argument without a particle gives an empty name, which the player takes as nothing to
    // play.
    return {};
}

std::optional<std::int32_t> StoryCommand::DrugNumber() const {
    if (kind != Kind::Drug || argument.empty()) return std::nullopt;
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), v);
    // Digits followed by anything else, or a number beyond 32 bits, count as no number: "12" gives
    // 12, "12a" gives none.
    if (ec != std::errc() || end != argument.data() + argument.size()) return std::nullopt;
    return v;
}

namespace {

// A line that is not valid UTF-8 carries no choice: it is shown as it stands.
platform::regex::RegexMatch MatchChoice(std::string_view text) {
    try {
        return ChoicePattern().Match(text);
    } catch (const platform::FormatException& e) {
        platform::engine::Log::Error(std::string("story line without a readable choice: ") +
                                     e.what());
        return {};
    }
}

}  // namespace

std::optional<StoryChoice> ParseChoice(std::string_view text) {
    const platform::regex::RegexMatch m = MatchChoice(text);
    if (!m.Success()) return std::nullopt;
    const auto a = DigitValue(m.Group("select1").Value);
    const auto b = DigitValue(m.Group("select2").Value);
    // The pattern's \d can match digits of other scripts that DigitValue doesn't read; such a line
    // is then shown as plain text.
    if (!a || !b) {
        platform::engine::Log::Error("choice with unreadable answer numbers: " + std::string(text));
        return std::nullopt;
    }
    StoryChoice c;
    c.select1No = *a;
    c.select2No = *b;
    c.select1Message = m.Group("select1msg").Value;
    c.select2Message = m.Group("select2msg").Value;
    c.message = m.Group("msg").Value;
    return c;
}

bool HasChoice(std::string_view text) {
    return MatchChoice(text).Success();
}

std::string SoundPath(const String& se) {
    const std::string_view s = se.view();
    return std::string(s.substr(0, s.find('|')));
}

std::optional<StorySound> ParseSound(const String& se) {
    if (se.IsNullOrEmpty()) return std::nullopt;
    StorySound sound;
    const std::string_view s = se.view();
    // The whole first word has to match: "voice_01" is a voice, "voices_01" an effect.
    sound.voice = s.substr(0, s.find('_')) == "voice";
    const std::size_t bar = s.find('|');
    // Only a sound effect carries a delay after "|"; a voice names its clip
    // with the whole field.
    if (sound.voice || bar == std::string_view::npos) {
        sound.path = std::string(s);
        return sound;
    }
    sound.path = std::string(s.substr(0, bar));
    // An unreadable delay counts as none: "door|0.5" waits half a second, "door|" plays at once.
    sound.delay = ParseFloat(s.substr(bar + 1)).value_or(0.0f);
    return sound;
}

bool IsBlackBackground(const String& background) {
    return background == "black" || background.view().find("black|") != std::string_view::npos;
}

std::optional<float> BlackFadeTime(const String& background) {
    const std::string_view b = background.view();
    const std::size_t at = b.find("black|");
    if (at == std::string_view::npos) return std::nullopt;
    // 6 is the length of "black|", so "black|1.5" gives 1.5.
    return ParseFloat(b.substr(at + 6));
}

::Data::CharMotion CharacterEntry(const ::Data::Document& document, std::size_t i) {
    // Returns a copy, so callers can keep the entry in callbacks that run after the reading has
    // moved on.
    if (i < Length(document.CharMotions)) return (*document.CharMotions)[i];
    return {};
}

std::int32_t CharacterCount(const ::Data::Document& document) {
    return (CharacterEntry(document, 0).Char.IsNullOrEmpty() ? 0 : 1) +
           (CharacterEntry(document, 1).Char.IsNullOrEmpty() ? 0 : 1);
}

::Data::CharMotion SingleCharacter(const ::Data::Document& document) {
    const ::Data::CharMotion a = CharacterEntry(document, 0);
    return a.Char.IsNullOrEmpty() ? CharacterEntry(document, 1) : a;
}

}  // namespace Tarvel::UI
