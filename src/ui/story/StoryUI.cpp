/*
 * Plays a story chapter line by line, setting background, still, characters, sound, text and
 * command of each line on the view and the host. Taps, auto steps and answered choices lead to
 * nextDocument, which completes the text being written or moves to the next line and renders it,
 * directly or behind a mask. state_ decides which of the two happens. checkSpecialAnimation has to
 * prepare a line's hooks before firstDocumentRender and the typewriter's end run them. Delayed
 * work sits in clock, view and host callbacks that hold this object. Leaving the finished chapter
 * waits until the asset check, started in OnInit, is complete.
 */
#include "ui/story/StoryUI.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "foundation/CoreExStory.h"
#include "platform/base/Log.h"
#include "platform/widgets/Label.h"
#include "ui/framework/PendingPresent.h"
#include "ui/story/DrugAnimationRoot.h"
#include "ui/story/StoryScript.h"

namespace Tarvel::UI {

// While this is set, onClick drops every tap. Being static, it is shared by all players, not kept
// per chapter.
bool StoryUI::isSpacalAnimation = false;
std::int32_t StoryUI::SpacalAnimationNumber = 0;
// A reference, so a write in nextScene changes the shared pending present itself and outlives this
// player.
std::optional<std::pair<std::string, std::int32_t>>& StoryUI::StoryPresent = PendingStoryPresent;

namespace {

// At this code nextScene stops setting tutorial codes, so reading an early chapter again doesn't
// put a finished tutorial back.
constexpr std::int32_t kTutorialComplete = 33;

// The code to store when a chapter is finished, for example 17 after chapter 10001; other chapters
// leave the stored code alone.
std::optional<std::int32_t> TutorialCodeAtEnd(std::int64_t chapterId) {
    switch (chapterId) {
        case 0:
            return 2;
        case 10001:
            return 17;
        case 10002:
            return 20;
        case 10003:
            return 22;
        case 10004:
            return 25;
        default:
            return std::nullopt;
    }
}

// The player's names go into the line as plain text: markup they may hold
// is escaped, the script's own markup is kept.
std::string Replace(const String& text) {
    const CoreEx::PlayerNames names = CoreEx::InstalledPlayerNames();
    if (!names) return CoreEx::TarvelReplace(text).str();
    const auto [name, nickName] = names();
    return CoreEx::TarvelReplace(text, String(platform::widgets::Label::Escape(name.view())),
                                 String(platform::widgets::Label::Escape(nickName.view())))
        .str();
}

}  // namespace

// The view and the host are used by reference and have to outlive the player. reading_ is built
// from the member chapter_, since the parameter has been moved from by then.
StoryUI::StoryUI(::Data::Chapter chapter, IStoryView& view, IStoryHost& host, StoryClock& clock)
    : chapter_(std::move(chapter)),
      view_(view),
      host_(host),
      clock_(clock),
      reading_(chapter_.Documents) {
    // One flag per line, so that a line rendered more than once adds its present once.
    counted_.assign(static_cast<std::size_t>(reading_.Count()), false);
}

// The next mark is shown only when a line ends in manual reading; nextDocument takes it away
// again. In auto play the clock moves the lines on, so there is no mark.
void StoryUI::publish(TextState s) {
    state_ = s;
    if (s == TextState::End && !setting_.AutoFlag) view_.SetNextMark(true);
}

void StoryUI::OnInit() {
    // Beyond tutorial code 2 the assets count as complete. Otherwise the download starts here,
    // while the chapter can already be read, and nextScene holds the reader back until it is done.
    if (host_.TutorialCode() > 2)
        isAssetCompleted_ = true;
    else
        assetDownload();
    // A fade of zero seconds clears all three slots before the first line chooses its own.
    for (HeroSlot s : {HeroSlot::Center, HeroSlot::Left, HeroSlot::Right})
        view_.FadeHero(s, 0, 0, nullptr);
    view_.SetStartCard(chapter_.Title.str(), chapter_.Description.str());
    typeEffectStart_ = nullptr;
    typeEffectFinish_ = nullptr;
    for (std::int32_t i = 0; i < reading_.Count(); ++i) {
        const String& se = reading_.At(i).Se;
        if (se.IsNullOrEmpty()) continue;
        const std::string path = SoundPath(se);
        if (seGroup_.count(path)) continue;
        // Each clip is looked up once and the result kept, even when it is missing: seStart can
        // then still set the lip sync for the line without playing anything, and the error is
        // logged once per clip.
        const bool found = host_.HasClip(path);
        if (!found) platform::engine::Log::Error(path + "が見つかりませんでした");
        seGroup_[path] = found;
    }
    // Has to come before the render below, which runs the start hook prepared here.
    if (reading_.Count() > 0) checkSpecialAnimation();
    setting_.AudioFlag = host_.VoiceVolume() > 0;
    setting_.TextFlag = true;
    setting_.AutoFlag = false;
    view_.SetLastSkipButton(host_.TutorialCode() > 3);
    view_.SetAutoLabel(false);
    isSelect_ = false;
    view_.HideDocumentView();
    view_.SetChoiceActive(false);
    host_.OpenCurtain([this] { OnCurtainOpened(); });
    // A chapter without lines has nothing to render; its start card leads
    // straight to the end view.
    if (reading_.Count() > 0) firstDocumentRender();
}

// The start card appears once the curtain is open; taps count from then on
// (the card itself ignores them until it has faded in).
void StoryUI::OnCurtainOpened() {
    view_.ShowStartCard(nullptr);
    startTouchOkFlg_ = true;
}

// Taps count only after the curtain has opened and while no special scene is running.
void StoryUI::onClick(Tap target) {
    if (isSpacalAnimation || !startTouchOkFlg_) return;
    switch (target) {
        case Tap::StartCard:
            if (!view_.IsStartCardActive() || view_.IsStartCardTweening()) return;
            // The first line was already rendered in OnInit; its text is cleared so that it can be
            // written again once the document view is visible.
            view_.SetText("");
            publish(TextState::Start);
            view_.HideStartCard();
            if (reading_.Count() == 0) {
                chapterEnd();
                return;
            }
            // Renders the first line a second time, now in view, and plays its sound for the first
            // time, as OnInit calls no seStart. The flags in counted_ keep its present from being
            // added twice.
            view_.ShowDocumentView([this] {
                seStart();
                firstDocumentRender();
                publish(TextState::Start);
                // When nothing is being written, the line counts as ended, so the next tap moves
                // on instead of trying to finish a typewriter.
                if (!view_.IsWriting()) publish(TextState::End);
                nextDialog();
            });
            return;
        case Tap::Document:
            if (setting_.AutoFlag) return;
            // With the text window hidden, a tap only brings it back and doesn't advance the
            // reading.
            if (setting_.TextFlag)
                nextDocument();
            else
                clickText();
            return;
        case Tap::EndView:
            // isNextScene_ is set by the end view's own callback, so a tap before that doesn't
            // leave the chapter.
            if (ended_ && isNextScene_) nextScene();
            return;
        case Tap::Other:
            return;
    }
}

// Takes one step, depending on state_: End moves to the next line, Start only completes the text
// being written, Fade does nothing. A manual reader therefore needs two taps on a line that is
// still being written.
void StoryUI::nextDocument() {
    view_.SetNextMark(false);
    if (!view_.IsDocumentViewActive() || view_.IsStartCardActive() || isSelect_ || ended_) return;
    // The index moves before the IsOver test, so a step from the last line falls through to
    // chapterEnd.
    if (state_ == TextState::End) reading_.NextIndex();
    if (reading_.IsOver()) {
        chapterEnd();
        return;
    }
    if (state_ == TextState::End) {
        host_.StopVoice();
        host_.StopSe();
        setLipMove(false);
        // The index already points to the new line, which isn't rendered yet. This also drops a
        // finish hook the old line never ran.
        checkSpecialAnimation();
        if (nextFadeCheck()) {
            // A background without its own time keeps the one in use: after "black|2" the fade to
            // the next picture also takes 2 seconds. The first step without a fade sets it back to
            // 0.6.
            if (auto t = BlackFadeTime(reading_.Current().Background)) blackFadeTime_ = *t;
            fadeInOut();
        } else {
            blackFadeTime_ = 0.6f;
            nextDocumentUpdate();
        }
        // In the fade branch the render waits for the mask, but this call already reads the new
        // line, so its history entry and isSelect_ are set at once.
        nextDialog();
    } else if (state_ == TextState::Start) {
        view_.FinishTypewriter();
        publish(TextState::End);
    }
}

void StoryUI::nextDocumentUpdate() {
    // Start goes out before the render. Published afterwards, it could overwrite an End that the
    // typewriter reported in the meantime.
    publish(TextState::Start);
    seStart();
    firstDocumentRender();
}

void StoryUI::collectPresent() {
    // An index past the end is held at the last line. The chapter needs at least one line, as a
    // count of 0 would give index -1; callers check this before they render.
    const std::int32_t i = std::min(reading_.documentIndex, reading_.Count() - 1);
    if (counted_[static_cast<std::size_t>(i)]) return;
    counted_[static_cast<std::size_t>(i)] = true;
    const ::Data::Document& d = reading_.Current();
    if (d.PresentCode.IsNullOrEmpty() || d.PresentNum <= 0) return;
    // A searched list rather than a map keeps the codes in the order they were first met, and
    // nextScene hands on the front one. Two lines with 3 and 2 of the same code make one entry of
    // 5.
    auto it = std::find_if(presentGroup_.begin(), presentGroup_.end(),
                           [&](const auto& e) { return e.first == d.PresentCode.str(); });
    if (it == presentGroup_.end())
        presentGroup_.emplace_back(d.PresentCode.str(), d.PresentNum);
    else if (it->second > INT32_MAX - d.PresentNum)
        // The sum must stay a 32-bit count: a line beyond it grants nothing.
        platform::engine::Log::Error("story present " + it->first + ": the sum passes 32 bits");
    else
        it->second += d.PresentNum;
}

// Renders the current line, whichever it is, despite the name. It neither plays the line's Se nor
// adds to the history: callers use seStart and nextDialog for that. The chapter must have a line.
void StoryUI::firstDocumentRender() {
    bgSetting();
    stillSetting();
    checkHeroCount();
    host_.Bgm(reading_.Current().Bgm.str());
    collectPresent();
    // Set before the name plate's fade below, which reads the speaker back from the view to decide
    // whether the plate is shown.
    view_.SetSpeaker(Replace(reading_.Current().SpeakName));
    const std::string text = documentText();
    if (text.empty()) {
        view_.FadeTextBox(0, 0.1f);
    } else {
        view_.FadeTextBox(1, 0.1f);
        view_.FadeNamePlate(view_.Speaker().empty() ? 0.0f : 1.0f, 0.1f);
    }
    view_.SetText(text);
    if (typeEffectStart_) typeEffectStart_();
}

// Besides returning the text to show, this sets isSelect_, both answer numbers and the choice
// labels. "1:Yes:2:No:Hello" returns "Hello" and stores 1 and 2. The render and nextDialog both
// call it for the same line, which gives the same result each time.
std::string StoryUI::documentText() {
    const ::Data::Document& d = reading_.Current();
    const auto choice = ParseChoice(d.Text.view());
    isSelect_ = choice.has_value();
    if (!choice) return Replace(d.Text);
    select1No_ = choice->select1No;
    select2No_ = choice->select2No;
    view_.SetChoiceLabels(choice->select1Message, choice->select2Message);
    return Replace(String(choice->message));
}

void StoryUI::OnTypewriterFinished() {
    publish(TextState::End);
    // The lips go on moving after the text only while a voice is playing at an audible volume.
    if (!host_.IsVoicePlaying() || host_.VoiceVolume() <= 0) setLipMove(false);
    if (isSelect_)
        clock_.After(1.0f, [this] {
            // Checked again after the second has passed, since the choice may no longer be open by
            // then.
            if (isSelect_) view_.ShowChoice();
        });
    // A finish hook runs once: it is taken before it runs.
    if (typeEffectFinish_) {
        StoryAction finish = std::move(typeEffectFinish_);
        typeEffectFinish_ = nullptr;
        finish();
    }
    // With the settings panel open no step is planned here; settingDialogClose plans it when the
    // panel closes.
    if (setting_.AutoFlag && !view_.IsSettingsOpen()) scheduleAuto(true);
}

// One pending auto step at a time: a newer one replaces the older, so that the
// step of a closed settings panel and the step of the next line's end never
// both run and skip a line.
void StoryUI::scheduleAuto(bool waitForSound) {
    clock_.Cancel(autoStep_);
    auto step = [this] {
        // autoStep_ holds the wait for silence first and this delay afterwards, so a single Cancel
        // stops the step in either stage.
        autoStep_ = clock_.After(autoDelay, [this] {
            // Cleared before nextDocument, which may lead to a new step being planned; clearing it
            // afterwards would lose that step's id.
            autoStep_ = 0;
            // Both conditions are tested again when the delay ends, as the reader may have opened
            // the panel or turned auto play off meanwhile.
            if (!view_.IsSettingsOpen() && setting_.AutoFlag) nextDocument();
        });
    };
    if (waitForSound && (host_.IsVoicePlaying() || host_.IsSePlaying()))
        autoStep_ =
            clock_.When([this] { return !host_.IsVoicePlaying() && !host_.IsSePlaying(); }, step);
    else
        step();
}

// 1 takes the first answer, any other value the second. If the reading refuses the answer number,
// the choice stays open.
void StoryUI::OnChoice(std::int32_t which) {
    if (!isSelect_) return;
    if (!reading_.Choose(which == 1 ? select1No_ : select2No_)) return;
    view_.HideChoice([this] {
        // nextDocument needs both: it advances only from End and returns early while isSelect_ is
        // set.
        publish(TextState::End);
        isSelect_ = false;
        nextDocument();
    });
}

// ---- staging ----

void StoryUI::setLipSync(bool on) {
    for (HeroSlot s : {HeroSlot::Center, HeroSlot::Left, HeroSlot::Right})
        view_.Hero(s).SetLipSync(on);
}

// Off stops all three slots. On sets the slots the current line uses: left for entry A and right
// for B with two characters, the centre with one.
void StoryUI::setLipMove(bool on) {
    IStoryHero& c = view_.Hero(HeroSlot::Center);
    IStoryHero& l = view_.Hero(HeroSlot::Left);
    IStoryHero& r = view_.Hero(HeroSlot::Right);
    if (!on) {
        c.SetLipMove(false), l.SetLipMove(false), r.SetLipMove(false);
        return;
    }
    const ::Data::Document& d = reading_.Current();
    const auto a = CharacterEntry(d, 0), b = CharacterEntry(d, 1);
    int speaker = 0;  // 1: A, 2: B
    // An empty TalkCode, or one that matches neither entry, leaves the speaker at 0, so nobody on
    // the line moves their lips.
    if (!d.TalkCode.IsNullOrEmpty()) {
        if (a.Char == d.TalkCode)
            speaker = 1;
        else if (b.Char == d.TalkCode)
            speaker = 2;
    }
    switch (CharacterCount(d)) {
        case 2:
            l.SetLipMove(speaker == 1);
            r.SetLipMove(speaker == 2);
            break;
        case 1:
            // The single character may be stored as entry A or B, so either speaker number counts.
            c.SetLipMove(speaker != 0);
            break;
        default:
            break;
    }
}

// Takes the stage from the previous line's characters (b) to the current line's (n). One character
// stands in the centre, two stand left and right, and models are swapped while their slot is faded
// out. The fade callbacks take entries by value but heroes by reference, so the view's hero
// objects have to stay in place until the fades end. With no character on either line nothing
// happens.
void StoryUI::checkHeroCount() {
    const ::Data::Document& now = reading_.Current();
    const ::Data::Document& before = reading_.Previous();
    const int n = CharacterCount(now), b = CharacterCount(before);
    IStoryHero& c = view_.Hero(HeroSlot::Center);
    IStoryHero& l = view_.Hero(HeroSlot::Left);
    IStoryHero& r = view_.Hero(HeroSlot::Right);
    const auto A = CharacterEntry(now, 0), B = CharacterEntry(now, 1);
    const auto S = SingleCharacter(now);
    auto lipsOn = [this] { setLipMove(true); };
    if (n == 2 && b == 2) {
        bool changed = false;
        auto side = [&](HeroSlot slot, IStoryHero& m, const ::Data::CharMotion& e) {
            // Only the side whose character changed is faded and loaded again; the other just
            // takes its new pose.
            if (m.LoadedCode() != e.Char.str()) {
                changed = true;
                view_.FadeHero(slot, 0, 0.15f, [this, slot, &m, e] {
                    m.Load(e.Char.str());
                    m.Pose(e);
                    view_.FadeHero(slot, 1, 0.15f, nullptr);
                    setLipMove(true);
                });
            } else {
                m.Pose(e);
            }
        };
        side(HeroSlot::Left, l, A);
        side(HeroSlot::Right, r, B);
        // After a change the lips are started by the fade's callback instead, once the new model
        // is loaded.
        if (!changed) lipsOn();
    } else if (n == 2 && b == 1) {
        l.Load(A.Char.str());
        r.Load(B.Char.str());
        // The character leaving the centre continues on the left: the left model takes over the
        // centre's motion before the fade and gets its new pose when the centre has gone.
        if (c.LoadedCode() == A.Char.str()) {
            l.Pose(CharacterEntry(before, 0));
            l.TakeMotionFrom(c);
        }
        view_.FadeHero(HeroSlot::Center, 0, 0.15f, [this, &c, &l, &r, A, B] {
            c.ResetMotion();
            l.Pose(A);
            r.Pose(B);
            c.Release();
            setLipMove(true);
            view_.FadeHero(HeroSlot::Left, 1, 0.15f, nullptr);
            view_.FadeHero(HeroSlot::Right, 1, 0.15f, nullptr);
        });
    } else if (n == 2 && b == 0) {
        l.Load(A.Char.str());
        l.Pose(A);
        r.Load(B.Char.str());
        r.Pose(B);
        // Both sides fade for the same 0.15 seconds, so one callback is enough to release the
        // centre and start the lips.
        view_.FadeHero(HeroSlot::Left, 1, 0.15f, [this, &c] {
            c.Release();
            setLipMove(true);
        });
        view_.FadeHero(HeroSlot::Right, 1, 0.15f, nullptr);
    } else if (n == 1 && b == 2) {
        view_.FadeHero(HeroSlot::Left, 0, 0.15f, nullptr);
        // The sides are released only when they have faded out; the callback on the right one
        // stands for both, as they take equally long.
        view_.FadeHero(HeroSlot::Right, 0, 0.15f, [this, &c, &l, &r, S] {
            c.Load(S.Char.str());
            c.Pose(S);
            l.Release();
            r.Release();
            setLipMove(true);
            view_.FadeHero(HeroSlot::Center, 1, 0.15f, nullptr);
        });
    } else if (n == 1 && b == 1) {
        // The same character stays visible and only changes pose; a different one is exchanged
        // behind a fade.
        if (c.LoadedCode() == S.Char.str()) {
            lipsOn();
            c.Pose(S);
        } else {
            view_.FadeHero(HeroSlot::Center, 0, 0.15f, [this, &c, S] {
                c.Load(S.Char.str());
                c.Pose(S);
                setLipMove(true);
                view_.FadeHero(HeroSlot::Center, 1, 0.15f, nullptr);
            });
        }
    } else if (n == 1 && b == 0) {
        c.Load(S.Char.str());
        c.Pose(S);
        view_.FadeHero(HeroSlot::Center, 1, 0.15f, [this, &l, &r] {
            l.Release();
            r.Release();
            setLipMove(true);
        });
    } else if (n == 0 && b == 2) {
        view_.FadeHero(HeroSlot::Left, 0, 0.15f,
                       [&c, &l, &r] { c.Release(), l.Release(), r.Release(); });
        view_.FadeHero(HeroSlot::Right, 0, 0.15f, nullptr);
    } else if (n == 0 && b == 1) {
        view_.FadeHero(HeroSlot::Center, 0, 0.15f,
                       [&c, &l, &r] { c.Release(), l.Release(), r.Release(); });
    }
}

void StoryUI::bgSetting() {
    const String& b = reading_.Current().Background;
    // Black tints the picture and leaves it loaded, so a later line with the same background only
    // has to remove the tint.
    if (IsBlackBackground(b)) {
        view_.TintBackground(true);
        return;
    }
    view_.TintBackground(false);
    // An empty background keeps the present picture, and one already shown isn't loaded again.
    if (b.IsNullOrEmpty() || view_.BackgroundName() == b.str()) return;
    if (!view_.SetBackground(b.str()))
        platform::engine::Log::Error("背景画像が見つかりませんでした　" + b.str());
}

void StoryUI::stillSetting() {
    view_.SetStill(reading_.Current().Still.str());
}

// Only a voice turns lip sync on, even when its clip is missing; an effect or a line without sound
// turns it off.
void StoryUI::seStart() {
    const auto sound = ParseSound(reading_.Current().Se);
    if (!sound) {
        setLipSync(false);
        return;
    }
    auto it = seGroup_.find(sound->path);
    if (it == seGroup_.end()) return;
    const bool present = it->second;
    const std::string path = sound->path;
    if (sound->voice) {
        if (present) host_.PlayVoice(path);
        setLipSync(true);
    } else if (sound->delay > 0) {
        // The path and the found flag are copied, because the reading may be on another line when
        // the delay ends.
        clock_.After(sound->delay, [this, present, path] {
            if (present) host_.PlaySe(path);
            setLipSync(false);
        });
    } else {
        if (present) host_.PlaySe(path);
        setLipSync(false);
    }
}

// A mask is needed when the line names a picture other than the one shown, when the previous line
// was black, or when the still changes. An empty background alone causes no fade.
bool StoryUI::nextFadeCheck() {
    const ::Data::Document& now = reading_.Current();
    const ::Data::Document& prev = reading_.Previous();
    return (!now.Background.IsNullOrEmpty() && now.Background.str() != view_.BackgroundName()) ||
           IsBlackBackground(prev.Background) || now.Still.str() != prev.Still.str();
}

// The new line is rendered only when the mask is fully up, so the exchange isn't seen. Until the
// state leaves Fade, nextDocument takes no step.
void StoryUI::fadeInOut() {
    publish(TextState::Fade);
    view_.FadeMask(1, blackFadeTime_, [this] {
        seStart();
        firstDocumentRender();
        view_.FadeMask(0, blackFadeTime_, [this] {
            // The typewriter may have ended while the mask was lifting and published End already;
            // only a state still at Fade is replaced.
            if (state_ == TextState::Fade)
                publish(view_.IsWriting() ? TextState::Start : TextState::End);
        });
    });
}

// ---- commands ----

void StoryUI::checkSpecialAnimation() {
    // Both hooks are cleared first, so a line without a command can't run the one of the line
    // before.
    typeEffectStart_ = nullptr;
    typeEffectFinish_ = nullptr;
    const StoryCommand cmd = StoryCommand::Parse(reading_.Current().PopupName);
    switch (cmd.When()) {
        case StoryCommand::Hook::Start:
            typeEffectStart_ = [this, cmd] {
                if (cmd.kind == StoryCommand::Kind::Par) {
                    const std::string name(cmd.ParticleName());
                    if (!name.empty() && view_.HasParticle(name)) view_.PlayParticle(name);
                } else if (cmd.kind == StoryCommand::Kind::Pop) {
                    // "pop" works as a switch: with a pop-up open it closes it, whatever the
                    // argument says; otherwise the argument names the item to open.
                    if (view_.IsItemPopupActive())
                        view_.CloseItemPopup();
                    else if (!cmd.argument.empty())
                        view_.OpenItemPopup(cmd.argument);
                } else if (cmd.kind == StoryCommand::Kind::Dark) {
                    // "dark" alternates as well: the first such line plays the mask forward, the
                    // next one backward.
                    if (view_.IsDarkMaskActive())
                        view_.PlayDarkMask(false, nullptr);
                    else
                        view_.PlayDarkMask(true, nullptr);
                }
            };
            break;
        case StoryCommand::Hook::Finish:
            typeEffectFinish_ = [this, cmd] {
                if (cmd.kind == StoryCommand::Kind::Book) {
                    isSpacalAnimation = true;
                    host_.OpenBookScene();
                } else if (cmd.kind == StoryCommand::Kind::Drug) {
                    isSpacalAnimation = true;
                    // The number is certain to be there, as When() gives Finish to a drug command
                    // only if DrugNumber() can read one.
                    SpacalAnimationNumber = *cmd.DrugNumber();
                    // Set before the scene is opened. Taps stay blocked until the fade back,
                    // started by this callback, has ended.
                    DrugAnimationRoot::DrugAnimationCallBack = [this] {
                        view_.FadeAllMask(0, 0.6f, [] { isSpacalAnimation = false; });
                    };
                    view_.FadeAllMask(1, 0.6f, [this] { host_.OpenDrugScene(); });
                } else if (cmd.kind == StoryCommand::Kind::Org) {
                    if (!view_.HasParticle("OrgMagic")) return;
                    if (view_.IsParticlePlaying("OrgMagic"))
                        view_.StopParticle("OrgMagic");
                    else
                        view_.PlayParticle("OrgMagic");
                }
            };
            break;
        case StoryCommand::Hook::None:
            break;
    }
}

// ---- history and settings ----

void StoryUI::nextDialog() {
    // Taken from documentText rather than the raw field, so a choice line enters the history
    // without its answer numbers and labels.
    const std::string text = documentText();
    addHistory(reading_.Current(), text);
}

// Doesn't use documentText, which reads the current line instead of this index and would change
// the open choice.
void StoryUI::pushHistory(std::int32_t index) {
    const ::Data::Document& d = reading_.At(index);
    addHistory(d, Replace(d.Text));
}

// A voiced line keeps its replay button even when its clip was not found; the
// button then has no clip and plays nothing.
void StoryUI::addHistory(const ::Data::Document& d, const std::string& text) {
    const auto sound = ParseSound(d.Se);
    const bool voiced = sound && sound->voice;
    std::string clip;
    if (voiced) {
        auto it = seGroup_.find(sound->path);
        if (it != seGroup_.end() && it->second) clip = sound->path;
    }
    view_.AddHistory(Replace(d.SpeakName), text, voiced, clip);
}

void StoryUI::clickText() {
    const bool wasOn = setting_.TextFlag;
    setting_.TextFlag = !setting_.TextFlag;
    // Hiding the text ends auto play, so that lines don't pass unseen; showing it again doesn't
    // turn auto play back on.
    if (wasOn) {
        setting_.AutoFlag = false;
        view_.SetAutoLabel(false);
        clock_.Cancel(autoStep_);
    }
    // The text window and the settings panel it was hidden from come and go
    // together.
    view_.SetTextWindow(setting_.TextFlag);
    view_.SetSettingsActive(setting_.TextFlag);
}

void StoryUI::settingDialogClose(StoryAction after) {
    view_.CloseSettings(std::move(after));
    // Undoes the SetChoiceActive(false) made when the panel was opened.
    view_.SetChoiceActive(true);
    // Plans the step that OnTypewriterFinished leaves out while the panel is open. If the line is
    // still being written when it fires, nothing happens, and the end of the text plans the next
    // one.
    if (setting_.AutoFlag) {
        clock_.Cancel(autoStep_);
        autoStep_ = clock_.After(autoDelay, [this] {
            autoStep_ = 0;
            if (setting_.AutoFlag && !view_.IsWriting() && !host_.IsSePlaying() &&
                !host_.IsVoicePlaying() && !view_.IsSettingsOpen())
                nextDocument();
        });
    }
}

void StoryUI::OnSetting(SettingButton button) {
    switch (button) {
        case SettingButton::Open:
            view_.OpenSettings();
            view_.SetChoiceActive(false);
            return;
        case SettingButton::Close:
            settingDialogClose(nullptr);
            return;
        case SettingButton::History:
            view_.ShowHistoryAtEnd();
            return;
        case SettingButton::AutoPlay:
            setting_.AutoFlag = !setting_.AutoFlag;
            view_.SetAutoLabel(setting_.AutoFlag);
            // settingDialogClose plans a step only while auto play is on, so a step still pending
            // has to be cancelled here.
            if (!setting_.AutoFlag) clock_.Cancel(autoStep_);
            settingDialogClose(nullptr);
            // Pressing the button also counts as a step, whether it turns auto play on or off,
            // unless a choice is open.
            if (!isSelect_) nextDocument();
            return;
        case SettingButton::LastSkip:
            if (!isSelect_ && reading_.Count() > 0) {
                // Kept before the jump below overwrites documentIndex. The callback passed to
                // SkipTarget puts lines into the history without rendering them.
                reading_.prevIndex = reading_.documentIndex;
                reading_.documentIndex =
                    reading_.SkipTarget([this](std::int32_t i) { pushHistory(i); });
            }
            reading_.selectNo = 0;
            if (!isSelect_ && reading_.Count() > 0) {
                checkHeroCount();
                nextDocument();
            }
            settingDialogClose(nullptr);
            return;
        case SettingButton::Document:
            clickText();
            return;
    }
}

// ---- chapter end and asset check ----

void StoryUI::chapterEnd() {
    // Later calls do nothing, so the end view starts once; ended_ also makes nextDocument refuse
    // further steps.
    if (ended_) return;
    ended_ = true;
    clock_.Cancel(autoStep_);
    view_.HideDocumentView();
    isNextScene_ = false;
    view_.ShowEndView(chapter_.EndProduction.str(), [this] { isNextScene_ = true; });
}

// Called by a tap on the end view and again by the download dialog. While assets are incomplete it
// only asks for the update, so no reward is given and no reading is counted before the final pass.
void StoryUI::nextScene() {
    if (!isAssetCompleted_) {
        askUpdate();
        return;
    }
    const std::int64_t id = chapter_.Id;
    if (host_.TutorialCode() != kTutorialComplete)
        if (auto code = TutorialCodeAtEnd(id)) host_.SetTutorialCode(*code);
    if (auto count = host_.ReaderCount(id)) {
        // Presents belong to the first reading: a count of 0 grants them and is stored as 1, later
        // readings only raise it. Without a count, nothing is granted or counted.
        if (*count == 0) {
            host_.Behavior("ChapterFirstComplete", static_cast<std::int32_t>(id));
            // Only the first entry is handed on through StoryPresent, while the loop below grants
            // all of them.
            if (!presentGroup_.empty() && presentGroup_.front().second > 0)
                StoryPresent = presentGroup_.front();
            for (const auto& [code, n] : presentGroup_) host_.ItemGet(code, n);
        }
        host_.SetReaderCount(id, *count + 1);
    }
    host_.Behavior("ChapterComplete", static_cast<std::int32_t>(id));
    host_.BackScene();
}

void StoryUI::askUpdate() {
    const double size = static_cast<double>(host_.AssetListSize().value_or(0)) * 0.132731063;
    char mb[32];
    // Rounded to one decimal: a list size of 10 gives 1.32731063 and is shown as "1.3". Without a
    // list it reads "0.0".
    std::snprintf(mb, sizeof mb, "%.1f", size);
    const std::string message =
        std::string("[505050]更新データをダウンロードします。\n") + mb +
        "M[-]\n[sup][ff0000]※Wi-Fi環境下でのダウンロードをお勧めします。[-][/sup]";
    // The download dialog counts from the request on: failures after a
    // cancelled confirmation are shown too.
    downloadDialog_ = true;
    host_.AskUpdate("データ更新", message, [this] {
        // When the dialog is done, nextScene runs again and this time gets past the asset check.
        host_.OpenDownloadDialog([this] { nextScene(); });
        // A retry waiting in the background runs now that the reader waits.
        if (retry_ && clock_.IsPending(retry_)) {
            // Cancelled so that the waiting retry doesn't start a second download beside the one
            // begun here; its request for the list is therefore repeated below.
            clock_.Cancel(retry_);
            retry_ = 0;
            if (retryReList_) host_.ReAssetList();
            assetDownload();
        }
    });
}

// Failures while nobody waits are retried after a growing pause (2 s, doubled
// up to 60 s) instead of at once without end.
// A failed download asks for the list again first; a failed manifest only
// asks again.
void StoryUI::retryLater(bool reList) {
    // The present pause is used before it is doubled, so repeated failures wait 2, 4, 8, 16, 32
    // and then 60 seconds each time.
    const float delay = retryDelay_;
    retryDelay_ = std::min(retryDelay_ * 2, kMaxRetry);
    clock_.Cancel(retry_);
    retryReList_ = reList;
    retry_ = clock_.After(delay, [this, reList] {
        retry_ = 0;
        if (reList) host_.ReAssetList();
        assetDownload();
    });
}

// Works in two stages: with an asset list it loads the assets, without one it fetches the manifest
// and then calls itself if there is something to load. Errors go to the reader once the download
// dialog was asked for, and to retryLater before that.
void StoryUI::assetDownload() {
    auto progress = [this](float f) {
        // The flag is read at each report, not when the download starts, so a download begun in
        // the background shows its progress as soon as the reader has been asked.
        if (downloadDialog_) host_.DownloadProgress(f);
    };
    if (host_.AssetListSize()) {
        // Each attempt counts its files from zero again.
        downloaded_ = 0;
        host_.StartAssetLoad(
            progress,
            [this] {
                ++downloaded_;
                if (downloadDialog_) host_.DownloadRefresh(downloaded_);
            },
            [this](const std::string& error) {
                if (downloadDialog_)
                    host_.ShowError(error, [this] {
                        host_.ReAssetList();
                        assetDownload();
                    });
                else
                    retryLater(true);
            },
            [this] {
                host_.ReLoadShop();
                if (downloadDialog_) host_.DownloadComplete();
                isAssetCompleted_ = true;
                // After a success, a later failure starts again from the shortest pause.
                retryDelay_ = kFirstRetry;
            });
        return;
    }
    host_.StartManifest(
        progress,
        [this](const std::string& error) {
            if (downloadDialog_)
                host_.ShowError(error, [this] { assetDownload(); });
            else
                retryLater(false);
        },
        [this] {
            // A manifest that leaves nothing to fetch completes the check.
            if (host_.AssetListSize()) {
                // The list now exists, so this call takes the loading branch above.
                assetDownload();
                return;
            }
            if (downloadDialog_) host_.DownloadComplete();
            isAssetCompleted_ = true;
        });
}

}  // namespace Tarvel::UI
