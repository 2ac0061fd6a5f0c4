#include "ui/story/rewards/AlbumUI.h"

#include <algorithm>
#include <chrono>

#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"
#include "ui/story/rewards/StoryCell.h"

namespace Tarvel::UI {

using platform::engine::Ref;
using platform::engine::SceneObject;
using SC = ::Data::StoryCategory;

namespace {

std::vector<::Data::Reader> Readers() {
    std::vector<::Data::Reader> out;
    auto owner = BaseUI::Own();
    if (owner && owner->Reader())
        for (const auto& r : owner->Reader()->Values()) out.push_back(r);
    return out;
}

std::vector<::Data::UserHero> Heroes() {
    std::vector<::Data::UserHero> out;
    auto owner = BaseUI::Own();
    if (owner && owner->Characters())
        for (const auto& h : owner->Characters()->Values()) out.push_back(h);
    return out;
}

void SwitchOn(SceneObject& root, const char* path) {
    if (auto* t = Find<platform::widgets::Toggle>(root, path)) t->Set(true, true);
}

void Hide(const Ref<SceneObject>& o) {
    if (SceneObject* s = o.Get()) s->SetActive(false);
}

SceneObject* Scroll(const Ref<SceneObject>& page) {
    SceneObject* p = page.Get();
    return p ? Find(*p, "Scroll View") : nullptr;
}

std::int64_t NowUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               platform::Clock::Instance().UtcNow().time_since_epoch())
        .count();
}

struct CharaTab {
    const char* tab;
    const char* list;
    SC category;
};
constexpr CharaTab kCharaTabs[] = {{"Tab/Love", "LoveStory", SC::LoveStory},
                                   {"Tab/Gacha", "GachaStory", SC::GachaStory},
                                   {"Tab/After", "AfterStory", SC::AfterStory}};

void SetBadge(SceneObject& root, const std::string& path, std::int32_t count) {
    SceneObject* badge = Find(root, path);
    if (!badge) return;
    badge->SetActive(count > 0);
    if (count > 0) SetText(*badge, "Label", platform::Format("{0}", count));
}

}  // namespace

std::vector<::Data::Event> AlbumUI::StartedEvents(const std::vector<::Data::Event>& events,
                                                  std::int64_t nowUnix) {
    std::vector<::Data::Event> out;
    for (const auto& e : events)
        if (e.StartTime - nowUnix <= 0) out.push_back(e);
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.StartTime < b.StartTime; });
    return out;
}

std::int32_t AlbumUI::Unread(const ::Data::User& user, const std::string& code, SC category) {
    std::int32_t n = 0;
    if (user.Reader())
        for (const auto& r : user.Reader()->Values())
            if (r.Category == category && r.Code == code && r.Count == 0) ++n;
    return n;
}

void AlbumUI::OnInit() {
    BaseUI::PlayBgm("bg_daily");
    initStory();
    initChara();
    initEvent();
    if (platform::engine::Prefs::GetInt("albumui", 0) == 0) {
        if (BaseDialog* d = GetDialog("TutorialDialog44")) d->Open(ShowKind::Scale);
        platform::engine::Prefs::SetInt("albumui", 1);
        platform::engine::Prefs::Save();
    }
    OnClick(Object(), "BackButton/Close", [this] { Back(); });
    for (const char* page : {"MainStory", "CharaStory", "EventStory"})
        ShowWhileOn(Object(), std::string("StoryChange/") + page, page);
    WidgetEx::AddChangeListener(Find(Object(), "StoryChange/MainStory"), [this] {
        SelectPage = Page::Main;
        Hide(charaPage);
        Hide(sectionPage);
        ResetScroll(Scroll(storyView));
    });
    WidgetEx::AddChangeListener(Find(Object(), "StoryChange/CharaStory"), [this] {
        SelectPage = Page::Character;
        Hide(charaPage);
        Hide(sectionPage);
    });
    WidgetEx::AddChangeListener(Find(Object(), "StoryChange/EventStory"), [this] {
        SelectPage = Page::Event;
        Hide(charaPage);
        Hide(sectionPage);
        ResetScroll(Scroll(eventView));
    });
    if (!ReaderHero || ReaderHero->empty()) {
        SwitchOn(Object(), SelectPage == Page::Event       ? "StoryChange/EventStory"
                           : SelectPage == Page::Character ? "StoryChange/CharaStory"
                                                           : "StoryChange/MainStory");
        return;
    }
    SwitchOn(Object(), "StoryChange/CharaStory");
    SelectPage = Page::Character;
    const std::string code = *ReaderHero;
    ReaderHero.reset();
    Ref<AlbumUI> self = this;
    EngineEx::detail::OnNextFrame(Object(), [self, code](SceneObject&) {
        AlbumUI* a = self.Get();
        if (!a) return;
        for (const auto& h : Heroes())
            if (h.Code == code) {
                a->showChara(h);
                return;
            }
        SwitchOn(a->Object(), "StoryChange/MainStory");
    });
}

void AlbumUI::initStory() {
    storyView = Find(Object(), "MainStory");
    sectionPage = Find(Object(), "SectionPage");
    refreshStory();
    Hide(sectionPage);
}

void AlbumUI::refreshStory() {
    SceneObject* grid = GridUnder(Scroll(storyView));
    if (!grid) return;
    const auto readers = Readers();
    std::int64_t section = 0;
    for (SceneObject* cell : grid->Children()) {
        ++section;
        auto* story = cell->GetComponent<Cells::Story>();
        if (!story) continue;
        std::vector<::Data::Reader> of;
        for (const auto& r : readers)
            if (r.Category == SC::MainStory && r.SectionId == section) of.push_back(r);
        if (of.empty()) {
            story->Unreleased();
            continue;
        }
        story->SetSection(of);
        WidgetEx::AddClickListener(cell, [this, of] { showSection(of); });
    }
}

void AlbumUI::FillSectionPage(const std::string& title, const std::string& picture) {
    SceneObject* page = sectionPage.Get();
    if (!page) return;
    SetText(*page, "SectionTitle", title);
    Rewards::SetPicture(*page, "Sprite", picture);
    ClearList(GridUnder(Find(*page, "Scroll View")));
}

void AlbumUI::RevealSectionPage() {
    SceneObject* page = sectionPage.Get();
    if (!page) return;
    EngineEx::Show<platform::widgets::TweenAlpha>(page, page->GetTransform().LocalPosition());
    SceneObject* scroll = Find(*page, "Scroll View");
    RevealList(GridUnder(scroll), {2, scroll});
}

void AlbumUI::showSection(const std::vector<::Data::Reader>& readers) {
    Hide(storyView);
    auto& s = ScreenServices::Get();
    std::string title;
    if (!readers.empty() && s.LoadChapter) {
        try {
            title = s.LoadChapter(readers.front().ChapterId).Description;
        } catch (const std::exception&) {
            title.clear();
        }
    }
    const std::int64_t section = readers.empty() ? 0 : readers.front().SectionId;
    FillSectionPage(title, platform::Format("Album/mainstory{0}_jp", section));
    std::vector<::Data::Reader> sorted = readers;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.ChapterId < b.ChapterId; });
    SceneObject* grid = GridUnder(Scroll(sectionPage));
    for (const auto& r : sorted)
        if (SceneObject* cell = AddListCell(grid, "Components/chapter"))
            if (auto* story = cell->GetComponent<Cells::Story>()) story->SetChapter(r);
    RevealSectionPage();
}

void AlbumUI::showSection(const ::Data::Event& event) {
    Hide(eventView);
    FillSectionPage(event.Title, "Album/" + event.Code.str() + "_jp");
    SceneObject* grid = GridUnder(Scroll(sectionPage));
    auto& s = ScreenServices::Get();
    try {
        const auto book = s.LoadStory ? s.LoadStory(SC::EventStory, event.Code) : ::Data::Story{};
        if (grid && book.Sections && !book.Sections->empty() && book.Sections->front().Chapters)
            for (const auto& chapter : *book.Sections->front().Chapters)
                if (SceneObject* cell = AddListCell(grid, "Components/chapter"))
                    if (auto* story = cell->GetComponent<Cells::Story>())
                        story->SetChapter(chapter);
    } catch (const std::exception&) {
        // An unreadable story book lists nothing, as the character lists do.
    }
    RevealSectionPage();
}

void AlbumUI::initEvent() {
    eventView = Find(Object(), "EventStory");
    SceneObject* grid = GridUnder(Scroll(eventView));
    if (!grid) return;
    ClearList(grid);
    auto& s = ScreenServices::Get();
    std::vector<::Data::Event> events;
    try {
        if (s.LoadEvents)
            if (auto rows = s.LoadEvents()) events = *rows;
    } catch (const std::exception&) {
        events.clear();
    }
    for (const auto& e : StartedEvents(events, NowUnix())) {
        SceneObject* cell = AddListCell(grid, "Components/section");
        if (!cell) break;
        Rewards::SetPicture(*cell, "Background", "Album/" + e.Code.str() + "_jp");
        WidgetEx::AddClickListener(cell, [this, e] { showSection(e); });
    }
    RevealList(grid, {-1});
}

void AlbumUI::Back() {
    SceneObject* chara = charaPage.Get();
    SceneObject* section = sectionPage.Get();
    Ref<AlbumUI> self = this;
    if (chara && chara->ActiveSelf()) {
        EngineEx::Hide<platform::widgets::TweenAlpha>(chara).Subscribe(
            [](platform::widgets::TweenAlpha*) {},
            [self] {
                if (AlbumUI* a = self.Get())
                    if (SceneObject* v = a->charaView.Get()) v->SetActive(true);
            });
        return;
    }
    if (section && section->ActiveSelf()) {
        EngineEx::Hide<platform::widgets::TweenAlpha>(section).Subscribe(
            [](platform::widgets::TweenAlpha*) {},
            [self] {
                AlbumUI* a = self.Get();
                if (!a) return;
                const auto& view = SelectPage == Page::Event ? a->eventView : a->storyView;
                if (SceneObject* v = view.Get()) v->SetActive(true);
                ResetScroll(Scroll(view));
            });
        return;
    }
    BaseUI::OpenScene(SceneName::Home);
}

// ---- character pages ---------------------------------------------------------------

void AlbumUI::initChara() {
    charaView = Find(Object(), "CharaStory");
    charaPage = Find(Object(), "CharaPage");
    Hide(charaPage);
    refreshBadges();
    if (SceneObject* view = charaView.Get())
        for (const auto& h : Heroes())
            if (auto* b = FindIn<platform::widgets::Button>(*view, "CharaTab/" + h.Code.str()))
                WidgetEx::AddClickListener(&b->Object(), [this, h] { showChara(h); });
    auto owner = BaseUI::Own();
    if (!owner || !owner->ObserveProperty()) return;
    platform::engine::AddTo(
        owner->ObserveProperty()
            ->AsObservable()
            .Where([](::Data::User::Target t) { return t == ::Data::User::Target::Reader; })
            .Subscribe([this](::Data::User::Target) {
                refreshStory();
                refreshChara(_hero);
                refreshBadges();
                BaseUI::PlayBgm("bg_daily");
            }),
        Object());
}

void AlbumUI::refreshBadges() {
    SceneObject* view = charaView.Get();
    auto owner = BaseUI::Own();
    if (!view || !owner) return;
    for (const auto& h : Heroes()) {
        SceneObject* tab = Find(*view, "CharaTab/" + h.Code.str());
        if (!tab) continue;
        const std::int32_t n = Unread(*owner, h.Code, SC::LoveStory) +
                               Unread(*owner, h.Code, SC::GachaStory) +
                               Unread(*owner, h.Code, SC::AfterStory);
        SetBadge(*tab, "count", n);
    }
}

void AlbumUI::showChara(const ::Data::UserHero& hero) {
    _hero = hero;
    SceneObject* page = charaPage.Get();
    if (!page) return;
    if (SceneObject* list = Find(*page, "charalist"))
        for (SceneObject* c : list->Children()) c->SetActive(c->Name() == hero.Code.str());
    refreshChara(hero);
    Hide(charaView);
    EngineEx::Show<platform::widgets::TweenAlpha>(page, page->GetTransform().LocalPosition());
}

void AlbumUI::BindTabsOnce() {
    // The tab handlers read the lists by name, so one binding serves every
    // character and every refresh.
    if (charaTabsBound_) return;
    SceneObject* page = charaPage.Get();
    if (!page) return;
    charaTabsBound_ = true;
    for (const auto& t : kCharaTabs) {
        const std::string list = t.list;
        ShowWhileOn(*page, t.tab, list);
        WidgetEx::AddChangeListener(Find(*page, t.tab), [this, list] {
            if (SceneObject* p = charaPage.Get()) resetCharaSection(Find(*p, list));
        });
    }
}

void AlbumUI::refreshChara(const ::Data::UserHero& hero) {
    SceneObject* page = charaPage.Get();
    auto owner = BaseUI::Own();
    if (!page) return;
    for (const auto& t : kCharaTabs)
        SetBadge(*page, std::string(t.tab) + "/count",
                 owner ? Unread(*owner, hero.Code, t.category) : 0);
    BindTabsOnce();
    for (const auto& t : kCharaTabs) createCharaSection(Find(*page, t.list), hero, t.category);
}

void AlbumUI::createCharaSection(SceneObject* scrollView, const ::Data::UserHero& hero,
                                 SC category) {
    SceneObject* grid = GridUnder(scrollView);
    if (!grid) return;
    ClearList(grid);
    auto& s = ScreenServices::Get();
    if (!hero.Code.IsNullOrEmpty() && s.LoadStory) {
        try {
            const auto book = s.LoadStory(category, hero.Code);
            if (book.Sections && !book.Sections->empty() && book.Sections->front().Chapters)
                for (const auto& chapter : *book.Sections->front().Chapters) {
                    SceneObject* cell = AddListCell(grid, "Components/chapter");
                    if (!cell) break;
                    if (auto* story = cell->GetComponent<Cells::Story>())
                        story->SetChapter(chapter);
                }
        } catch (const std::exception&) {
            // The list ends where it stands.
        }
    }
    RevealList(grid, {-1});
}

void AlbumUI::resetCharaSection(SceneObject* scrollView) {
    SceneObject* grid = GridUnder(scrollView);
    if (!grid) return;
    grid->SetActive(false);
    RevealList(grid, {0, scrollView});
}

}  // namespace Tarvel::UI
