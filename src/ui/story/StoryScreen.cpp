#include "ui/story/StoryScreen.h"

#include <algorithm>

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "foundation/WidgetEx.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Typewriter.h"
#include "ui/framework/Children.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/story/GameStoryHost.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;
using platform::widgets::Label;
using platform::widgets::Sprite;
using platform::widgets::Typewriter;

namespace {
constexpr const char* kSlots[] = {"Hero/Center", "Hero/Left", "Hero/Right"};
}

// ---- character slots ------------------------------------------------------------

void StoryHeroView::Load(const std::string& code) {
    code_ = code;
    if (SceneObject* s = slot_.Get()) SetSpriteName(*s, "", code, false);
}

void StoryHeroView::Pose(const ::Data::CharMotion& pose) {
    motion_ = pose.Motion;
    face_ = pose.Face;
}

void StoryHeroView::Release() {
    code_.clear();
    motion_.clear();
    face_.clear();
    if (SceneObject* s = slot_.Get()) SetSpriteName(*s, "", "", false);
}

void StoryHeroView::TakeMotionFrom(const IStoryHero& other) {
    if (const auto* o = dynamic_cast<const StoryHeroView*>(&other)) {
        motion_ = o->motion_;
        face_ = o->face_;
    }
}

// ---- screen ------------------------------------------------------------------------

StoryScreen::~StoryScreen() = default;

void StoryScreen::Begin(::Data::Chapter chapter, IStoryHost* host) {
    chapter_ = std::move(chapter);
    host_ = host;
}

SceneObject* StoryScreen::At(const std::string& path) const {
    return Object().Find(path);
}

void StoryScreen::Bind(const std::string& path, std::function<void()> action) {
    if (SceneObject* o = At(path)) WidgetEx::AddClickListener(o, std::move(action));
}

void StoryScreen::OnInit() {
    if (!At("View")) {
        if (SceneObject* v = InstantiateLayout("Story/StoryScreen", &Object())) v->SetName("View");
    }
    for (const char* slot : kSlots) heroes_.emplace_back(At(std::string("View/") + slot));
    if (!host_) {
        ownHost_ = std::make_unique<GameStoryHost>(*this);
        host_ = ownHost_.get();
    }
    if (!chapter_) {
        auto owner = OwnPlayerRecord();
        try {
            chapter_ = MasterData::LoadChapter(owner ? owner->ReadingChapterId() : 0);
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("story chapter: ") + e.what());
            chapter_ = ::Data::Chapter{};
        }
    }
    if (auto* writer = At("View/Document/Text")
                           ? At("View/Document/Text")->GetComponent<Typewriter>()
                           : nullptr)
        writer->OnFinished().Add([this] {
            if (ui_) ui_->OnTypewriterFinished();
        });
    Bind("View/StartCard", [this] {
        if (ui_) ui_->onClick(StoryUI::Tap::StartCard);
    });
    Bind("View/Document/Touch", [this] {
        if (ui_) ui_->onClick(StoryUI::Tap::Document);
    });
    Bind("View/EndView", [this] {
        if (ui_) ui_->onClick(StoryUI::Tap::EndView);
    });
    Bind("View/Choice/Select1", [this] {
        if (ui_) ui_->OnChoice(1);
    });
    Bind("View/Choice/Select2", [this] {
        if (ui_) ui_->OnChoice(2);
    });
    using B = StoryUI::SettingButton;
    const std::pair<const char*, B> settings[] = {{"View/Setting/Open", B::Open},
                                                  {"View/Setting/Panel/Close", B::Close},
                                                  {"View/Setting/Panel/History", B::History},
                                                  {"View/Setting/Panel/Auto", B::AutoPlay},
                                                  {"View/Setting/Panel/Skip", B::LastSkip},
                                                  {"View/Setting/Panel/Hide", B::Document}};
    for (const auto& [path, button] : settings)
        Bind(path, [this, b = button] {
            if (ui_) ui_->OnSetting(b);
        });
    ui_.emplace(*chapter_, *this, *host_, clock_);
    ui_->OnInit();
}

void StoryScreen::onClick(Obj) {}

void StoryScreen::OnUpdate() {
    if (!ui_) return;
    if (!curtainOpened_) {
        // The screen opens without a curtain of its own: the start card comes
        // at the first frame.
        curtainOpened_ = true;
        ui_->OnCurtainOpened();
    }
    const float dt = platform::engine::Engine::DeltaTime();
    clock_.Advance(dt);
    auto fades = std::move(fades_);
    fades_.clear();
    std::vector<StoryAction> ended;
    for (auto& f : fades) {
        SceneObject* o = f.target.Get();
        if (!o) continue;
        f.elapsed += dt;
        const float t = f.seconds <= 0 ? 1.0f : std::min(1.0f, f.elapsed / f.seconds);
        SetAlpha(*o, f.from + (f.to - f.from) * t);
        if (t >= 1.0f) {
            if (f.ended) ended.push_back(f.ended);
        } else {
            fades_.push_back(std::move(f));
        }
    }
    for (auto& e : ended) e();
}

void StoryScreen::SetAlpha(SceneObject& o, float alpha) {
    for (auto* w : o.GetComponentsInChildren<platform::widgets::Widget>(true)) w->SetAlpha(alpha);
}

float StoryScreen::AlphaOf(const SceneObject& o) {
    if (auto* w = o.GetComponentInChildren<platform::widgets::Widget>(true)) return w->Alpha();
    return 1;
}

void StoryScreen::FadeTo(const std::string& path, float alpha, float seconds, StoryAction ended) {
    SceneObject* o = At("View/" + path);
    if (!o) {
        if (ended) clock_.After(seconds, ended);
        return;
    }
    // A newer fade of the same object replaces the one running.
    std::erase_if(fades_, [o](const Fade& f) { return f.target.Get() == o; });
    fades_.push_back(Fade{o, AlphaOf(*o), alpha, seconds, 0, std::move(ended)});
}

// ---- text -------------------------------------------------------------------------

void StoryScreen::SetSpeaker(const std::string& text) {
    SetLabel(Object(), "View/Document/Name/Label", text);
}

std::string StoryScreen::Speaker() const {
    return LabelText(Object(), "View/Document/Name/Label");
}

void StoryScreen::SetText(const std::string& text) {
    SceneObject* o = At("View/Document/Text");
    if (!o) return;
    if (auto* l = o->GetComponent<Label>()) l->SetText(text);
    if (auto* w = o->GetComponent<Typewriter>()) w->Restart();
}

void StoryScreen::FinishTypewriter() {
    if (SceneObject* o = At("View/Document/Text"))
        if (auto* w = o->GetComponent<Typewriter>()) w->Finish();
}

bool StoryScreen::IsWriting() const {
    SceneObject* o = At("View/Document/Text");
    auto* w = o ? o->GetComponent<Typewriter>() : nullptr;
    return w && w->IsWriting();
}

void StoryScreen::FadeTextBox(float alpha, float seconds) {
    FadeTo("Document/TextBox", alpha, seconds, nullptr);
}

void StoryScreen::FadeNamePlate(float alpha, float seconds) {
    FadeTo("Document/Name", alpha, seconds, nullptr);
}

void StoryScreen::SetNextMark(bool active) {
    ShowChild(Object(), "View/Document/Next", active);
}

void StoryScreen::SetTextWindow(bool active) {
    for (const char* p : {"View/Document/TextBox", "View/Document/Name", "View/Document/Text"})
        ShowChild(Object(), p, active);
}

// ---- start card, document view, end view --------------------------------------------

void StoryScreen::SetStartCard(const std::string& title, const std::string& description) {
    SetLabel(Object(), "View/StartCard/Title", title);
    SetLabel(Object(), "View/StartCard/Description", description);
}

void StoryScreen::ShowStartCard(StoryAction appeared) {
    ShowChild(Object(), "View/StartCard", true);
    if (SceneObject* o = At("View/StartCard")) SetAlpha(*o, 0);
    startTweening_ = true;
    FadeTo("StartCard", 1, 0.5f, [this, appeared] {
        startTweening_ = false;
        if (appeared) appeared();
    });
}

bool StoryScreen::IsStartCardActive() const {
    SceneObject* o = At("View/StartCard");
    return o && o->ActiveSelf();
}

void StoryScreen::HideStartCard() {
    ShowChild(Object(), "View/StartCard", false);
}

void StoryScreen::ShowDocumentView(StoryAction shown) {
    ShowChild(Object(), "View/Document", true);
    clock_.After(0.2f, std::move(shown));
}

void StoryScreen::HideDocumentView() {
    ShowChild(Object(), "View/Document", false);
}

bool StoryScreen::IsDocumentViewActive() const {
    SceneObject* o = At("View/Document");
    return o && o->ActiveSelf();
}

void StoryScreen::ShowEndView(const std::string& production, StoryAction ended) {
    ShowChild(Object(), "View/EndView", true);
    ShowChild(Object(), "View/Document", false);
    SetLabel(Object(), "View/EndView/Production", production);
    clock_.After(production.empty() ? 0.0f : 1.0f, std::move(ended));
}

// ---- choice ------------------------------------------------------------------------

void StoryScreen::SetChoiceLabels(const std::string& first, const std::string& second) {
    SetLabel(Object(), "View/Choice/Select1/Label", first);
    SetLabel(Object(), "View/Choice/Select2/Label", second);
}

void StoryScreen::ShowChoice() {
    ShowChild(Object(), "View/Choice", true);
    // A choice shown takes taps unless the settings panel is over it.
    SetChoiceActive(!IsSettingsOpen());
}

void StoryScreen::HideChoice(StoryAction hidden) {
    ShowChild(Object(), "View/Choice", false);
    clock_.After(0.2f, std::move(hidden));
}

void StoryScreen::SetChoiceActive(bool active) {
    SetButtonEnabled(Object(), "View/Choice/Select1", active);
    SetButtonEnabled(Object(), "View/Choice/Select2", active);
}

// ---- staging --------------------------------------------------------------------------

IStoryHero& StoryScreen::Hero(HeroSlot slot) {
    return heroes_.at(static_cast<std::size_t>(slot));
}

void StoryScreen::FadeHero(HeroSlot slot, float alpha, float seconds, StoryAction ended) {
    FadeTo(kSlots[static_cast<int>(slot)], alpha, seconds, std::move(ended));
}

void StoryScreen::FadeMask(float alpha, float seconds, StoryAction ended) {
    FadeTo("Mask", alpha, seconds, std::move(ended));
}

std::string StoryScreen::BackgroundName() const {
    SceneObject* o = At("View/Background");
    auto* s = o ? o->GetComponent<Sprite>() : nullptr;
    return s ? s->SpriteName() : std::string();
}

void StoryScreen::TintBackground(bool black) {
    TintSprite(Object(), "View/Background",
               black ? platform::engine::Color{0, 0, 0, 1} : platform::engine::Color::White());
}

bool StoryScreen::SetBackground(const std::string& name) {
    SceneObject* o = At("View/Background");
    auto* s = o ? o->GetComponent<Sprite>() : nullptr;
    if (!s || !s->HasSprite(name)) return false;
    s->SetSpriteName(name);
    return true;
}

void StoryScreen::SetStill(const std::string& name) {
    ShowChild(Object(), "View/Still", !name.empty());
    if (!name.empty()) SetSpriteName(Object(), "View/Still", name, false);
}

// ---- commands ---------------------------------------------------------------------------

void StoryScreen::FadeAllMask(float alpha, float seconds, StoryAction ended) {
    FadeTo("AllMask", alpha, seconds, std::move(ended));
}

bool StoryScreen::HasParticle(const std::string& name) const {
    return !name.empty() && At("View/Particles/" + name) != nullptr;
}

bool StoryScreen::IsParticlePlaying(const std::string& name) const {
    SceneObject* o = name.empty() ? nullptr : At("View/Particles/" + name);
    auto* p = o ? o->GetComponent<platform::render::ParticleSystem>() : nullptr;
    return p && p->IsPlaying();
}

void StoryScreen::PlayParticle(const std::string& name) {
    SceneObject* o = name.empty() ? nullptr : At("View/Particles/" + name);
    if (auto* p = o ? o->GetComponent<platform::render::ParticleSystem>() : nullptr) p->Play();
}

void StoryScreen::StopParticle(const std::string& name) {
    SceneObject* o = name.empty() ? nullptr : At("View/Particles/" + name);
    if (auto* p = o ? o->GetComponent<platform::render::ParticleSystem>() : nullptr) p->Stop();
}

bool StoryScreen::IsItemPopupActive() const {
    SceneObject* o = At("View/ItemPopup");
    return o && o->ActiveSelf();
}

void StoryScreen::OpenItemPopup(const std::string& name) {
    ShowChild(Object(), "View/ItemPopup", true);
    SetSpriteName(Object(), "View/ItemPopup/Sprite", name, false);
}

void StoryScreen::CloseItemPopup() {
    ShowChild(Object(), "View/ItemPopup", false);
}

bool StoryScreen::IsDarkMaskActive() const {
    SceneObject* o = At("View/DarkMask");
    return o && o->ActiveSelf();
}

void StoryScreen::PlayDarkMask(bool forward, StoryAction ended) {
    ShowChild(Object(), "View/DarkMask", true);
    FadeTo("DarkMask", forward ? 0.7f : 0.0f, 0.3f, [this, forward, ended] {
        if (!forward) ShowChild(Object(), "View/DarkMask", false);
        if (ended) ended();
    });
}

// ---- settings and history -----------------------------------------------------------------

bool StoryScreen::IsSettingsOpen() const {
    SceneObject* o = At("View/Setting/Panel");
    return o && o->ActiveSelf();
}

void StoryScreen::OpenSettings() {
    ShowChild(Object(), "View/Setting/Panel", true);
}

void StoryScreen::CloseSettings(StoryAction closed) {
    ShowChild(Object(), "View/Setting/Panel", false);
    if (closed) closed();
}

void StoryScreen::SetAutoLabel(bool active) {
    SetLabel(Object(), "View/Setting/Panel/Auto/Label", active ? "オート ON" : "オート OFF");
}

void StoryScreen::SetLastSkipButton(bool active) {
    SetButtonEnabled(Object(), "View/Setting/Panel/Skip", active);
}

void StoryScreen::AddHistory(const std::string& name, const std::string& text,
                             const std::string& voiceClip) {
    SceneObject* list = At("View/History/Grid");
    if (!list) return;
    SceneObject* row = platform::engine::Engine::CreateObject("row", list);
    row->AddComponent<Label>()->SetText(name + "\n" + text);
    if (!voiceClip.empty()) row->SetName("voice:" + voiceClip);
}

void RegisterStoryScreen() {
    platform::engine::ComponentRegistry::Register<StoryScreen>("StoryScreen");
}

}  // namespace Tarvel::UI
