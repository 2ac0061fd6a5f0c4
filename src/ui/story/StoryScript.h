#pragma once
// Reading the fields of a story line: its command, a two-way choice, its sound,
// its background and its characters.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/records/Story.h"

namespace Tarvel::UI {

// The command a line carries in PopupName: "word_argument".
struct StoryCommand {
    enum class Kind : std::int32_t { None, Book, Drug, Org, Par, Pop, Dark, Unknown };
    // When the command runs: as the line starts, or once it is written out.
    enum class Hook : std::int32_t { None, Start, Finish };

    Kind kind = Kind::None;
    std::string word;
    std::string argument;

    static StoryCommand Parse(const String& popupName);
    Hook When() const;
    // The particle object a "par" command plays; empty for none.
    std::string_view ParticleName() const;
    // The medicine number of a "drug" command; none without a number.
    std::optional<std::int32_t> DrugNumber() const;
};

// A choice line: "1:label:2:label:line".
struct StoryChoice {
    std::int32_t select1No = 0;
    std::int32_t select2No = 0;
    std::string select1Message;
    std::string select2Message;
    std::string message;
};

// Searches the choice pattern anywhere in the text.
std::optional<StoryChoice> ParseChoice(std::string_view text);
bool HasChoice(std::string_view text);

// The sound of a line: a voice ("voice_..."), or an effect with an optional
// delay after "|".
struct StorySound {
    std::string path;
    float delay = 0;
    bool voice = false;
};
std::optional<StorySound> ParseSound(const String& se);
// The clip name the sound is preloaded under (the text before "|").
std::string SoundPath(const String& se);

// "black" or "black|seconds": a black screen, with its fade time.
bool IsBlackBackground(const String& background);
std::optional<float> BlackFadeTime(const String& background);

// Character entry i (0: A, 1: B); an entry the line lacks reads as no character.
::Data::CharMotion CharacterEntry(const ::Data::Document& document, std::size_t i);
// 0, 1 or 2 characters on the line.
std::int32_t CharacterCount(const ::Data::Document& document);
// The one character of a one-character line: A when A is set, else B.
::Data::CharMotion SingleCharacter(const ::Data::Document& document);

}  // namespace Tarvel::UI
