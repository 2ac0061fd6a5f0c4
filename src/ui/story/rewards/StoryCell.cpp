/*
 * Fills one cell prefab in several roles, with a setter for each role. The setters write the
 * title, the "New" mark or the price and, where the content may be opened, attach the tap action.
 * Both chapter forms end in ReadOverScreen, which notes the chapter on the player and loads the
 * story scene.
 */
#include "ui/story/rewards/StoryCell.h"

#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/TextureWidget.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI::Cells {

using platform::engine::SceneObject;

namespace {

// The chapter id is set before the scene is requested, and additive loading keeps the current
// screen loaded underneath.
void ReadOverScreen(std::int64_t chapterId) {
    if (auto owner = BaseUI::Own()) owner->SetSelectedChapterId(chapterId);
    BaseUI::OpenScene(SceneName::Story, false, platform::engine::LoadMode::Additive);
}

}  // namespace

void Story::SetTitles(const std::string& text) {
    SetTexts(Object(), "Title", text);
}

// Read counts of 2, 0 and 1 show "New" because of the 0. An empty list shows none. The button is
// enabled again here in case Unreleased had disabled it.
void Story::SetSection(const std::vector<::Data::Reader>& readers) {
    bool unread = false;
    for (const auto& r : readers) unread = unread || r.Count == 0;
    Show(Object(), "New", unread);
    if (auto* b = Object().GetComponent<platform::widgets::Button>()) b->SetInteractable(true);
}

void Story::Unreleased() {
    Show(Object(), "New", false);
    if (auto* b = Object().GetComponent<platform::widgets::Button>()) b->SetInteractable(false);
}

void Story::SetChapter(const ::Data::Chapter& chapter) {
    // Hidden first, so the early return for a missing reader cannot leave an old mark showing.
    Show(Object(), "New", false);
    auto owner = BaseUI::Own();
    std::optional<::Data::Reader> reader;
    if (owner && owner->Reader() && owner->Reader()->ContainsKey(chapter.Id))
        reader = (*owner->Reader())[chapter.Id];
    if (!reader) {
        SetTitles("?????");
        return;
    }
    Show(Object(), "New", reader->Count == 0);
    SetTitles(chapter.Title);
    const std::int64_t id = chapter.Id;
    WidgetEx::AddClickListener(&Object(), [id] { ReadOverScreen(id); });
}

void Story::SetChapter(const ::Data::Reader& reader) {
    auto& s = ScreenServices::Get();
    std::string title;
    // A chapter that cannot be loaded costs the cell its title, not its tap: the exception stops
    // here and the rest is still set up.
    try {
        if (s.LoadChapter) title = s.LoadChapter(reader.ChapterId).Title;
    } catch (const std::exception&) {
        title.clear();
    }
    SetTitles(title);
    Show(Object(), "New", reader.Count == 0);
    const std::int64_t id = reader.ChapterId;
    platform::engine::Ref<SceneObject> self = &Object();
    WidgetEx::AddClickListener(&Object(), [self, id] {
        if (SceneObject* o = self.Get()) Show(*o, "New", false);
        ReadOverScreen(id);
    });
}

void Story::SetAfterStory(const ::Data::Love& love) {
    SetText(Object(), "panel/Gem", platform::Format("{0}個", love.Gem));
}

void Story::SetStillLove(const ::Data::Love& love, bool isEnabled) {
    if (auto* t = Object().GetComponent<platform::widgets::TextureWidget>())
        t->LoadAsset(isEnabled ? "Thumbnail/" + love.Still.str() : std::string("Thumbnail/null"));
}

// A row without a profile is treated like a locked one, which also keeps the lines below from
// dereferencing a missing profile.
void Story::SetVoiceLove(const ::Data::Love& love, bool isEnabled) {
    if (!isEnabled || !love.Profile) {
        SetTitles("?????");
        return;
    }
    SetTitles(love.Profile->Comment);
    // The audio name is copied as a string, since the tap may come long after love has gone out of
    // scope.
    const std::string audio = love.Profile->Audio.str();
    WidgetEx::AddClickListener(&Object(), [audio] { BaseUI::PlayVoice(audio).Subscribe(); });
}

void RegisterStoryCell() {
    platform::engine::ComponentRegistry::Register<Story>("Component.Story");
}

}  // namespace Tarvel::UI::Cells
