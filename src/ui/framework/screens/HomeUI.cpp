/*
 * Runs the home screen and two list dialogs, one for challenges and one for silo items. Setup
 * picks a partner, loads its model a frame later and has it speak; a tap on the partner takes the
 * same speaking path, which chooses a voice line for the partner's level and ties the model's lips
 * to the playback. A badge counts the presents and follows changes to the user's data. Timer and
 * stream callbacks hold a Ref and look the screen up again, because it may be gone when they run.
 * The dialogs turn the user's records into rows for a shared list builder.
 */
#include "ui/framework/screens/HomeUI.h"

#include "foundation/CoreEx.h"
#include "foundation/Define.h"
#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Format.h"
#include "platform/character/CharacterModel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Toggle.h"
#include "ui/framework/DialogParameters.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/ScreenServices.h"
#include "ui/framework/TutorialPages.h"
#include "ui/framework/cells/ItemCell.h"
#include "ui/framework/screens/TitleDialogs.h"

namespace Tarvel::UI {

using platform::engine::Ref;
using platform::engine::SceneObject;
namespace W = platform::widgets;

// ---- home screen -----------------------------------------------------------------

std::optional<::Data::UserHero> HomeUI::newHero() {
    // The player's own choice wins; the random pick is made only without one, so it can differ
    // from one call to the next.
    auto owner = BaseUI::Own();
    if (!owner) return std::nullopt;
    if (auto chosen = owner->TargetHero()) return chosen;
    std::vector<::Data::UserHero> shown;
    if (owner->Characters())
        for (const auto& e : *owner->Characters()) {
            // Caught per entry, so one character whose profile data throws is reported and left
            // out while the others stay in the draw.
            try {
                if (e.Value.Data().IsDisplay) shown.push_back(e.Value);
            } catch (...) {
                platform::ReportException("character profile", std::current_exception());
            }
        }
    if (shown.empty()) return std::nullopt;
    return CoreEx::RandomElementAt(shown);
}

int HomeUI::OpenPresents(const ::Data::User& owner) {
    // State 0 marks a present as not taken: states 0, 1, 0 give 2. A user without a present list
    // gives 0.
    int n = 0;
    if (owner.Present())
        for (std::int32_t i = 0; i < owner.Present()->Count(); ++i)
            if (owner.Present()->Get(i).State == 0) ++n;
    return n;
}

platform::character::CharacterModel* HomeUI::Model() const {
    // Null when the model object is gone or carries no CharacterModel, so callers check the result
    // before use.
    SceneObject* o = model_.Get();
    return o ? o->GetComponentInChildren<platform::character::CharacterModel>(true) : nullptr;
}

void HomeUI::OnInit() {
    SceneObject& root = Object();
    model_ = Find(root, "CharaA");
    BaseUI::PlayBgm("bg_daily");
    hero = newHero();
    Ref<HomeUI> self = this;
    // The model loads a frame later, and PartnerTouch comes last: it gives up while the lips are
    // moving, so they are stopped first.
    if (hero && !hero->Code.empty())
        platform::engine::AddTo(platform::rx::NextFrame().Subscribe([self](platform::rx::Unit) {
            HomeUI* h = self.Get();
            if (!h) return;
            if (auto* m = h->Model()) {
                m->Load(h->hero->Code.str());
                m->SetLipMove(false);
            }
            h->PartnerTouch();
        }),
                                *this);
    // After 0.4 seconds the mailbox opens on its Info tab, provided the screen and the user still
    // exist and IsMailbox is set.
    platform::engine::AddTo(platform::rx::Timer(0.4).Subscribe([self](std::int64_t) {
        HomeUI* h = self.Get();
        auto owner = BaseUI::Own();
        if (!h || !owner || !owner->IsMailbox()) return;
        owner->SetIsMailbox(true);
        if (BaseDialog* d = h->GetDialog("MailboxDialog"))
            d->Open(ShowKind::Scale, MailBoxTabType::Info);
    }),
                            *this);
    RefreshPresents();
    if (auto owner = BaseUI::Own(); owner && owner->ObserveProperty())
        platform::engine::AddTo(
            owner->ObserveProperty()->AsObservable().Subscribe([self](::Data::User::Target t) {
                // The stream reports every kind of property change; the badge depends on presents
                // alone, so other targets are ignored.
                if (t != ::Data::User::Target::Present) return;
                if (HomeUI* h = self.Get()) h->RefreshPresents();
            }),
            *this);
    OnClick(root, "Mypage/Post", [this] {
        if (BaseDialog* d = GetDialog("MailboxDialog")) d->Open(ShowKind::Scale);
    });
    OnClick(root, "Mypage/Setting", [this] {
        if (BaseDialog* d = GetDialog("SettingDialog")) d->Open(ShowKind::Scale);
    });
    OnClick(root, "Mypage/help", [this] {
        if (BaseDialog* d = GetDialog("HelpDialog"))
            d->Open(ShowKind::Scale, std::string(Define::HELP_URL()));
    });
    OnClick(root, "Mypage/Partner", [this] { PartnerTouch(); });
    auto owner = BaseUI::Own();
    if (owner && owner->TutorialCode() == ::Data::TutorialCode::Tutorial28)
        if (auto* page = GetDialog<TutorialDialog<43>>()) {
            // The close handler is attached before the page opens. Closing moves the tutorial on
            // to step 29 and then leaves for the Top scene.
            page->OnClose += [] {
                if (auto o = BaseUI::Own()) o->SetTutorialCode(::Data::TutorialCode::Tutorial29);
                BaseUI::GoToScene(SceneName::Top);
            };
            page->Open();
        }
}

void HomeUI::RefreshPresents() {
    auto owner = BaseUI::Own();
    SceneObject* badge = Find(Object(), "Mypage/Post/count");
    if (!owner || !badge) return;
    const int n = OpenPresents(*owner);
    // The badge is hidden at 0, so a bare "0" is not shown on the mailbox button.
    badge->SetActive(n > 0);
    SetTexts(*badge, "", platform::Format("{0}", n));
}

void HomeUI::PartnerTouch() {
    if (!hero) return;
    auto* model = Model();
    // A tap while the partner is still talking is ignored, so lines don't cut each other off.
    // Without a model there is no such check and the line still plays.
    if (model && model->IsLipMoving()) return;
    std::optional<::Data::Voice> line;
    try {
        // The first story row whose level equals the hero's supplies the line. At level 3 a row
        // for level 2 is passed over; with no row for level 3 the partner stays silent and the
        // speech box is left as it was.
        for (const auto& love : hero->Story())
            if (love.Lv == hero->Lv) {
                line = love.GetRandomVoice();
                break;
            }
    } catch (...) {
        platform::ReportException("partner lines", std::current_exception());
        return;
    }
    if (!line) return;
    if (model && line->Motion)
        model->SetMotion(
            {line->Motion->Char.str(), line->Motion->Motion.str(), line->Motion->Face.str()});
    // The speech box stays hidden until the partner has something to say.
    Show(Object(), "Mypage/Sprite", true);
    SetText(Object(), "Mypage/Sprite/Label", line->Comment.str());
    if (model) model->SetLipSync(true);
    // The previous line's subscription is dropped first; otherwise its playing flags could still
    // move the lips during the new line.
    if (voice_) voice_->Dispose();
    Ref<HomeUI> self = this;
    voice_ = platform::engine::AddTo(
        BaseUI::PlayVoice(BaseUI::VoiceClip(line->Audio.str())).Subscribe([self](bool playing) {
            if (HomeUI* h = self.Get())
                if (auto* m = h->Model()) m->SetLipMove(playing);
        }),
        *this);
}

// ---- challenge list and silo list ---------------------------------------------------

std::string HomeDialog::Today() {
    static const char* names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
    // Ticks are 100 nanoseconds, so 10,000,000 make a second and that times 86,400 a day. Day 0
    // gives index 1, Monday; day 6 gives 7 % 7 = 0, Sunday.
    const std::int64_t ticks = DateTime::Now().Ticks();
    const std::int64_t days = ticks / (10'000'000LL * 86400);
    return names[(days + 1) % 7];  // 0001-01-01 was a Monday
}

void HomeDialog::init() {
    // The weekday is worked out when the tab changes, not when the listener is added, so a dialog
    // left open past midnight gets the new day's rows.
    WidgetEx::AddChangeListener(Find(Object(), "Tab/Daily"), [this] { createGrid(Today()); });
    WidgetEx::AddChangeListener(Find(Object(), "Tab/Normal"), [this] { createGrid(""); });
}

ShowStream HomeDialog::Open(ShowKind kind, const UI::Parameter&) {
    // The tabs are put back to Daily before the dialog shows, to agree with the daily rows loaded
    // once the show stream reports.
    for (auto [path, on] : {std::pair{"Tab/Daily", true}, std::pair{"Tab/Normal", false}})
        if (auto* toggle = Find<W::Toggle>(Object(), path)) toggle->SetValue(on);
    auto shown = BaseOpen(kind);
    Ref<HomeDialog> self = this;
    shown.Subscribe([self](W::Tween*) {
        if (HomeDialog* d = self.Get()) d->createGrid(Today());
    });
    return shown;
}

void HomeDialog::createGrid(const std::string& where) {
    auto owner = BaseUI::Own();
    std::vector<::Data::Badge> rows;
    if (owner && owner->Badges())
        for (std::int32_t i = 0; i < owner->Badges()->Count(); ++i) {
            const auto b = owner->Badges()->Get(i);
            // Week is compared as an exact string, so it has to match the spelling and capitals of
            // the names that Today returns.
            if (b.Week.str() == where) rows.push_back(b);
        }
    // Achieved challenges move to the top and both groups keep their order: A, B done, C, D done
    // becomes B, D, A, C.
    std::stable_partition(rows.begin(), rows.end(),
                          [](const ::Data::Badge& b) { return b.IsAchievement(); });
    // The scroll view returns to the top two frames after the list came back.
    RebuildList(
        Find(Object(), "Scroll View/UIGrid"), "Components/challenge", static_cast<int>(rows.size()),
        [&rows](SceneObject& cell, int i) {
            // The fill function borrows the local rows, so it must not be kept for use after
            // createGrid returns.
            cell.SetName(rows[static_cast<std::size_t>(i)].Code.str());
            if (auto* c = cell.GetComponent<Cells::Item>())
                c->SetBadge(rows[static_cast<std::size_t>(i)]);
        },
        ListReveal{.resetScrollAfter = 2});
}

void InfoDialog::init() {
    // Filled in init and not on opening, so later silo changes don't reach these rows by
    // themselves. Without a user the list is empty.
    auto owner = BaseUI::Own();
    const auto items = owner ? owner->SiloItem() : std::vector<::Data::UserItem>{};
    RebuildList(
        Find(Object(), "Scroll View/UIGrid"), "Components/item", static_cast<int>(items.size()),
        [&items](SceneObject& cell, int i) {
            if (auto* c = cell.GetComponent<Cells::Item>())
                c->SetItem(items[static_cast<std::size_t>(i)]);
        },
        ListReveal{.resetScrollAfter = -1});
}

void RegisterHomeScreen() {
    platform::engine::ComponentRegistry::Register<HomeUI>("HomeUI");
    DialogRegistry::Register<HomeDialog>("HomeDialog");
    DialogRegistry::Register<InfoDialog>("InfoDialog");
}

}  // namespace Tarvel::UI
