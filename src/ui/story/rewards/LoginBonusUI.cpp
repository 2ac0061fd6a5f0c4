/*
 * Picks one series of bonus days, lays the days out as cells, then runs a chain of delayed steps
 * that ends by allowing one tap to change the scene. OnInit builds the board and removes the
 * series from the map held by the screen services, so the tap handler can tell from that map
 * whether another series remains. The chain goes from the curtain callback through callStamp,
 * StampStep and Landed to GiftDialogStep, with an opening animation in front for the Beginner
 * category. currentCell_ and currentBonus_ must be set before the chain starts, and isNextScene_
 * stays false until it ends. Later steps hold a Ref to the screen and check it, because they run
 * in later frames.
 */
#include "ui/story/rewards/LoginBonusUI.h"

#include <ctime>

#include "foundation/EngineEx.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/character/CharacterModel.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Clone.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Tween.h"
#include "platform/widgets/Typewriter.h"
#include "platform/widgets/Widget.h"
#include "ui/effects/Easing.h"
#include "ui/framework/CameraPicture.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI {

using platform::engine::Ref;
using platform::engine::SceneObject;
using Category = ::Data::BonusCategory;

namespace {

using Series = std::map<Category, std::vector<::Data::Bonus>>;

// Returns the address of the shared map, not a copy, so erasing a series here is still seen by the
// next visit. Null when the service is not set.
Series* LoginBonus() {
    auto& f = ScreenServices::Get().LoginBonus;
    return f ? &f() : nullptr;
}

// The series shown first: the first category of the server's reply still
// waiting, else the lowest one left.
Category FirstShown(Series* series) {
    // With nothing to show this still names a category; OnInit then finds no such series and takes
    // its error path.
    if (!series || series->empty()) return Category::Beginner;
    // The order may still list categories already shown and erased, so each is checked against the
    // map. With the order Event, Normal and only Normal left, Event is passed over and Normal is
    // returned.
    if (auto& order = ScreenServices::Get().LoginBonusOrder)
        for (Category c : order())
            if (series->count(c)) return c;
    // The map is sorted by category value, so its first key is the lowest one.
    return series->begin()->first;
}

// Pass includeInactive as true when the root is still switched off, otherwise its tweens may be
// missed.
void EnableTweens(SceneObject* root, bool on, bool includeInactive) {
    if (!root) return;
    for (auto* t : root->GetComponentsInChildren<platform::widgets::Tween>(includeInactive))
        t->SetEnabled(on);
}

platform::widgets::Tween* TweenOn(SceneObject* o) {
    return o ? o->GetComponent<platform::widgets::Tween>() : nullptr;
}

}  // namespace

std::string LoginBonusUI::Title(Category category) {
    switch (category) {
        case Category::Beginner:
            return "初心者ログインボーナス";
        case Category::Normal:
            return "ログインボーナス";
        case Category::Event:
            return "イベントログインボーナス";
    }
    return {};
}

// Takes seconds since the epoch and does no shift to local time. 86400 becomes "開催期間：01月02日
// 00時00分まで".
std::string LoginBonusUI::PeriodText(std::int64_t endTime) {
    const std::time_t t = static_cast<std::time_t>(endTime);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%m月%d日 %H時%M分", &tm);
    return platform::Format("開催期間：{0}まで", std::string(buf));
}

void LoginBonusUI::OnInit() {
    if (SceneObject* chara = platform::engine::Engine::FindObject("CharaA")) {
        actor_ = chara->GetComponentInChildren<platform::character::CharacterModel>(true);
        // The hostess stands where the board's picture "Main/Chara" is.
        auto* camera = chara->GetComponentInChildren<platform::engine::Camera>(true);
        auto* picture = Find<platform::widgets::TextureWidget>(Object(), "Main/Chara");
        if (camera && picture) actorPicture_ = ShowCameraIn(*camera, *picture);
    }
    BaseUI::PlayBgm("bg_daily");
    if (SceneObject* comment = Find(Object(), "Main/CharaComment/text")) {
        typeEffect_ = comment->GetComponent<platform::widgets::Typewriter>();
        // Kept off until Landed puts in the comment and restarts it, so the typing does not begin
        // before the stamp is down.
        if (typeEffect_) typeEffect_->SetEnabled(false);
    }
    SceneObject* grid = Find(Object(), "Main/board/Grid");
    ClearList(grid);

    Series* series = LoginBonus();
    const Category category = FirstShown(series);
    const std::string title = Title(category);
    if (title.empty())
        platform::engine::Log::Error(platform::Format("ログインボーナス存在しないカテゴリ:{0}",
                                                      static_cast<std::int32_t>(category)));
    else
        SetText(Object(), "Main/board/title", title);

    // The empty iterator only fills the null case. The test below checks series first, so that
    // iterator is not compared.
    auto found = series ? series->find(category) : Series::iterator{};
    if (!series || found == series->end()) {
        platform::engine::Log::Error(
            platform::Format("ログインボーナスデータがないおかしい:{0}@{1}",
                             static_cast<std::int32_t>(category), series ? series->size() : 0));
        // Nothing will be stamped: the screen is ready for the leaving tap at once.
        ReadyForTap();
        return;
    }
    const std::vector<::Data::Bonus> days = found->second;
    // True until the current day is met, which splits the board into granted and coming days. With
    // five days and the third current, days 1 and 2 get a stamp here, day 3 is left for StampStep,
    // and 4 and 5 stay bare.
    bool stamp = true;
    int n = 0;
    for (const auto& day : days) {
        // Counted before a cell can fail, so the day labels keep their numbers even if one cell is
        // left out.
        ++n;
        // The background and the period are read from the first day alone and stand for the whole
        // board.
        if (n == 1) {
            Rewards::SetPicture(Object(), "Main/BackGround", "BackGround/" + day.Background.str());
            const bool period = day.EndTime > 0;
            Show(Object(), "Main/date", period);
            Show(Object(), "Main/BackGround/Sprite_HeaderFrameBack", period);
            Show(Object(), "Main/BackGround/Sprite_HeaderFrame", period);
            if (period) SetText(Object(), "Main/date", PeriodText(day.EndTime));
        }
        // A day without presents still gets a cell, built from a default Gift, so the board keeps
        // its place for that day.
        const ::Data::Gift gift =
            day.Present && !day.Present->empty() ? day.Present->front() : ::Data::Gift{};
        SceneObject* cell = grid ? Rewards::GiftCell(grid, gift, n, false) : nullptr;
        if (!cell) continue;
        // The bonus, the comment and the cell are stored together; the later steps read all three.
        if (day.Currently) {
            currentBonus_ = day;
            text_ = day.Comment;
            currentCell_ = cell;
            stamp = false;
            if (day.Hero && actor_) {
                // The model is loaded one frame later, so the object is held by Ref and looked up
                // again, and the hero data is copied into the callback.
                Ref<SceneObject> a = &actor_->Object();
                const auto hero = *day.Hero;
                EngineEx::detail::OnNextFrame(Object(), [a, hero](SceneObject&) {
                    SceneObject* o = a.Get();
                    auto* m = o ? o->GetComponent<platform::character::CharacterModel>() : nullptr;
                    if (!m) return;
                    m->Load(hero.Char);
                    m->SetLipMove(false);
                    m->SetMotion({hero.Char, hero.Motion, hero.Face});
                });
            }
            // The gift dialog follows the end of the typed comment. When there is no typewriter,
            // Landed calls the same step itself.
            if (typeEffect_) typeEffect_->OnFinished().Set([this] { GiftDialogStep(); });
        } else if (stamp) {
            // Earlier days show their finished stamp at once, at full scale and opaque, without
            // playing its tweens.
            if (SceneObject* s = Find(*cell, "Sprite/Stamp")) {
                s->SetActive(true);
                s->GetTransform().SetLocalScale({1, 1, 1});
                if (auto* w = s->GetComponent<platform::widgets::Widget>())
                    w->SetColor({1, 1, 1, 1});
            }
        }
    }
    RevealList(grid, {-1});
    AnimationInit(category);
    // Must come before the tap is allowed, since onClick reads what is left. With Beginner and
    // Normal waiting, this visit removes Beginner and the tap reopens the scene; the next visit
    // removes Normal and the tap goes home.
    series->erase(category);
    isNextScene_ = false;
    // A series without a current day has nothing to stamp: the board is shown
    // and the screen waits for the leaving tap.
    if (!currentCell_) ReadyForTap();
}

void LoginBonusUI::ReadyForTap() {
    Ref<LoginBonusUI> self = this;
    EngineEx::detail::OnNextFrame(Object(), [self](SceneObject&) {
        if (auto* s = self.Get()) s->isNextScene_ = true;
    });
}

// Chooses how the stamp is reached once the curtain opens: directly, or for Beginner through the
// "Animation" object when the scene has one. In the second case "Main" stays hidden until the
// animation is nearly through.
void LoginBonusUI::AnimationInit(Category category) {
    SceneObject* anim = Find(Object(), "Animation");
    if (anim) anim->SetActive(false);
    SetText(Object(), "Main/CharaComment/text", "");
    Ref<LoginBonusUI> self = this;
    auto& opened = ScreenServices::Get().OnCurtainOpened;
    if (category != Category::Beginner || !anim) {
        if (opened)
            opened([self] {
                if (auto* s = self.Get()) s->callStamp();
            });
        return;
    }
    anim->GetTransform().SetLocalPosition({0, 0, 0});
    // The tweens are switched off before the object is made active, so nothing plays behind the
    // closed curtain. The object is inactive at this point, hence the search through inactive ones
    // too.
    EnableTweens(anim, false, true);
    anim->SetActive(true);
    Show(Object(), "Main", false);
    Show(Object(), "Animation/Bg/After", false);
    Show(Object(), "Animation/Bg/Face", false);
    if (!opened) return;
    // The steps run in a row, each started by the end of the one before: the tween on "Before",
    // then "After", a timer, the tween on "Animation" itself, and last the stamp.
    opened([self] {
        LoginBonusUI* s = self.Get();
        if (!s) return;
        SceneObject& root = s->Object();
        EnableTweens(Find(root, "Animation/Bg/Before"), true, false);
        auto afterStep = [self] {
            LoginBonusUI* u = self.Get();
            if (!u) return;
            Show(u->Object(), "Animation/Bg/Face", true);
            Show(u->Object(), "Animation/Bg/After", true);
            EnableTweens(Find(u->Object(), "Animation/Bg/After"), true, false);
        };
        auto waitStep = [self] {
            LoginBonusUI* u = self.Get();
            if (!u) return;
            platform::engine::AddTo(platform::rx::Timer(2).Subscribe([self](std::int64_t) {
                LoginBonusUI* v = self.Get();
                if (!v) return;
                // Only the tween on the "Animation" object itself is started here; its end is what
                // calls the stamp.
                if (auto* t = TweenOn(Find(v->Object(), "Animation"))) t->SetEnabled(true);
                Show(v->Object(), "Main", true);
            }),
                                    u->Object());
        };
        auto stampStep = [self] {
            if (auto* u = self.Get()) u->callStamp();
        };
        if (auto* t = TweenOn(Find(root, "Animation/Bg/Before"))) t->AddOnFinished(afterStep, true);
        if (auto* t = TweenOn(Find(root, "Animation/Bg/After"))) t->AddOnFinished(waitStep, true);
        if (auto* t = TweenOn(Find(root, "Animation"))) t->AddOnFinished(stampStep, true);
    });
}

// Queues the stamp and drains the queue after a delay. Without a current cell it does nothing, and
// OnInit has already arranged the tap. If it is called twice within the delay, the first routine
// runs both entries and the second finds the queue empty.
void LoginBonusUI::callStamp() {
    if (!currentCell_) return;
    events_.push_back([this] { StampStep(); });
    Ref<LoginBonusUI> self = this;
    StartRoutine(Easing::Delay(1.0f, [self] {
        LoginBonusUI* s = self.Get();
        if (!s) return;
        // The queue is moved out before it runs, so a callback that adds an event does not change
        // the vector being looped over. The clear gives the moved-from member a known empty state.
        auto fire = std::move(s->events_);
        s->events_.clear();
        for (auto& f : fire) f();
    }));
}

void LoginBonusUI::StampStep() {
    SceneObject* cell = currentCell_.Get();
    if (!cell) return;
    BaseUI::PlaySE("se_login_stump");
    SceneObject* stamp = Find(*cell, "Sprite/Stamp");
    // A cell without a stamp, or a stamp without an alpha tween, goes straight on to Landed;
    // otherwise the chain would stop and the tap would stay blocked.
    if (!stamp) {
        Landed();
        return;
    }
    if (auto* scale = stamp->GetComponent<platform::widgets::TweenScale>()) scale->Play(true);
    stamp->SetActive(true);
    auto* alpha = stamp->GetComponent<platform::widgets::TweenAlpha>();
    if (!alpha) {
        Landed();
        return;
    }
    // The end of the alpha tween, not of the scale tween, counts as the landing. The handler is
    // added before Play so that the end cannot be missed.
    alpha->AddOnFinished([this] { Landed(); }, true);
    alpha->Play(true);
}

void LoginBonusUI::Landed() {
    if (SceneObject* cell = currentCell_.Get())
        if (SceneObject* fx = Find(*cell, "Sprite/SpecalBill"))
            if (auto* p = fx->GetComponent<platform::render::ParticleSystem>()) p->Play();
    // The text goes in before the restart, so the typewriter runs over the new comment.
    SetText(Object(), "Main/CharaComment/text", text_);
    if (typeEffect_) {
        typeEffect_->SetEnabled(true);
        typeEffect_->Restart();
    } else {
        GiftDialogStep();
    }
    if (!currentBonus_) return;
    if (actor_) actor_->SetLipSync(true);
    if (ScreenServices::Get().PlayVoice) {
        Ref<LoginBonusUI> self = this;
        // The stream reports whether the voice is playing, and the mouth follows it: true moves
        // the lips, false stops them.
        platform::engine::AddTo(PlayVoice(currentBonus_->Voice).Subscribe([self](bool playing) {
            if (auto* s = self.Get())
                if (s->actor_) s->actor_->SetLipMove(playing);
        }),
                                Object());
    }
}

// Opens the gift dialog after a short pause and allows the leaving tap on the first value of its
// show stream. When the dialog cannot be had, the tap is allowed at once so the player is not held
// on this screen.
void LoginBonusUI::GiftDialogStep() {
    Ref<LoginBonusUI> self = this;
    Ref<SceneObject> cell = currentCell_;
    platform::engine::AddTo(platform::rx::Timer(0.3).Subscribe([self, cell](std::int64_t) {
        LoginBonusUI* s = self.Get();
        if (!s) return;
        BaseDialog* d = s->GetDialog("LoginGetItemDialog");
        if (!d) {
            s->isNextScene_ = true;
            return;
        }
        // The cell is passed as a plain SceneObject pointer because Open unboxes exactly that
        // type. If the cell is gone by now the pointer is null, and the dialog opens without a new
        // copy.
        d->Open(ShowKind::Scale, cell.Get()).Take(1).Subscribe([self](platform::widgets::Tween*) {
            if (auto* u = self.Get()) u->isNextScene_ = true;
        });
    }),
                            Object());
}

void LoginBonusUI::onClick(Obj) {
    if (!isNextScene_) return;
    // Cleared first, so a second tap during the scene change does nothing.
    isNextScene_ = false;
    BaseUI::PlaySE("se_tap");
    Series* series = LoginBonus();
    if (!series || series->empty())
        BaseUI::OpenScene(SceneName::Home);
    else
        BaseUI::OpenScene(SceneName::LoginBonus, true);
}

ShowStream LoginGetItemDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    BaseUI::PlaySE("se_mainlevelup");
    // The pointer form of any_cast gives null for an empty or different parameter instead of
    // throwing.
    SceneObject* const* cell = std::any_cast<SceneObject*>(&parameter);
    SceneObject* frame = Find(Object(), "Frame");
    if (cell && *cell && frame) {
        // Removes the copy left by an earlier opening, so the frame holds one gift.
        EngineEx::RemoveAllChild(frame->GetTransform(), true);
        SceneObject* copy = platform::widgets::CloneObject(**cell, frame);
        copy->GetTransform().SetLocalPosition({0, 0, 0});
        // The copy is taken from a board cell that has been stamped. Hiding "Sprite", which holds
        // the stamp, and the day marks leaves the gift itself.
        Show(*copy, "Sprite", false);
        Show(*copy, "date", false);
        Show(*copy, "DayFrame", false);
    }
    return BaseOpen(kind);
}

}  // namespace Tarvel::UI
