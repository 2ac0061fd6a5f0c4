// Story scripts as the story player reads them: an LZ4 MessagePack story book
// from the chapter's bundle, then every line's command, choice, sound,
// background and characters read as the player does before showing it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>

#include "data/records/Story.h"
#include "serialization/Serializer.h"
#include "serialization/Services.h"
#include "ui/story/StoryScript.h"

namespace {

void ReadLine(const Data::Document& line) {
    namespace UI = Tarvel::UI;
    const UI::StoryCommand command = UI::StoryCommand::Parse(line.PopupName);
    command.When();
    command.ParticleName();
    command.DrugNumber();
    UI::ParseChoice(line.Text.str());
    UI::ParseSound(line.Se);
    UI::SoundPath(line.Se);
    UI::IsBlackBackground(line.Background);
    UI::BlackFadeTime(line.Background);
    const std::int32_t characters = UI::CharacterCount(line);
    for (std::size_t i = 0; i < 2; ++i) UI::CharacterEntry(line, i);
    if (characters == 1) UI::SingleCharacter(line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Tarvel::Formatters::InstallServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto story = Tarvel::LZ4MessagePackSerializer::Deserialize<Data::Story>(
            platform::codec::ByteView(data, size));
        if (!story.Sections) return 0;
        for (const auto& section : *story.Sections) {
            if (!section.Chapters) continue;
            for (const auto& chapter : *section.Chapters) {
                if (!chapter.Documents) continue;
                for (const auto& line : *chapter.Documents) ReadLine(line);
            }
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    return 0;
}
