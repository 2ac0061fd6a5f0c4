#pragma once
// Story characters, affection tracks, story books and reading progress.
#include <cstdint>
#include <optional>

#include "foundation/Types.h"

namespace Tarvel {

// Kind of sound a story line plays.
enum class SeType : std::int32_t {
    VOICE = 0,
    SE = 1,
};

}  // namespace Tarvel

namespace Data {

// Kind of story; the member names also appear in game-table file names.
enum class StoryCategory : std::int32_t {
    NoneStory = 0,
    MainStory = 1,
    LoveStory = 2,
    AfterStory = 3,
    GachaStory = 4,
    EventStory = 5,
};

// A character pose.
struct CharMotion {
    Tarvel::String Char;
    Tarvel::String Motion;
    Tarvel::String Face;

    bool operator==(const CharMotion&) const = default;
};

// A voice line.
struct Voice {
    Tarvel::String Comment;
    Tarvel::String Audio;
    std::optional<CharMotion> Motion;

    bool operator==(const Voice&) const = default;
};

// One step of an affection or story track.
struct Love {
    Tarvel::String Code;
    std::int64_t Lv = 0;
    std::int64_t Exp = 0;
    std::int64_t ChapterId = 0;
    Tarvel::String Title;
    Tarvel::String Description;
    std::optional<Voice> Profile;
    Tarvel::Array<Voice> Voices;
    StoryCategory Category{};
    std::int64_t Gem = 0;
    Tarvel::String Still;

    bool operator==(const Love&) const = default;

    // One of Voices picked uniformly at random; empty when there is none.
    // Voices must be present.
    std::optional<Voice> GetRandomVoice() const;
};

// One line of a chapter with its staging.
struct Document {
    // 0: a line everyone sees; otherwise the answer of the preceding choice.
    std::int32_t SelectNo = 0;
    Tarvel::String SpeakName;
    Tarvel::String PopupName;
    Tarvel::String Text;
    Tarvel::String PresentCode;
    std::int32_t PresentNum = 0;
    Tarvel::Array<CharMotion> CharMotions;
    Tarvel::String Background;
    Tarvel::String Bgm;
    Tarvel::String Se;
    std::int32_t Love = 0;
    Tarvel::String Still;
    Tarvel::String TalkCode;

    bool operator==(const Document&) const = default;
};

struct Chapter {
    std::int64_t Id = 0;
    Tarvel::String Title;
    Tarvel::String EndProduction;
    Tarvel::String Description;
    Tarvel::Array<Document> Documents;
    Tarvel::String ImageActor;
    StoryCategory Category{};
    std::int64_t SectionId = 0;

    bool operator==(const Chapter&) const = default;
};

struct Section {
    std::int64_t Id = 0;
    Tarvel::Array<Chapter> Chapters;

    bool operator==(const Section&) const = default;
};

// A story book.
struct Story {
    Tarvel::Array<Section> Sections;
    StoryCategory Category{};

    bool operator==(const Story&) const = default;
};

// A character profile.
struct Hero {
    Tarvel::String Code;
    Tarvel::String Name;
    Tarvel::String Hobby;
    float Height = 0;
    float Bodyweight = 0;
    Tarvel::String Blood;
    Tarvel::String Like;
    Tarvel::String Hate;
    Tarvel::String Exposition;
    Tarvel::String CharacterVoice;
    bool IsDisplay = false;
    Tarvel::Array<Chapter> Chapters;

    bool operator==(const Hero&) const = default;
};

// Reading progress of one unlocked chapter.
struct Reader {
    Tarvel::String Id;
    StoryCategory Category{};
    Tarvel::String Code;
    std::int64_t SectionId = 0;
    std::int64_t ChapterId = 0;
    Tarvel::String Still;
    // Times read; 0 = unlocked, not read yet.
    std::int32_t Count = 0;

    // The chapter of ChapterId from its game table ("Chapter/{id}.bytes"),
    // read anew at every call; a failure passes to the caller.
    ::Data::Chapter Chapter() const;

    bool operator==(const Reader&) const = default;
};

}  // namespace Data
