#include "ui/story/SpecialScreens.h"

#include <nlohmann/json.hpp>

#include "core/MasterData.h"
#include "core/SceneName.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Typewriter.h"
#include "ui/framework/Children.h"
#include "ui/framework/MessageDialogs.h"

namespace Tarvel::UI {

using platform::engine::Color;
using platform::engine::Engine;
using platform::engine::SceneObject;

void CloseSpecialScene(BaseUI& screen, const std::string& sceneName, std::function<void()> done) {
    if (platform::engine::Scenes::GetLoadedScene(sceneName)) {
        platform::engine::Scenes::UnloadAsync(sceneName)->WhenDone([done] {
            platform::RunGuarded("special scene closed", [&] {
                if (done) done();
            });
        });
        return;
    }
    Engine::Destroy(&screen.Object());
    if (done) done();
}

namespace {
// The layout under the screen, unless the scene already holds it.
void BuildView(BaseUI& screen, const char* layout) {
    if (screen.Object().Find("View")) return;
    if (SceneObject* v = BaseUI::InstantiateLayout(layout, &screen.Object())) v->SetName("View");
}
}  // namespace

// ---- book -------------------------------------------------------------------------

void BookScreen::OnInit() {
    BuildView(*this, "Story/BookScreen");
    if (!pages_) {
        pages_.emplace();
        try {
            if (auto rows = MasterData::LoadAnimation())
                for (const auto& row : *rows) pages_->push_back(row.Text);
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("book script: ") + e.what());
        }
    }
    paging_.Open();
    book_.emplace(*pages_, *this, clock_);
    book_->OnInit();
}

void BookScreen::OnUpdate() {
    const float dt = Engine::DeltaTime();
    clock_.Advance(dt);
    paging_.Step(dt);
}

void BookScreen::onClick(Obj) {
    if (book_) book_->onClick();
}

void BookScreen::ShowPanels(bool pages) {
    ShowChild(Object(), "View/Pages", pages);
    ShowChild(Object(), "View/Book3D", !pages);
}

void BookScreen::SetText(const std::string& text) {
    SetLabel(Object(), "View/Pages/Text", text);
    if (SceneObject* o = Object().Find("View/Pages/Text"))
        if (auto* w = o->GetComponent<platform::widgets::Typewriter>()) w->Restart();
}

void BookScreen::ShowPagePicture(std::int32_t page) {
    SceneObject* pictures = Object().Find("View/Pages/Pictures");
    if (!pictures) return;
    const std::string name = platform::Format("Page_{0}", page);
    for (SceneObject* c : pictures->Children()) c->SetActive(c->Name() == name);
}

void BookScreen::ShowBackDepth(std::int32_t page) {
    ShowChild(Object(), "View/Pages/BackDepthObj", page >= 0);
}

void BookScreen::SetBackground(std::int32_t number) {
    SetSpriteName(Object(), "View/Pages/Background",
                  platform::Format("book_background_{0}", number), false);
}

void BookScreen::SetBeforeBackground(std::int32_t number) {
    SetSpriteName(Object(), "View/Pages/BeforeBackground",
                  platform::Format("book_background_{0}", number), false);
}

void BookScreen::PlayBackgroundTweens(std::int32_t group) {
    platform::engine::Log::Info(platform::Format("book background tweens {0}", group));
}

void BookScreen::PlayTurnSound() {
    if (auto& se = ScreenServices::Get().PlaySE) se("se_book_turn");
}

void BookScreen::Bgm(const std::string& name) {
    if (auto& bgm = ScreenServices::Get().PlayBgm) bgm(name);
}

void BookScreen::Close(std::function<void()> done) {
    CloseSpecialScene(*this, ToString(SceneName::BookOpen), std::move(done));
}

// ---- medicine ------------------------------------------------------------------------

namespace {
Color ReadColor(const nlohmann::json& v) {
    if (!v.is_array() || v.size() != 4) return Color::White();
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
}
}  // namespace

void DrugScreen::ReadProperties(const nlohmann::json& p) {
    if (auto it = p.find("toColors"); it != p.end() && it->is_array()) {
        toColors.clear();
        for (const auto& c : *it) toColors.push_back(ReadColor(c));
    }
    if (auto it = p.find("rainbowLightcolor"); it != p.end()) rainbowLightcolor = ReadColor(*it);
}

void DrugScreen::OnInit() {
    BuildView(*this, "Story/DrugScreen");
    root_.emplace(toColors, rainbowLightcolor, *this, clock_);
    root_->OnInit();
}

void DrugScreen::OnUpdate() {
    clock_.Advance(Engine::DeltaTime());
}

void DrugScreen::FadeMask(float alpha, float seconds, std::function<void()> ended) {
    SceneObject* mask = Object().Find("View/Mask");
    auto* widget = mask ? mask->GetComponent<platform::widgets::Widget>() : nullptr;
    const float from = widget ? widget->Alpha() : 0.0f;
    platform::engine::Ref<SceneObject> ref = mask;
    auto elapsed = std::make_shared<float>(0.0f);
    // The condition steps the fade once per frame and holds when it is over.
    clock_.When(
        [ref, from, alpha, seconds, elapsed] {
            *elapsed += Engine::DeltaTime();
            const float t = seconds <= 0 ? 1.0f : std::min(1.0f, *elapsed / seconds);
            if (SceneObject* m = ref.Get())
                if (auto* w = m->GetComponent<platform::widgets::Widget>())
                    w->SetAlpha(from + (alpha - from) * t);
            return t >= 1.0f;
        },
        [ended] {
            if (ended) ended();
        });
}

void DrugScreen::SetWaveFromColor(const Color& c) {
    TintSprite(Object(), "View/Bottle/WaveFrom", c);
}
void DrugScreen::SetWaveToColor(const Color& c) {
    TintSprite(Object(), "View/Bottle/WaveTo", c);
}
void DrugScreen::SetDropColor(const Color& c) {
    TintSprite(Object(), "View/Drop", c);
}
void DrugScreen::SetContentsColor(const Color& c) {
    TintSprite(Object(), "View/Bottle/Contents", c);
}
void DrugScreen::SetLightColor(const Color& c) {
    TintSprite(Object(), "View/Light", c);
}

void DrugScreen::DropFall(std::function<void()> landed) {
    SceneObject* drop = Object().Find("View/Drop");
    if (!drop) {
        clock_.After(0, std::move(landed));
        return;
    }
    drop->SetActive(true);
    drop->GetTransform().SetLocalPosition({0, 300, 0});
    platform::engine::Ref<SceneObject> ref = drop;
    // A 0.6 s fall to the liquid's surface.
    for (int i = 1; i <= 6; ++i)
        clock_.After(0.1f * static_cast<float>(i), [ref, i] {
            if (SceneObject* d = ref.Get())
                d->GetTransform().SetLocalPosition({0, 300.0f - 50.0f * static_cast<float>(i), 0});
        });
    clock_.After(0.65f, std::move(landed));
}

void DrugScreen::HideDrop() {
    ShowChild(Object(), "View/Drop", false);
}

void DrugScreen::ShowContentPicture() {
    ShowChild(Object(), "View/Picture", true);
}

void DrugScreen::PlayLight() {
    ShowChild(Object(), "View/Light", true);
    // The light's animation ends the scene 1.5 s later.
    clock_.After(1.5f, [this] {
        if (root_) root_->ResetColorTween();
    });
}

void DrugScreen::PlaySe(const char* name) {
    if (auto& se = ScreenServices::Get().PlaySE) se(name);
}

void DrugScreen::Close(std::function<void()> done) {
    CloseSpecialScene(*this, ToString(SceneName::DrugAnimation), std::move(done));
}

void RegisterSpecialScreens() {
    platform::engine::ComponentRegistry::Register<BookScreen>("BookScreen");
    platform::engine::ComponentRegistry::Register<DrugScreen>("DrugScreen");
}

}  // namespace Tarvel::UI
