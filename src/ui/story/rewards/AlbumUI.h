#pragma once
// The album screen: the unlocked story chapters to read again, by main-story
// section, by character and by event, each with a second-level page listing
// its chapters.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/player/User.h"
#include "data/records/Event.h"
#include "data/records/PlayerState.h"
#include "data/records/Story.h"
#include "platform/engine/Ref.h"
#include "ui/framework/BaseUI.h"

namespace Tarvel::UI {

class AlbumUI : public BaseUI {
  public:
    // The page the album opens on.
    enum class Page : std::int32_t { Main = 0, Character = 1, Event = 2 };

    // The page the album opens on; every tab change stores its page.
    static inline Page SelectPage = Page::Main;
    // The character whose page the album opens on; cleared once used.
    static inline std::optional<std::string> ReaderHero;

    // The events listed: started ones by start time (ties keep table order).
    static std::vector<::Data::Event> StartedEvents(const std::vector<::Data::Event>& events,
                                                    std::int64_t nowUnix);
    // The unread chapters of a character in one category.
    static std::int32_t Unread(const ::Data::User& user, const std::string& code,
                               ::Data::StoryCategory category);

    void refreshStory();
    void showSection(const std::vector<::Data::Reader>& readers);
    void showSection(const ::Data::Event& event);
    void showChara(const ::Data::UserHero& hero);
    void refreshChara(const ::Data::UserHero& hero);
    const ::Data::UserHero& hero() const { return _hero; }

  protected:
    void OnInit() override;

  private:
    void initStory();
    void initChara();
    void initEvent();
    void refreshBadges();
    void createCharaSection(platform::engine::SceneObject* scrollView, const ::Data::UserHero& hero,
                            ::Data::StoryCategory category);
    void resetCharaSection(platform::engine::SceneObject* scrollView);
    void FillSectionPage(const std::string& title, const std::string& picture);
    void RevealSectionPage();
    void Back();
    void BindTabsOnce();

    platform::engine::Ref<platform::engine::SceneObject> storyView, sectionPage, charaView,
        charaPage, eventView;
    ::Data::UserHero _hero;
    bool charaTabsBound_ = false;
};

}  // namespace Tarvel::UI
