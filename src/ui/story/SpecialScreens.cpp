/*
 * Runs two story scenes as views for their players: a book whose pages change on taps, and a
 * medicine whose liquid changes colour when a drop lands. Each screen builds its player in OnInit,
 * hands it itself as the view and its own clock, and from then on mostly carries out the player's
 * calls on named scene objects. The waits on that clock move only through the screen's OnUpdate.
 * Flip, page turn and liquid surface are separate components that keep their own time from the
 * frame delta. Scene parts are looked up by name, and most calls do nothing when a part is absent.
 */
#include "ui/story/SpecialScreens.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "core/SceneName.h"
#include "core/assets/AssetManager.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Tween.h"
#include "platform/widgets/Typewriter.h"
#include "platform/widgets/UIEvents.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI {

using platform::engine::Color;
using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::widgets::TextureWidget;
using platform::widgets::Tween;
using platform::widgets::TweenColor;

namespace {

// Every tween on the object reset to its beginning and played forward; with a
// group, only the tweens of that group.
void ReplayTweens(SceneObject* o, std::optional<std::int32_t> group = std::nullopt) {
    // Callers pass the result of a lookup or a Ref directly, so a null object is an ordinary case
    // here.
    if (!o) return;
    for (Tween* t : o->GetComponents<Tween>()) {
        if (group && t->Group() != *group) continue;
        t->ResetToBeginning();
        t->Play(true);
    }
}

// A failed load is logged and becomes a null texture, so one absent picture doesn't stop the
// screen from being set up. Callers have to expect null.
std::shared_ptr<platform::engine::Texture> LoadTexture(const std::string& name) {
    try {
        return AssetManager::Load<platform::engine::Texture>(name,
                                                             AssetManager::AssetCategory::Texture);
    } catch (const std::exception& e) {
        platform::engine::Log::Error("texture " + name + ": " + e.what());
        return nullptr;
    }
}

void SetTextureOf(SceneObject* o, std::shared_ptr<platform::engine::Texture> t) {
    if (!o) return;
    if (auto* w = o->GetComponent<TextureWidget>()) w->SetTexture(std::move(t));
}

// Anything but an array of exactly four entries gives white. An entry that isn't a number still
// makes get<float> throw.
Color ReadColor(const nlohmann::json& v) {
    if (!v.is_array() || v.size() != 4) return Color::White();
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
}

}  // namespace

// ---- page flip ------------------------------------------------------------------

void BookPaging::OnCreate() {
    // The material of the widget gets the flip position at every draw.
    platform::engine::Ref<BookPaging> self = this;
    // The widget holds this callback, so it captures a Ref and tests it at every draw instead of
    // relying on a raw pointer to the component.
    if (auto* w = Object().GetComponent<TextureWidget>())
        w->SetOnRender([self](platform::render::Material& m) {
            if (BookPaging* p = self.Get()) m.SetFloat("_Flip", p->flipValue);
        });
}

// A call during a running flip starts again from 1, and the action of the interrupted flip is
// replaced without being run.
void BookPaging::Paging(std::function<void()> done) {
    running_ = true;
    elapsed_ = 0;
    flipValue = 1;
    done_ = std::move(done);
}

void BookPaging::OnUpdate() {
    Step(Engine::DeltaTime());
}

// The position is computed before the time is added, so the first step still shows 1. With steps
// of 0.25 s the values are 1, 0.5, 0, -0.5, and the fifth step sets -1 and runs the action.
void BookPaging::Step(float deltaSeconds) {
    if (!running_) return;
    if (elapsed_ < 1.0f) {
        flipValue = 1.0f + (-1.0f - 1.0f) * (elapsed_ / 1.0f);
        elapsed_ += deltaSeconds;
        return;
    }
    flipValue = -1;
    running_ = false;
    // The action runs after running_ is cleared and done_ has been moved out, so it may call
    // Paging itself and the new flip is kept.
    if (auto done = std::move(done_)) done();
}

// ---- page turn ------------------------------------------------------------------

void BookOpenAnime::ReadProperties(const nlohmann::json& p) {
    // A property absent from the layout keeps the member's present value.
    playOnAwake = p.value("playOnAwake", playOnAwake);
    delayTime = p.value("delayTime", delayTime);
}

void BookOpenAnime::OnStart() {
    GetTransform().SetLocalEulerAngles({0, 0, 0});
    if (playOnAwake) KickPageTween();
}

// Restarts the turn from any phase. The rotation is left as it is until the wait is over.
void BookOpenAnime::KickPageTween() {
    phase_ = Phase::Waiting;
    wait_ = delayTime;
    t_ = 0;
}

void BookOpenAnime::OnUpdate() {
    // The phases fall through, so a phase that ends hands over to the next within the same frame.
    // The angle is set before t_ grows: with frames of 0.25 s the turn shows 0, 45, 90 and 135
    // degrees, then goes idle.
    const float dt = Engine::DeltaTime();
    switch (phase_) {
        case Phase::Idle:
            return;
        case Phase::Waiting:
            wait_ -= dt;
            // The margin absorbs the rounding left by repeated subtraction, which could otherwise
            // cost one more frame of waiting.
            if (wait_ > 1e-6f) return;
            phase_ = Phase::FirstHalf;
            [[fallthrough]];
        case Phase::FirstHalf:
            if (t_ < 0.5f) {
                GetTransform().SetLocalEulerAngles({0, 180.0f * t_, 0});
                t_ += dt;
                return;
            }
            // Drops the overshoot of the first half. With frames of 0.2 s, t_ arrives here as 0.6
            // and goes back to 0.5, so the second half starts at exactly 90 degrees.
            t_ = 0.5f;
            phase_ = Phase::SecondHalf;
            [[fallthrough]];
        case Phase::SecondHalf:
            if (t_ < 1.0f) {
                GetTransform().SetLocalEulerAngles({0, 180.0f * t_, 0});
                t_ += dt;
                return;
            }
            phase_ = Phase::Idle;
            return;
    }
}

// ---- book -------------------------------------------------------------------------

void BookScreen::OnCreate() {
    if (auto& ping = ScreenServices::Get().Ping) ping();
}

void BookScreen::OnEnter() {
    // The handler captures this, so the subscription is kept in click_ and has to be disposed
    // before the screen goes.
    click_ = platform::widgets::UIEvents::onClick.Add([this](Obj o) { onClick(o); });
    OnInit();
}

void BookScreen::OnDestroy() {
    // The member is emptied before disposal, so a second pass through here finds nothing to
    // dispose.
    if (auto c = std::exchange(click_, nullptr)) c->Dispose();
    BaseUI::OnDestroy();
}

void BookScreen::OnInit() {
    // The order matters: panel references, textures and script must be in place before the player
    // starts at the end, because the player works through this screen as its view.
    SceneObject& root = Object();
    messagePanelObj = Find(root, "MessagePanel");
    spritePanelObj = Find(root, "SpritePanel");
    backgroundPanelObj = Find(root, "BackgroundPanel");
    book3dPanelObj = Find(root, "Book3DPanel");
    textLabel = Find(root, "MessagePanel/Text");
    bookBackgroundTextureObj = Find(root, "BackgroundPanel/Background");
    beforeBookBackgroundTextureObj = Find(root, "BackgroundPanel/BeforeBackground");
    if (SceneObject* b = bookBackgroundTextureObj.Get()) paging_ = b->GetComponent<BookPaging>();

    // Pictures are numbered from 1 and array slots from 0: book_background_1 goes to slot 0,
    // book_background_7 to slot 6.
    for (std::int32_t n = 1; n <= kBackgrounds; ++n)
        backGroundTextures[static_cast<std::size_t>(n - 1)] =
            LoadTexture(platform::Format("BookPage/BookBack/book_background_{0}", n));
    // Pages given through Begin win, even an empty list. Otherwise the list is created before the
    // load is tried, so pages_ holds a value for the player even when the script can't be read.
    if (!pages_) {
        pages_.emplace();
        try {
            if (auto rows = MasterData::LoadAnimation())
                for (const auto& row : *rows) pages_->push_back(row.Text);
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("book script: ") + e.what());
        }
    }
    if (BookPaging* p = paging_.Get()) p->Open();
    book_.emplace(*pages_, *this, clock_);
    book_->OnInit();
}

void BookScreen::OnUpdate() {
    clock_.Advance(Engine::DeltaTime());
}

void BookScreen::onClick(Obj) {
    // A tap can arrive between the subscription in OnEnter and the creation of the player.
    if (book_) book_->onClick();
}

void BookScreen::ShowPanels(bool pages) {
    // The flat page panels and the 3D book exclude each other: showing one side hides the other.
    for (SceneObject* o : {backgroundPanelObj.Get(), messagePanelObj.Get(), spritePanelObj.Get()})
        if (o) o->SetActive(pages);
    if (SceneObject* o = book3dPanelObj.Get()) o->SetActive(!pages);
}

void BookScreen::SetText(const std::string& text) {
    SceneObject* o = textLabel.Get();
    if (!o) return;
    // The new text goes in before the typewriter and the label's tweens restart, so they run over
    // the new line and not the old one.
    if (auto* l = o->GetComponent<platform::widgets::Label>()) l->SetText(text);
    if (auto* w = o->GetComponent<platform::widgets::Typewriter>()) w->Restart();
    ReplayTweens(o);
}

void BookScreen::ShowPagePicture(std::int32_t page) {
    SceneObject* pictures = spritePanelObj.Get();
    if (!pictures) return;
    const std::string name = platform::Format("Page_{0}", page);
    // Exactly the child with the page's name stays active, such as Page_3 for page 3. A page
    // without a picture of its own hides them all.
    for (SceneObject* c : pictures->Children()) c->SetActive(c->Name() == name);
}

void BookScreen::ShowBackDepth(std::int32_t page) {
    SceneObject* panel = backgroundPanelObj.Get();
    SceneObject* depth = panel ? Find(*panel, "BackDepthObj") : nullptr;
    if (!depth) return;
    // A negative page hides the whole depth object and leaves its children as they were. From 0
    // on, the child with the page's name is chosen.
    depth->SetActive(page >= 0);
    if (page < 0) return;
    const std::string name = platform::Format("Page_{0}", page);
    for (SceneObject* c : depth->Children()) c->SetActive(c->Name() == name);
}

void BookScreen::SetBackground(std::int32_t number) {
    // Numbers outside 1 to 7 are ignored and the present picture stays.
    if (number >= 1 && number <= kBackgrounds)
        SetTextureOf(bookBackgroundTextureObj.Get(),
                     backGroundTextures[static_cast<std::size_t>(number - 1)]);
}

void BookScreen::SetBeforeBackground(std::int32_t number) {
    if (number >= 1 && number <= kBackgrounds)
        SetTextureOf(beforeBookBackgroundTextureObj.Get(),
                     backGroundTextures[static_cast<std::size_t>(number - 1)]);
}

void BookScreen::Flip() {
    if (BookPaging* p = paging_.Get()) p->Paging();
}

void BookScreen::PlayBackgroundTweens(std::int32_t group) {
    ReplayTweens(bookBackgroundTextureObj.Get(), group);
}

void BookScreen::PlayTurnSound() {
    BaseUI::PlaySE("se_book_turn");
}

void BookScreen::Bgm(const std::string& name) {
    BaseUI::PlayBgm(name);
}

void BookScreen::Close(std::function<void()> done) {
    BaseUI::PrevScene(SceneName::BookOpen, true, std::move(done));
}

// ---- liquid surface -----------------------------------------------------------------

void WaveAnimation::ReadProperties(const nlohmann::json& p) {
    if (auto it = p.find("textures"); it != p.end() && it->is_array()) {
        // The default list is dropped only when the layout gives an array. Entries that aren't
        // strings are skipped, which shortens the sequence.
        names_.clear();
        for (const auto& n : *it)
            if (n.is_string()) names_.push_back(n.get<std::string>());
    }
    time = p.value("time", time);
    secondName_ = p.value("mainTex2", secondName_);
}

void WaveAnimation::OnCreate() {
    Bind();
    // Textures set beforehand take precedence over the names. A frame that fails to load is left
    // out, so the animation gets shorter instead of holding an empty frame.
    if (textures.empty())
        for (const auto& n : names_)
            if (auto t = LoadTexture(n)) textures.push_back(std::move(t));
}

// Fills only references that are still empty, so it can be called repeatedly. SetFromColor also
// calls it, as colours may be set before OnStart has run.
void WaveAnimation::Bind() {
    if (!mainTex) mainTex = Object().GetComponent<TextureWidget>();
    if (!mainTex2)
        if (SceneObject* parent = Object().Parent())
            // A wave may run on its own texture alone.
            mainTex2 = FindOptional<TextureWidget>(*parent, secondName_);
}

void WaveAnimation::OnStart() {
    Bind();
    StartAnimation();
}

void WaveAnimation::StartAnimation() {
    running_ = true;
    frame_ = 0;
    since_ = 0;
    ShowFrame();
}

void WaveAnimation::ShowFrame() {
    if (textures.empty()) return;
    const auto& t = textures[frame_ % textures.size()];
    TextureWidget* a = mainTex.Get();
    TextureWidget* b = mainTex2.Get();
    // With two widgets the new frame goes to the hidden one, which is then enabled as the other is
    // disabled. If the second is on at the start, frame 0 appears on the first, frame 1 on the
    // second, frame 2 on the first again.
    if (b && b->Enabled()) {
        if (a) {
            a->SetTexture(t);
            a->SetEnabled(true);
        }
        b->SetEnabled(false);
    } else if (b) {
        b->SetTexture(t);
        b->SetEnabled(true);
        if (a) a->SetEnabled(false);
    } else if (a) {
        a->SetTexture(t);
    }
}

void WaveAnimation::OnUpdate() {
    // The empty test also protects the modulo below from a division by zero.
    if (!running_ || textures.empty()) return;
    since_ += Engine::DeltaTime();
    if (since_ + 1e-6f < time) return;
    // Keeps the remainder so that the average rate holds: at 0.27 s with a time of 0.25, 0.02 s
    // count towards the next frame. One update advances by one frame at most, even after a long
    // delay.
    since_ -= time;
    frame_ = (frame_ + 1) % textures.size();
    ShowFrame();
}

TweenColor* WaveAnimation::OwnTween() const {
    return Object().GetComponent<TweenColor>();
}

TweenColor* WaveAnimation::SecondTween() const {
    TextureWidget* b = mainTex2.Get();
    return b ? b->Object().GetComponent<TweenColor>() : nullptr;
}

TweenColor* WaveAnimation::ContentsTween() const {
    SceneObject* parent = Object().Parent();
    SceneObject* contents = parent ? Find(*parent, "Contents") : nullptr;
    return contents ? contents->GetComponent<TweenColor>() : nullptr;
}

// Sets only the end colours of the two surface tweens. The end colour of the contents comes from
// DrugScreen::SetContentsColor.
void WaveAnimation::SetToColor(const Color& c) {
    for (TweenColor* t : {OwnTween(), SecondTween()})
        if (t) t->SetTo(c);
}

void WaveAnimation::SetFromColor(const Color& c) {
    Bind();
    for (TweenColor* t : {OwnTween(), SecondTween()})
        if (t) {
            t->SetFrom(c);
            t->ResetToBeginning();
        }
    // The second surface's tween stays off until DropFall enables it on landing, so its colour
    // doesn't start changing early.
    if (TweenColor* t = SecondTween()) t->SetEnabled(false);
    if (TweenColor* t = ContentsTween()) {
        t->SetFrom(c);
        t->ResetToBeginning();
    }
}

// ---- medicine ------------------------------------------------------------------------

void DrugScreen::ReadProperties(const nlohmann::json& p) {
    if (auto it = p.find("toColors"); it != p.end() && it->is_array()) {
        toColors.clear();
        // A malformed entry becomes white instead of being skipped, so the colours after it keep
        // their positions in the list.
        for (const auto& c : *it) toColors.push_back(ReadColor(c));
    }
    if (auto it = p.find("rainbowLightcolor"); it != p.end()) rainbowLightcolor = ReadColor(*it);
}

WaveAnimation* DrugScreen::Wave() const {
    return Object().GetComponentInChildren<WaveAnimation>(true);
}

platform::render::ParticleSystem* DrugScreen::Light() const {
    return Find<platform::render::ParticleSystem>(Object(), "LightParticle");
}

void DrugScreen::OnInit() {
    root_.emplace(toColors, rainbowLightcolor, *this, clock_);
    root_->OnInit();
}

void DrugScreen::OnUpdate() {
    clock_.Advance(Engine::DeltaTime());
}

void DrugScreen::FadeMask(float alpha, float seconds, std::function<void()> ended) {
    SceneObject* mask = Find(Object(), "allMaskPanel");
    if (!mask) {
        // Without a mask the wait still lasts the full time, so what follows the fade keeps its
        // timing.
        clock_.After(seconds, std::move(ended));
        return;
    }
    auto* tween = Tween::Begin<platform::widgets::TweenAlpha>(*mask, seconds, alpha);
    if (ended) tween->AddOnFinished(std::move(ended), true);
}

void DrugScreen::SetWaveFromColor(const Color& c) {
    if (WaveAnimation* w = Wave()) w->SetFromColor(c);
}

void DrugScreen::SetWaveToColor(const Color& c) {
    if (WaveAnimation* w = Wave()) w->SetToColor(c);
}

void DrugScreen::SetDropColor(const Color& c) {
    if (SceneObject* o = Find(Object(), "Sizuku"))
        for (auto* w : o->GetComponents<platform::widgets::Widget>()) w->SetColor(c);
}

void DrugScreen::SetContentsColor(const Color& c) {
    // Only the end colour is set here. The change itself is played by DropFall once the drop has
    // landed.
    if (SceneObject* o = Find(Object(), "Bottle/Contents"))
        if (auto* t = o->GetComponent<TweenColor>()) t->SetTo(c);
}

// The light's particles and its glow (a widget on the same object, which the
// screens draw above the particles' world pass) take the colour.
void DrugScreen::SetLightColor(const Color& c) {
    if (auto* p = Light()) {
        p->SetStartColor(c);
        // The glow takes red, green and blue but keeps its own alpha, so its strength isn't
        // changed by the new colour.
        for (auto* w : p->Object().GetComponents<platform::widgets::Widget>())
            w->SetColor({c.r, c.g, c.b, w->Color().a});
    }
}

// Starts the fall and chains the rest onto its end: landed runs, the surface and contents tweens
// play, and the end of the contents tween calls EndOfAnimation.
void DrugScreen::DropFall(std::function<void()> landed) {
    SceneObject* drop = Find(Object(), "Sizuku");
    auto* fall = drop ? drop->GetComponent<platform::widgets::TweenPosition>() : nullptr;
    if (!fall) {
        // With no fall to play, the action waits for the next clock step, so it doesn't run inside
        // the caller's own call.
        clock_.After(0, std::move(landed));
        return;
    }
    if (auto* scale = drop->GetComponent<platform::widgets::TweenScale>()) {
        drop->GetTransform().SetLocalScale(scale->From());
        scale->ResetToBeginning();
        scale->Play(true);
    }
    // The drop is put at its starting point before it is activated, so it doesn't appear where the
    // last fall left it.
    drop->GetTransform().SetLocalPosition(fall->From());
    drop->SetActive(true);
    fall->ResetToBeginning();
    fall->Play(true);
    // The liquid takes the new colour as the drop lands; the light as the
    // change ends.
    platform::engine::Ref<DrugScreen> self = this;
    fall->AddOnFinished(
        [self, landed] {
            // The Ref is read after this action, so a screen that the action brought to an end is
            // noticed before it is used.
            if (landed) landed();
            DrugScreen* s = self.Get();
            if (!s) return;
            if (WaveAnimation* w = s->Wave()) {
                ReplayTweens(&w->Object());
                if (TextureWidget* b = w->mainTex2.Get())
                    if (auto* t = b->Object().GetComponent<TweenColor>()) {
                        // Undoes the disabling done in SetFromColor, so that both surfaces change
                        // colour together.
                        t->SetEnabled(true);
                        t->ResetToBeginning();
                        t->Play(true);
                    }
            }
            if (SceneObject* c = Find(s->Object(), "Bottle/Contents"))
                if (auto* t = c->GetComponent<TweenColor>()) {
                    t->ResetToBeginning();
                    t->Play(true);
                    t->AddOnFinished(
                        [self] {
                            if (DrugScreen* d = self.Get()) d->EndOfAnimation();
                        },
                        true);
                }
        },
        true);
}

void DrugScreen::HideDrop() {
    Show(Object(), "Sizuku", false);
}

void DrugScreen::ShowContentPicture() {
    if (SceneObject* o = Find(Object(), "ContentTexture")) {
        o->SetActive(true);
        ReplayTweens(o);
    }
}

void DrugScreen::PlayLight() {
    if (auto* p = Light()) {
        p->Play();
        ReplayTweens(&p->Object());
    }
}

void DrugScreen::LightUp() {
    PlayLight();
}

// The scene's own animation ends with the colour change: the light shines
// once more and the scene closes a moment later.
void DrugScreen::EndOfAnimation() {
    // The method is public and also called by the contents tween, so the flag lets only the first
    // call schedule the ending.
    if (ended_) return;
    ended_ = true;
    LightUp();
    // Capturing this is enough here: the clock is a member of the screen, so a pending wait is
    // destroyed with it.
    clock_.After(1.0f, [this] {
        if (root_) root_->ResetColorTween();
    });
}

void DrugScreen::PlaySe(const char* name) {
    BaseUI::PlaySE(name);
}

void DrugScreen::Close(std::function<void()> done) {
    BaseUI::PrevScene(SceneName::DrugAnimation, false, std::move(done));
}

void RegisterSpecialScreens() {
    using platform::engine::ComponentRegistry;
    // The registered names are plain strings, so renaming a class doesn't change the name it is
    // registered under.
    ComponentRegistry::Register<BookScreen>("BookScreen");
    ComponentRegistry::Register<BookPaging>("BookPaging");
    ComponentRegistry::Register<BookOpenAnime>("BookOpenAnime");
    ComponentRegistry::Register<DrugScreen>("DrugScreen");
    ComponentRegistry::Register<WaveAnimation>("WaveAnimation");
}

}  // namespace Tarvel::UI
