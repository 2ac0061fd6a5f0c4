#pragma once
// The story cell: a main-story section, one chapter (by its reader or by the
// chapter record), an after-story with its price, or a voice line or still of
// the character profile.
#include <vector>

#include "data/records/Story.h"
#include "platform/engine/Component.h"
#include "ui/framework/cells/LoveCell.h"

namespace Tarvel::UI::Cells {

class Story : public platform::engine::Component, public LoveCell {
  public:
    // "New" while any reader of the section is unread.
    void SetSection(const std::vector<::Data::Reader>& readers);
    // A locked section: no "New", the button disabled.
    void Unreleased();
    // A chapter the player may not own yet: "?????" and no action without a
    // reader.
    void SetChapter(const ::Data::Chapter& chapter);
    // An unlocked chapter: its title, "New" while unread; a tap hides "New"
    // and reads it over the current screen.
    void SetChapter(const ::Data::Reader& reader);
    void SetAfterStory(const ::Data::Love& love);
    // A still of the character profile: "Thumbnail/{still}" when enabled,
    // else "Thumbnail/null"; no tap.
    void SetStillLove(const ::Data::Love& love, bool isEnabled) override;
    // A voice line of the character profile: its comment, and a tap plays it
    // again each time; "?????" and no tap while locked.
    void SetVoiceLove(const ::Data::Love& love, bool isEnabled) override;

  private:
    void SetTitles(const std::string& text);
};

void RegisterStoryCell();

}  // namespace Tarvel::UI::Cells
