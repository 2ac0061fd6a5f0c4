/*
 * Shows a story chapter on screen and carries out what a StoryUI asks for: text, fades,
 * characters, choices, particles and dialogs. OnInit builds the stage and particles, fills in a
 * host and chapter if Begin gave none, wires the taps, and creates ui_ last. From then on taps go
 * to ui_, which calls back into the screen, and end actions tell it when a fade or slide is done.
 * OnUpdate drives clock_ and fades_, so both stand still until ui_ exists. Views are looked up by
 * path when needed, and when one is not found its end action still runs.
 */
#include "ui/story/StoryScreen.h"

#include <algorithm>

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "core/assets/AssetManager.h"
#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Log.h"
#include "platform/character/CharacterModel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/skeleton/Atlas.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Spring.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Tween.h"
#include "platform/widgets/Typewriter.h"
#include "ui/effects/TutoriAnimation.h"
#include "ui/framework/CameraPicture.h"
#include "ui/framework/Find.h"
#include "ui/story/GameStoryHost.h"

namespace Tarvel::UI {

using platform::character::CharacterModel;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using platform::widgets::Label;
using platform::widgets::TextureWidget;
using platform::widgets::TweenAlpha;
using platform::widgets::TweenPosition;
using platform::widgets::TweenScale;
using platform::widgets::Typewriter;

namespace {
// The screen's views.
constexpr const char* kStartCard = "ForwardUI/ChapterStart";
constexpr const char* kDocument = "ForwardUI/Document";
constexpr const char* kTextWindow = "ForwardUI/Document/Text";
constexpr const char* kText = "ForwardUI/Document/Text/TextPanel/Text";
constexpr const char* kNextMark = "ForwardUI/Document/Text/TextPanel/Sprite_NextMark";
constexpr const char* kNamePlate = "ForwardUI/Document/Text/SpeakNamePanel";
constexpr const char* kSpeaker = "ForwardUI/Document/Text/SpeakNamePanel/SpeakName";
constexpr const char* kChoice = "ForwardUI/SelectDialog";
constexpr const char* kEndView = "ForwardUI/ChapterEnd";
constexpr const char* kAllMask = "ForwardUI/allMaskPanel";
constexpr const char* kMask = "ForwardUI/Mask";
constexpr const char* kParticles = "StoryParticle";
constexpr const char* kItemPopup = "ForwardUI/Document/ItemPopUp";
constexpr const char* kDarkMask = "bgCamera/DarkMask";
constexpr const char* kBackground = "bgCamera/BackGround";
constexpr const char* kStill = "ForwardUI/Document/Still";
constexpr const char* kAutoLabel = "ForwardUI/Document/AutoLabel";
constexpr const char* kSettingButton = "ForwardUI/Setting";
constexpr const char* kSettingDialog = "ForwardUI/SettingDialog";
constexpr const char* kHistory = "ForwardUI/HistoryDialog";
constexpr const char* kHistoryGrid = "ForwardUI/HistoryDialog/Scroll View/Grid";
// The character pictures under "ForwardUI/Chara" and the models of the stage.
constexpr const char* kPictures[] = {"ForwardUI/Chara/Center", "ForwardUI/Chara/Left",
                                     "ForwardUI/Chara/Right"};
// Paths below the stage object. The index pairs each model with the picture at the same place in
// kPictures and with the HeroSlot value that Hero and FadeHero cast to an index, so the two arrays
// must keep the same order.
constexpr const char* kModels[] = {"Center/Char", "Left/Char", "Right/Char"};
constexpr const char* kStageName = "StoryChara";
constexpr const char* kStageLayer = "StoryChara";
// Each name serves twice: as the layout under "Particle/" and as the object name that Particle()
// later compares with.
constexpr const char* kParticleNames[] = {"OrgMagic", "DustStorm_2", "hitOrange", "slashBlue"};
// Height of the item pop-up's slide path.
constexpr float kPopupUp = 113;

// Builds the data of one character from two assets of the same name, a JSON text and an atlas. A
// missing asset gives null without a log line here; an exception from loading or parsing is logged
// with the asset name and also gives null, so the caller has one failure value to handle.
std::shared_ptr<const platform::character::CharacterModelData> LoadCharacter(
    const std::string& code) {
    const std::string name = "Chara/" + code;
    try {
        auto text =
            AssetManager::Load<platform::engine::TextAsset>(name, ::Data::AssetCategory::Atlas);
        auto atlas =
            AssetManager::Load<platform::skeleton::AtlasAsset>(name, ::Data::AssetCategory::Atlas);
        if (!text || !atlas) return nullptr;
        return platform::character::CharacterModelData::FromJson(text->Text(), atlas);
    } catch (const std::exception& e) {
        platform::engine::Log::Error(name + ": " + e.what());
        return nullptr;
    }
}

// Names the first free layer from 8 on for the character stage.
void DefineStageLayer() {
    using platform::engine::Layers;
    if (Layers::NameToLayer(kStageLayer) >= 0) return;
    for (std::int32_t layer = 8; layer < Layers::kCount; ++layer)
        if (Layers::LayerToName(layer).empty()) {
            Layers::Define(layer, kStageLayer);
            return;
        }
}

}  // namespace

// ---- character slots ------------------------------------------------------------

StoryHeroView::StoryHeroView(CharacterModel* model) : object_(model ? &model->Object() : nullptr) {}

// Looks the model up afresh on every call through the reference to its object, so a destroyed or
// never present model comes out as null and the methods below turn into no-ops.
CharacterModel* StoryHeroView::Model() const {
    SceneObject* o = object_.Get();
    return o ? o->GetComponent<CharacterModel>() : nullptr;
}

std::string StoryHeroView::LoadedCode() const {
    const CharacterModel* m = Model();
    return m ? m->LoadedCode() : code_;
}

void StoryHeroView::Load(const std::string& code) {
    code_ = code;
    if (CharacterModel* m = Model()) m->Load(code);
}

void StoryHeroView::Pose(const ::Data::CharMotion& pose) {
    if (CharacterModel* m = Model()) m->SetMotion({"", pose.Motion.str(), pose.Face.str()});
}

void StoryHeroView::ResetMotion() {
    if (CharacterModel* m = Model()) m->ResetMotion();
}

void StoryHeroView::Release() {
    code_.clear();
    if (CharacterModel* m = Model()) m->Release();
}

void StoryHeroView::SetLipMove(bool on) {
    if (CharacterModel* m = Model()) m->SetLipMove(on);
}

void StoryHeroView::SetLipSync(bool on) {
    if (CharacterModel* m = Model()) m->SetLipSync(on);
}

// Copies the motion state only between two StoryHeroViews that both have a live model. Another
// IStoryHero implementation fails the cast and leaves this one unchanged.
void StoryHeroView::TakeMotionFrom(const IStoryHero& other) {
    const auto* o = dynamic_cast<const StoryHeroView*>(&other);
    const CharacterModel* from = o ? o->Model() : nullptr;
    if (CharacterModel* m = Model(); m && from) m->SetMotionState(from->GetMotionState());
}

// ---- screen ------------------------------------------------------------------------

StoryScreen::~StoryScreen() = default;

// Takes effect only before OnInit, which keeps a chapter or host set here and supplies its own for
// whichever is absent. The host is not owned, so it must outlive the screen's use of it; an empty
// chapter still counts as given.
void StoryScreen::Begin(::Data::Chapter chapter, IStoryHost* host) {
    chapter_ = std::move(chapter);
    host_ = host;
}

// The stage of the three character models, each drawn by its own camera into
// a picture of the screen.
void StoryScreen::SetUpStage() {
    // A stage already in the scene is reused. Only one made here goes into ownStage_, which is
    // what OnDestroy takes down.
    SceneObject* stage = platform::engine::Engine::FindObject(kStageName);
    if (!stage) {
        stage = InstantiateLayout("Story/StoryChara", nullptr);
        if (stage) stage->SetName(kStageName);
        ownStage_ = stage;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        SceneObject* slot = stage ? Find(*stage, kModels[i]) : nullptr;
        // A slot is added even when its model is missing, so heroes_ has three entries and the
        // slot number stays a valid index.
        heroes_.emplace_back(slot ? slot->GetComponent<CharacterModel>() : nullptr);
        auto* widget = Find<TextureWidget>(Object(), kPictures[i]);
        // The camera sits on the parent of the model, for example on "Center" for "Center/Char".
        // Without the camera or the picture the slot has no view, yet its hero still takes
        // commands.
        auto* camera = slot && slot->Parent()
                           ? slot->Parent()->GetComponent<platform::engine::Camera>()
                           : nullptr;
        if (!widget || !camera) continue;
        heroTargets_.push_back(ShowCameraIn(*camera, *widget));
    }
}

void StoryScreen::SetUpParticles() {
    SceneObject* holder = Find(Object(), kParticles);
    if (!holder) return;
    for (const char* name : kParticleNames) {
        SceneObject* o = InstantiateLayout(std::string("Particle/") + name, holder);
        if (!o) continue;
        o->SetName(name);
        // These two are stopped at the start and wait for PlayParticle; the other two are left as
        // their layouts set them up.
        if (std::string_view(name) == "hitOrange" || std::string_view(name) == "slashBlue")
            if (auto* p = o->GetComponent<platform::render::ParticleSystem>()) p->Stop();
    }
}

void StoryScreen::OnInit() {
    SetUpStage();
    SetUpParticles();
    if (!host_) {
        ownHost_ = std::make_unique<GameStoryHost>(*this);
        host_ = ownHost_.get();
    }
    if (!chapter_) {
        auto owner = BaseUI::Own();
        try {
            // Without owner data the chapter id is 0. If loading throws, an empty chapter takes
            // its place, so chapter_ holds a value when it is dereferenced for ui_ below.
            chapter_ = MasterData::LoadChapter(owner ? owner->ReadingChapterId() : 0);
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("story chapter: ") + e.what());
            chapter_ = ::Data::Chapter{};
        }
    }
    // The listeners from here on are added before ui_ exists, so each one tests it and a tap that
    // comes early is dropped.
    if (SceneObject* text = Find(Object(), kText))
        if (auto* writer = text->GetComponent<Typewriter>())
            writer->OnFinished().Add([this] {
                if (ui_) ui_->OnTypewriterFinished();
            });
    OnClick(Object(), kStartCard, [this] {
        if (ui_) ui_->onClick(StoryUI::Tap::StartCard);
    });
    OnClick(Object(), std::string(kDocument) + "/Touch", [this] {
        if (ui_) ui_->onClick(StoryUI::Tap::Document);
    });
    OnClick(Object(), kEndView, [this] {
        if (ui_) ui_->onClick(StoryUI::Tap::EndView);
    });
    OnClick(Object(), std::string(kChoice) + "/Select1", [this] {
        if (ui_) ui_->OnChoice(1);
    });
    OnClick(Object(), std::string(kChoice) + "/Select2", [this] {
        if (ui_) ui_->OnChoice(2);
    });
    if (SceneObject* panel = Find(Object(), kSettingDialog)) {
        panel->GetTransform().SetLocalPosition({0, 0, 0});
        panel->GetTransform().SetLocalScale({1, 1, 1});
    }
    using B = StoryUI::SettingButton;
    const std::string grid = std::string(kSettingDialog) + "/Grid/";
    const std::pair<std::string, B> settings[] = {
        {kSettingButton, B::Open},        {grid + "Close", B::Close},
        {grid + "History", B::History},   {grid + "AutoPlay", B::AutoPlay},
        {grid + "LastSkip", B::LastSkip}, {grid + "Document", B::Document}};
    // The button value is copied into each lambda because the settings array is gone once OnInit
    // returns.
    for (const auto& [path, button] : settings)
        OnClick(Object(), path, [this, b = button] {
            if (ui_) ui_->OnSetting(b);
        });
    // History: empty, its "Close" hides it.
    if (SceneObject* list = Find(Object(), kHistoryGrid))
        EngineEx::RemoveAllChild(list->GetTransform(), true);
    if (SceneObject* history = Find(Object(), kHistory)) EngineEx::InitDialog(history);
    // Comes last: ui_ takes the chapter, the host and this screen, and its OnInit may call any of
    // the view methods, which need the stage and the particles in place.
    ui_.emplace(*chapter_, *this, *host_, clock_);
    ui_->OnInit();
}

void StoryScreen::OnDestroy() {
    // The stage was instantiated without a parent, so it would not go away with the screen. A
    // stage that was found rather than made is left alone, since ownStage_ is empty then.
    if (SceneObject* stage = ownStage_.Get()) platform::engine::Engine::Destroy(stage);
    BaseUI::OnDestroy();
}

void StoryScreen::onClick(Obj) {}

void StoryScreen::OnUpdate() {
    if (!ui_) return;
    const float dt = platform::engine::Engine::DeltaTime();
    clock_.Advance(dt);
    // The list is moved out and the fades still running are put back, so what is finished or has
    // lost its object drops out. A fade whose object is gone ends without its action.
    auto fades = std::move(fades_);
    fades_.clear();
    std::vector<StoryAction> ended;
    for (auto& f : fades) {
        SceneObject* o = f.target.Get();
        if (!o) continue;
        f.elapsed += dt;
        // A duration of zero or less counts as finished at once, which also avoids dividing by
        // zero. For a fade from 1 to 0 over 0.5 s, 0.125 s elapsed gives t = 0.25 and an alpha of
        // 0.75.
        const float t = f.seconds <= 0 ? 1.0f : std::min(1.0f, f.elapsed / f.seconds);
        SetAlpha(*o, f.from + (f.to - f.from) * t);
        if (t >= 1.0f) {
            if (f.ended) ended.push_back(f.ended);
        } else {
            fades_.push_back(std::move(f));
        }
    }
    // The actions run after the loop because they may start new fades: FadeTo changes fades_, and
    // by now that list is complete and no longer being built.
    for (auto& e : ended) e();
}

// The element heading the object, or, without one, the elements heading its
// children's groups (the widgets below them fade with them).
void StoryScreen::SetAlpha(SceneObject& o, float alpha) {
    if (auto* e = o.GetComponent<platform::widgets::Element>()) {
        e->SetAlpha(alpha);
        return;
    }
    for (SceneObject* child : o.Children()) SetAlpha(*child, alpha);
}

// Gives a fade its starting value. An object without an element has no alpha of its own, so a
// widget below it stands for the group; with neither, the object counts as fully visible.
float StoryScreen::AlphaOf(const SceneObject& o) {
    if (auto* e = o.GetComponent<platform::widgets::Element>()) return e->Alpha();
    if (auto* w = o.GetComponentInChildren<platform::widgets::Widget>(true)) return w->Alpha();
    return 1;
}

// Starts from the alpha the object has now, so a fade that interrupts another goes on without a
// jump. The fade it replaces is erased together with its action, which then never runs. When the
// object is missing, the action goes to clock_ with the same delay, so the timing of the story
// holds.
void StoryScreen::FadeTo(const std::string& path, float alpha, float seconds, StoryAction ended) {
    SceneObject* o = Find(Object(), path);
    if (!o) {
        if (ended) clock_.After(seconds, ended);
        return;
    }
    // A newer fade of the same object replaces the one running.
    std::erase_if(fades_, [o](const Fade& f) { return f.target.Get() == o; });
    fades_.push_back(Fade{o, AlphaOf(*o), alpha, seconds, 0, std::move(ended)});
}

// Returns true only when a new texture was set. A missing widget, a load that throws and a load
// that gives null all return false and leave the present texture in place.
bool StoryScreen::SetPicture(const std::string& path, const std::string& asset) {
    auto* w = Find<TextureWidget>(Object(), path);
    if (!w) return false;
    std::shared_ptr<platform::engine::Texture> t;
    try {
        t = AssetManager::Load<platform::engine::Texture>(asset, ::Data::AssetCategory::Texture);
    } catch (const std::exception& e) {
        platform::engine::Log::Error(asset + ": " + e.what());
    }
    if (!t) return false;
    w->SetTexture(std::move(t));
    return true;
}

// ---- text -------------------------------------------------------------------------

void StoryScreen::SetSpeaker(const std::string& text) {
    // Needs the UI:: prefix: inside the class the plain name would find the member SetText, which
    // hides the namespace function.
    UI::SetText(Object(), kSpeaker, text);
}

std::string StoryScreen::Speaker() const {
    return TextOf(Object(), kSpeaker);
}

void StoryScreen::SetText(const std::string& text) {
    SceneObject* o = Find(Object(), kText);
    if (!o) return;
    // The label gets the new text before the typewriter restarts, so the writing begins on that
    // text and not on the old line.
    if (auto* l = o->GetComponent<Label>()) l->SetText(text);
    if (auto* w = o->GetComponent<Typewriter>()) w->Restart();
}

void StoryScreen::FinishTypewriter() {
    if (SceneObject* o = Find(Object(), kText))
        if (auto* w = o->GetComponent<Typewriter>()) w->Finish();
}

bool StoryScreen::IsWriting() const {
    SceneObject* o = Find(Object(), kText);
    auto* w = o ? o->GetComponent<Typewriter>() : nullptr;
    return w && w->IsWriting();
}

void StoryScreen::FadeTextBox(float alpha, float seconds) {
    FadeTo(kTextWindow, alpha, seconds, nullptr);
}

void StoryScreen::FadeNamePlate(float alpha, float seconds) {
    FadeTo(kNamePlate, alpha, seconds, nullptr);
}

void StoryScreen::SetNextMark(bool active) {
    Show(Object(), kNextMark, active);
}

void StoryScreen::SetTextWindow(bool active) {
    Show(Object(), kTextWindow, active);
}

// ---- start card, document view, end view --------------------------------------------

void StoryScreen::SetStartCard(const std::string& title, const std::string& description) {
    UI::SetText(Object(), std::string(kStartCard) + "/Title", title);
    UI::SetText(Object(), std::string(kStartCard) + "/Description", description);
}

// The card fades in while it rises 30 units into place.
void StoryScreen::ShowStartCard(StoryAction appeared) {
    SceneObject* card = Find(Object(), kStartCard);
    if (!card) {
        if (appeared) appeared();
        return;
    }
    card->SetActive(true);
    card->GetTransform().SetLocalPosition({0, -30, 0});
    // Position and alpha are set at once as well as on the tweens, so the card is not seen in
    // place at full strength before the tweens first update.
    SetAlpha(*card, 0);
    startTweening_ = true;
    auto* fade = platform::widgets::Tween::Begin<TweenAlpha>(*card, 0.5f, 1.0f);
    fade->SetFrom(0);
    auto* move = platform::widgets::Tween::Begin<TweenPosition>(*card, 0.5f, Vector3{0, 0, 0});
    move->SetFrom({0, -30, 0});
    fade->AddOnFinished([this] { startTweening_ = false; }, true);
    // Called while the card is still moving: `appeared` means the card is up, and
    // IsStartCardTweening tells when it has come to rest.
    if (appeared) appeared();
}

// Fading in or out: a tap on the card counts only when it stands still.
bool StoryScreen::IsStartCardTweening() const {
    SceneObject* o = Find(Object(), kStartCard);
    auto* fade = o ? o->GetComponent<TweenAlpha>() : nullptr;
    return startTweening_ || (fade && fade->Enabled() && !fade->Finished());
}

bool StoryScreen::IsStartCardActive() const {
    SceneObject* o = Find(Object(), kStartCard);
    return o && o->ActiveSelf();
}

void StoryScreen::HideStartCard() {
    if (SceneObject* o = Find(Object(), kStartCard)) EngineEx::Hide<TweenAlpha>(o);
}

void StoryScreen::ShowDocumentView(StoryAction shown) {
    SceneObject* o = Find(Object(), kDocument);
    if (!o) {
        if (shown) shown();
        return;
    }
    auto done = std::make_shared<StoryAction>(std::move(shown));
    EngineEx::Show<TweenAlpha>(o, o->GetTransform().LocalPosition())
        .Subscribe([](TweenAlpha*) {},
                   [done] {
                       if (*done) (*done)();
                   });
}

void StoryScreen::HideDocumentView() {
    if (SceneObject* o = Find(Object(), kDocument)) EngineEx::Hide<TweenAlpha>(o);
}

bool StoryScreen::IsDocumentViewActive() const {
    SceneObject* o = Find(Object(), kDocument);
    return o && o->ActiveSelf();
}

// The end view at its place and fully shown; the production is the path
// animation of its child named so. Without one (or without keyframes) the
// production ends at once.
void StoryScreen::ShowEndView(const std::string& production, StoryAction ended) {
    SceneObject* end = Find(Object(), kEndView);
    if (!end) {
        if (ended) ended();
        return;
    }
    end->SetActive(true);
    end->GetTransform().SetLocalPosition({0, 0, 0});
    SetAlpha(*end, 1);
    // Only children that carry a path animation are switched, so the other parts of the end view
    // keep their state. The named production is turned on and the rest off.
    for (SceneObject* c : end->Children())
        if (c->GetComponent<TutoriAnimation>()) c->SetActive(c->Name() == production);
    // A production the end view lacks ends at once, as an empty one does.
    auto* path = production.empty() ? nullptr : FindOptional<TutoriAnimation>(*end, production);
    if (!path) {
        if (ended) ended();
        return;
    }
    // Set before Play, since an animation without keyframes can end inside that call.
    path->callback = [ended] {
        if (ended) ended();
    };
    path->Play();
}

// ---- choice ------------------------------------------------------------------------

void StoryScreen::SetChoiceLabels(const std::string& first, const std::string& second) {
    UI::SetText(Object(), std::string(kChoice) + "/Select1/Label", first);
    UI::SetText(Object(), std::string(kChoice) + "/Select2/Label", second);
}

void StoryScreen::ShowChoice() {
    SceneObject* o = Find(Object(), kChoice);
    if (!o) return;
    // Set before the settings check and kept while the dialog is off, so SetChoiceActive(true)
    // knows there is an unanswered choice to bring back.
    choiceUp_ = true;
    EngineEx::Show<TweenScale>(o, o->GetTransform().LocalPosition());
    // Under an open settings panel the choice waits off screen; closing the
    // panel brings it in.
    if (IsSettingsOpen()) o->SetActive(false);
}

void StoryScreen::HideChoice(StoryAction hidden) {
    // Cleared first, before the hiding tween runs, so closing the settings meanwhile cannot bring
    // back a choice already answered.
    choiceUp_ = false;
    SceneObject* o = Find(Object(), kChoice);
    if (!o) {
        if (hidden) hidden();
        return;
    }
    auto done = std::make_shared<StoryAction>(std::move(hidden));
    EngineEx::Hide<TweenScale>(o).Subscribe([](TweenScale*) {},
                                            [done] {
                                                if (*done) (*done)();
                                            });
}

// Only an unanswered choice comes back: a dialog with no choice pending stays
// off.
void StoryScreen::SetChoiceActive(bool active) {
    if (SceneObject* o = Find(Object(), kChoice)) o->SetActive(active && choiceUp_);
}

// ---- staging --------------------------------------------------------------------------

IStoryHero& StoryScreen::Hero(HeroSlot slot) {
    return heroes_.at(static_cast<std::size_t>(slot));
}

void StoryScreen::FadeHero(HeroSlot slot, float alpha, float seconds, StoryAction ended) {
    FadeTo(kPictures[static_cast<int>(slot)], alpha, seconds, std::move(ended));
}

void StoryScreen::FadeMask(float alpha, float seconds, StoryAction ended) {
    FadeTo(kMask, alpha, seconds, std::move(ended));
}

std::string StoryScreen::BackgroundName() const {
    auto* w = Find<TextureWidget>(Object(), kBackground);
    return w && w->Texture() ? w->Texture()->Name() : std::string();
}

// Changes only the widget's colour, so the texture and BackgroundName stay as they were, and
// SetBackground in turn leaves the tint alone.
void StoryScreen::TintBackground(bool black) {
    if (auto* w = Find<TextureWidget>(Object(), kBackground))
        w->SetColor(black ? platform::engine::Color{0, 0, 0, 1} : platform::engine::Color::White());
}

bool StoryScreen::SetBackground(const std::string& name) {
    return SetPicture(kBackground, "BackGround/" + name);
}

void StoryScreen::SetStill(const std::string& name) {
    SceneObject* o = Find(Object(), kStill);
    if (!o) return;
    if (name.empty()) {
        if (auto* w = o->GetComponent<TextureWidget>()) w->SetTexture(nullptr);
        o->SetActive(false);
        return;
    }
    SetPicture(kStill, "Still/" + name);
    o->SetActive(true);
}

// ---- commands ---------------------------------------------------------------------------

void StoryScreen::FadeAllMask(float alpha, float seconds, StoryAction ended) {
    FadeTo(kAllMask, alpha, seconds, std::move(ended));
}

SceneObject* StoryScreen::Particle(const std::string& name) const {
    SceneObject* holder = Find(Object(), kParticles);
    if (!holder || name.empty()) return nullptr;
    for (SceneObject* c : holder->Children())
        if (c->Name() == name) return c;
    return nullptr;
}

bool StoryScreen::HasParticle(const std::string& name) const {
    return Particle(name) != nullptr;
}

// Asks only the system on the named object itself, while PlayParticle and StopParticle also reach
// those in its children.
bool StoryScreen::IsParticlePlaying(const std::string& name) const {
    SceneObject* o = Particle(name);
    auto* p = o ? o->GetComponent<platform::render::ParticleSystem>() : nullptr;
    return p && p->IsPlaying();
}

void StoryScreen::PlayParticle(const std::string& name) {
    if (SceneObject* o = Particle(name))
        for (auto* p : o->GetComponentsInChildren<platform::render::ParticleSystem>(true))
            p->Play();
}

void StoryScreen::StopParticle(const std::string& name) {
    if (SceneObject* o = Particle(name))
        for (auto* p : o->GetComponentsInChildren<platform::render::ParticleSystem>(true))
            p->Stop();
}

bool StoryScreen::IsItemPopupActive() const {
    SceneObject* o = Find(Object(), kItemPopup);
    return o && o->ActiveSelf();
}

// Slides in from the right at the pop-up's height.
void StoryScreen::OpenItemPopup(const std::string& name) {
    SceneObject* o = Find(Object(), kItemPopup);
    if (!o) return;
    o->SetActive(true);
    SetPicture(kItemPopup, "Story/ItemPopUp/" + name);
    auto* slide = o->GetComponent<TweenPosition>();
    if (!slide) slide = o->AddComponent<TweenPosition>();
    slide->SetFrom({1000, kPopupUp, 0});
    slide->SetTo({0, kPopupUp, 0});
    slide->Play(true);
    // Drops the callback CloseItemPopup left on the tween, which would otherwise switch the pop-up
    // off when the slide in ends.
    slide->ClearOnFinished();
}

// Slides out to the left from where it stands, then hides.
void StoryScreen::CloseItemPopup() {
    SceneObject* o = Find(Object(), kItemPopup);
    if (!o) return;
    auto* slide = o->GetComponent<TweenPosition>();
    if (!slide) slide = o->AddComponent<TweenPosition>();
    // Played backwards, so `from` is the destination: a pop-up standing at x 0 goes from 0 to
    // -1000. Taking the present position as `to` avoids a jump when it is closed halfway in.
    slide->SetFrom({-1000, kPopupUp, 0});
    slide->SetTo(o->GetTransform().LocalPosition());
    platform::engine::Ref<SceneObject> self = o;
    // Holds a reference and not a bare pointer because the object may be destroyed before the
    // slide ends. The pop-up is active while it slides, so the toggle turns it off.
    slide->AddOnFinished([self] {
        if (SceneObject* p = self.Get()) p->SetActive(!p->ActiveSelf());
    });
    slide->Play(false);
}

bool StoryScreen::IsDarkMaskActive() const {
    SceneObject* o = Find(Object(), kDarkMask);
    return o && o->ActiveSelf();
}

void StoryScreen::PlayDarkMask(bool forward, StoryAction ended) {
    SceneObject* o = Find(Object(), kDarkMask);
    auto* tween = o ? o->GetComponent<TweenAlpha>() : nullptr;
    // Without a tween the mask switches at once and the action runs immediately, so the caller
    // does not wait for an animation that will not come.
    if (!tween) {
        if (o) o->SetActive(forward);
        if (ended) ended();
        return;
    }
    // The mask is turned on before fading in, but turned off only when the fade out has ended;
    // earlier it would vanish instead of fading.
    if (forward) o->SetActive(true);
    platform::engine::Ref<SceneObject> self = o;
    tween->SetOnFinished([self, forward, ended] {
        if (!forward)
            if (SceneObject* p = self.Get()) p->SetActive(false);
        if (ended) ended();
    });
    tween->Play(forward);
}

// ---- settings and history -----------------------------------------------------------------

bool StoryScreen::IsSettingsOpen() const {
    SceneObject* o = Find(Object(), kSettingDialog);
    return o && o->ActiveSelf();
}

// The settings button moves away (and goes when there) while the panel comes
// in along its path.
void StoryScreen::OpenSettings() {
    if (SceneObject* button = Find(Object(), kSettingButton)) {
        button->SetActive(true);
        if (auto* t = button->GetComponent<TweenPosition>()) {
            platform::engine::Ref<SceneObject> self = button;
            t->SetOnFinished([self] {
                if (SceneObject* b = self.Get()) b->SetActive(false);
            });
            t->Play(true);
        }
    }
    if (SceneObject* panel = Find(Object(), kSettingDialog)) {
        panel->SetActive(true);
        if (auto* path = panel->GetComponent<TutoriAnimation>()) path->Play();
    }
}

void StoryScreen::CloseSettings(StoryAction closed) {
    SceneObject* button = Find(Object(), kSettingButton);
    auto* t = button ? button->GetComponent<TweenPosition>() : nullptr;
    platform::engine::Ref<SceneObject> panel = Find(Object(), kSettingDialog);
    // Shared by both ways out: run at once when the button has no tween, else when its return has
    // ended. Until then the panel stays active and IsSettingsOpen is true.
    auto close = [panel, closed] {
        if (SceneObject* p = panel.Get()) p->SetActive(false);
        if (closed) closed();
    };
    if (SceneObject* p = panel.Get())
        if (SceneObject* grid = Find(*p, "Grid"))
            if (auto* path = grid->GetComponent<TutoriAnimation>()) path->Play();
    if (!t) {
        if (button) button->SetActive(true);
        close();
        return;
    }
    // OpenSettings left the button switched off at the end of its slide, so it must be active
    // again before it can be seen moving back.
    button->SetActive(true);
    t->SetOnFinished(close);
    t->Play(false);
}

void StoryScreen::SetSettingsActive(bool active) {
    Show(Object(), kSettingDialog, active);
}

void StoryScreen::SetAutoLabel(bool active) {
    Show(Object(), kAutoLabel, active);
}

void StoryScreen::SetLastSkipButton(bool active) {
    Show(Object(), std::string(kSettingDialog) + "/Grid/LastSkip", active);
}

void StoryScreen::AddHistory(const std::string& name, const std::string& text, bool voiced,
                             const std::string& voiceClip) {
    SceneObject* list = Find(Object(), kHistoryGrid);
    if (!list) return;
    SceneObject* cell = InstantiateLayout("Components/storyhistory", list);
    if (!cell) return;
    UI::SetText(*cell, "Text", text);
    UI::SetText(*cell, "Name", name);
    if (SceneObject* sound = Find(*cell, "SoundButton")) {
        sound->SetActive(voiced);
        auto* play = sound->GetComponent<StoryPlaySound>();
        if (play) play->clip = voiceClip;
        // The click handler keeps a reference to the component and reads clip and volume at the
        // time of the click; if the cell has been destroyed by then, it plays nothing.
        platform::engine::Ref<StoryPlaySound> player = play;
        WidgetEx::AddClickListener(sound, [this, player] {
            // The voice source at the button's own volume; no clip, no sound.
            const StoryPlaySound* p = player.Get();
            if (host_ && p && !p->clip.empty()) host_->PlayVoice(p->clip, p->volume);
        });
    }
    if (auto* grid = list->GetComponent<platform::widgets::Grid>()) grid->SetRepositionNow(true);
}

// Scrolls to the last cell (cell height x cells - 460) and shows the panel.
void StoryScreen::ShowHistoryAtEnd() {
    SceneObject* list = Find(Object(), kHistoryGrid);
    if (list) {
        auto* grid = list->GetComponent<platform::widgets::Grid>();
        // For example, ten cells of height 120 give 120 x 10 - 460 = 740 as the target for the
        // list's parent, which is the object that scrolls.
        const float cell = grid ? grid->CellHeight() : 0;
        const float n = static_cast<float>(list->Children().size());
        if (SceneObject* scroll = list->Parent())
            platform::widgets::SpringPosition::Begin(*scroll, {0, cell * n - 460, 0});
    }
    if (SceneObject* history = Find(Object(), kHistory)) EngineEx::Show<TweenScale>(history);
}

void StoryPlaySound::ReadProperties(const nlohmann::json& p) {
    // A missing or non-numeric volume leaves the member's own default in place.
    if (p.contains("volume") && p["volume"].is_number()) volume = p["volume"].get<float>();
}

void RegisterStoryScreen() {
    // The names must match those the layouts use; without StoryPlaySound, AddHistory would find no
    // component on the sound button and the click would play nothing.
    platform::engine::ComponentRegistry::Register<StoryScreen>("StoryScreen");
    platform::engine::ComponentRegistry::Register<StoryPlaySound>("StoryPlaySound");
    DefineStageLayer();
    CharacterModel::SetLoader(&LoadCharacter);
}

}  // namespace Tarvel::UI
