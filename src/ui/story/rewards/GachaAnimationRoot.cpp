/*
 * Plays the reveal after a draw, from the pulsing tap prompt to the result dialog. The root waits
 * for an accepted tap, lets the 3D book open, and continues from that book's callback: the flat
 * book moves to the centre, flicks its pages, shows a chain of pictures, and a white flash covers
 * the change to the final one. Each step starts the next from a completion callback, and those
 * callbacks check isSkip, so that a skip stops the chain and takes a short path of its own. Both
 * paths end in Pop, which opens the dialog once.
 */
#include "ui/story/rewards/GachaAnimationRoot.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/Clone.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Tween.h"
#include "platform/widgets/Widget.h"
#include "ui/effects/Easing.h"
#include "ui/framework/Find.h"
#include "ui/framework/NewMarks.h"
#include "ui/story/rewards/GachaResultDialogs.h"
#include "ui/story/rewards/GachaUI.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI {

using platform::engine::Ref;
using platform::engine::Routine;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using platform::widgets::TextureWidget;

namespace {

// Accepts null and may return null; the alpha and depth helpers rely on this to ignore objects the
// layout lacks.
platform::widgets::Widget* WidgetOf(SceneObject* o) {
    return o ? o->GetComponent<platform::widgets::Widget>() : nullptr;
}

void SetAlpha(SceneObject* o, float a) {
    if (auto* w = WidgetOf(o)) w->SetAlpha(a);
}

void SetDepth(SceneObject* o, std::int32_t d) {
    if (auto* w = WidgetOf(o)) w->SetDepth(d);
}

// Turns a failed load into null, so a missing picture does not break off the animation.
std::shared_ptr<platform::engine::Texture> Picture(const std::string& path) {
    try {
        return platform::engine::Resources::Load<platform::engine::Texture>(path);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void ShowPicture(SceneObject* o, std::shared_ptr<platform::engine::Texture> t) {
    if (!o) return;
    if (auto* w = o->GetComponent<TextureWidget>()) w->SetTexture(std::move(t));
}

// A material of the built-in resources: a JSON object with its "shader" and
// optionally "floats" and "textures" (resource names); none for anything else.
std::optional<platform::render::Material> LoadMaterial(const std::string& path) {
    std::shared_ptr<platform::engine::TextAsset> asset;
    try {
        asset = platform::engine::Resources::Load<platform::engine::TextAsset>(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!asset) return std::nullopt;
    // The last argument turns parse exceptions off. Bad text then yields a discarded value, which
    // fails the is_object test below.
    const auto j = nlohmann::json::parse(asset->Text(), nullptr, false);
    if (!j.is_object() || !j.contains("shader") || !j["shader"].is_string()) return std::nullopt;
    platform::render::Material m(j["shader"].get<std::string>());
    m.SetName(path);
    // Entries of the wrong type are passed over one by one; the rest of the material still
    // applies.
    if (j.contains("floats") && j["floats"].is_object())
        for (const auto& [name, v] : j["floats"].items())
            if (v.is_number()) m.SetFloat(name, v.get<float>());
    if (j.contains("textures") && j["textures"].is_object())
        for (const auto& [name, v] : j["textures"].items())
            if (v.is_string())
                if (auto t = Picture(v.get<std::string>())) m.SetTexture(name, std::move(t));
    return m;
}

// The front page carries the book's material; its main texture is what the
// page shows, and the page shader folds it by the page's turn about y
// (1 flat, 0 edge-on, -1 turned over).
void ApplyPageMaterial(SceneObject* page, const std::string& path) {
    auto* w = page ? page->GetComponent<TextureWidget>() : nullptr;
    if (!w) return;
    auto material = LoadMaterial(path);
    if (!material) return;
    // The main texture is read before the material is moved into the widget on the next line;
    // after the move it could not be relied on.
    if (auto t = material->MainTexture()) w->SetTexture(std::move(t));
    w->GetMaterial() = std::move(*material);
    Ref<SceneObject> p = page;
    // The hook runs at render time and so holds a Ref, not a pointer to the page. Angles are in
    // degrees: 0 gives 1, -90 gives 0 and -180 gives -1.
    w->SetOnRender([p](platform::render::Material& m) {
        if (SceneObject* o = p.Get())
            m.SetFloat("_Flip",
                       std::cos(o->GetTransform().LocalEulerAngles().y * 3.14159265f / 180.0f));
    });
}

}  // namespace

// ---- flicker book ---------------------------------------------------------------

void BookPage::pageCreate(std::function<void()> callback) {
    // Turns one new page from 0 to -180 degrees in a second. Without a template the callback still
    // runs at once, so a chain waiting for it goes on.
    SceneObject* tpl = page.Get();
    if (!tpl) {
        if (callback) callback();
        return;
    }
    SceneObject* fresh = platform::widgets::CloneObject(*tpl, &Object());
    fresh->SetActive(true);
    fresh->SetAsFirstSibling();
    SetDepth(fresh, 4);
    Ref<SceneObject> f = fresh;
    Ref<BookPage> self = this;
    StartRoutine(Easing::Tween(
        1.0f,
        [f](float t) {
            if (SceneObject* o = f.Get())
                o->GetTransform().SetLocalEulerAngles({0, -180.0f * t, 0});
        },
        [self, f, callback] {
            BookPage* b = self.Get();
            if (!b) return;
            SetDepth(f.Get(), 4);
            // The page that finished before this one is removed only when this turn is complete,
            // so a turned page stays in place until its successor lies there.
            if (SceneObject* prev = b->prevpage.Get()) platform::engine::Engine::Destroy(prev);
            // prevpage is set after the callback. A page started from inside the callback reads
            // prevpage only at the end of its own turn and finds this page there.
            if (callback) callback();
            b->prevpage = f.Get();
        }));
}

void BookPage::PageFlicker(std::function<void()> callback) {
    // Ten pages start 0.1 seconds apart, at about 0 to 0.9. The step at 1.0 finds the counter at 0
    // and waits another 0.5, so the callback comes at roughly 1.5 seconds, while the last page is
    // still turning.
    auto left = std::make_shared<int>(10);
    // The function has to call itself from later delays, so it lives in a shared pointer that it
    // also captures.
    auto step = std::make_shared<std::function<void()>>();
    Ref<BookPage> self = this;
    *step = [self, left, step, callback] {
        BookPage* b = self.Get();
        if (!b) return;
        if (*left == 0) {
            b->StartRoutine(Easing::Delay(0.5f, [callback] {
                if (callback) callback();
            }));
            *step = nullptr;  // breaks the self-reference
            // Clearing the function destroyed its captures, so nothing captured may be used from
            // here on.
            return;
        }
        --*left;
        b->pageCreate(nullptr);
        b->StartRoutine(Easing::Delay(0.1f, [step] {
            if (*step) (*step)();
        }));
    };
    (*step)();
}

void BookPage::LineCharactor(std::int32_t index, std::function<void()> callback) {
    setLineTexture(index);
    SceneObject* line = LineTexture.Get();
    if (!line) {
        if (callback) callback();
        return;
    }
    // Has to follow setLineTexture, which resets the colour to opaque white; in the other order
    // the picture would appear at full strength instead of fading in.
    SetAlpha(line, 0);
    Ref<SceneObject> l = line;
    // Half a second in and half a second out, so the callback comes about one second after the
    // picture is set.
    auto* in = platform::widgets::Tween::Begin<platform::widgets::TweenAlpha>(*line, 0.5f, 1.0f);
    in->AddOnFinished(
        [l, callback] {
            SceneObject* o = l.Get();
            if (!o) return;
            auto* out = platform::widgets::Tween::Begin<platform::widgets::TweenAlpha>(*o, 0.5f, 0);
            out->AddOnFinished(
                [callback] {
                    if (callback) callback();
                },
                true);
        },
        true);
}

std::vector<std::int32_t> BookPage::StoryIndexes(std::size_t count, std::uint32_t seed) {
    // The last picture of the set is kept for the flash; a set of one has
    // nothing else to show, so it shows that one.
    std::mt19937 random(seed);
    std::vector<std::int32_t> out;
    for (int i = 0; i < 3; ++i) {
        if (count <= 1) {
            out.push_back(0);
            continue;
        }
        // Both bounds are inclusive: five pictures give picks from 0 to 3, and two give 0 each
        // time. The same picture may come up more than once.
        std::uniform_int_distribution<std::int32_t> pick(0, static_cast<std::int32_t>(count) - 2);
        out.push_back(pick(random));
    }
    return out;
}

void BookPage::Chain(std::vector<std::int32_t> indexes, std::function<void()> callback) {
    if (indexes.empty()) {
        if (callback) callback();
        return;
    }
    // Shows the first index and passes the shortened list on to the next call. Three indexes make
    // three pictures of about a second with two page turns of a second between them, some five
    // seconds together.
    const std::int32_t first = indexes.front();
    indexes.erase(indexes.begin());
    Ref<BookPage> self = this;
    LineCharactor(first, [self, indexes, callback] {
        BookPage* b = self.Get();
        if (!b) return;
        // Tested before the page turn, so no page is turned after the last picture.
        if (indexes.empty()) {
            if (callback) callback();
            return;
        }
        BaseUI::PlaySE("se_book_turn");
        b->pageCreate([self, indexes, callback] {
            if (BookPage* c = self.Get()) c->Chain(indexes, callback);
        });
    });
}

void BookPage::CharactorChanges(std::function<void()> callback) {
    // The seed is a constant, so for a given set size the sequence of pictures is repeatable.
    Chain(StoryIndexes(LineTextures.size(), 5489u), std::move(callback));
}

void BookPage::DecoChanges(std::function<void()> callback) {
    // Fixed order. An index beyond the loaded set is ignored by setLineTexture, and the previous
    // picture is then faded in again.
    Chain({0, 1, 2}, std::move(callback));
}

void BookPage::setLineTexture(std::int32_t id) {
    // An index outside the set, or an empty set, leaves the current picture and colour alone.
    if (id < 0 || static_cast<std::size_t>(id) >= LineTextures.size()) return;
    ShowPicture(LineTexture.Get(), LineTextures[static_cast<std::size_t>(id)]);
    if (auto* w = WidgetOf(LineTexture.Get())) w->SetColor({1, 1, 1, 1});
}

void BookPage::setStoryLineTexture(const std::string& texturePath) {
    ShowPicture(LineTexture.Get(), Picture(texturePath));
    if (auto* w = WidgetOf(LineTexture.Get())) w->SetColor({1, 1, 1, 1});
}

// ---- reveal ---------------------------------------------------------------------------

std::int32_t GachaAnimationRoot::GetMaxRarity() const {
    // Stays 0 when there is no result or none of the drawn codes is a known item; SetFinalPicture
    // depends on that value to recognise the case.
    std::int32_t best = 0;
    if (gachaResult && gachaResult->Gachas)
        for (const auto& g : *gachaResult->Gachas)
            if (const auto item = Rewards::GetItem(g.Code))
                best = std::max(best, static_cast<std::int32_t>(item->Rare));
    return best;
}

std::string GachaAnimationRoot::ArtFolder() const {
    return std::string("Textures/GachaAnimation/") +
           (gachaType == GachaType::CHARACTER ? "Character" : "Decoration");
}

void GachaAnimationRoot::OnInit() {
    BaseUI::PlayBgm("bg_gatcha");
    skip_ = Find(Object(), "Skip");
    OnClick(Object(), "Skip", [this] { Skip(); });
    // Values left by GachaUI take precedence over the component's own. This has to happen before
    // ArtFolder is called below, because the type decides which folder the art comes from.
    if (GachaUI::gachaType) gachaType = *GachaUI::gachaType;
    if (GachaUI::gachaResult) gachaResult = GachaUI::gachaResult;
    // Reads type and result when it is called, not now. The marks are handed to the decoration
    // dialog before Open; for the other dialog the cast gives null.
    popCallBack = [this] {
        const bool story = gachaType == GachaType::CHARACTER;
        BaseDialog* d = GetDialog(story ? "StoryGachaResultDialog" : "DecoGachaResultDialog");
        if (auto* deco = dynamic_cast<DecoGachaResultDialog*>(d))
            deco->marks = GachaUI::ownedBeforeDraw;
        if (d) d->Open(ShowKind::Scale, gachaResult);
    };
    bookSimple_ = Find(Object(), "bookSimple");
    page1_ = Find(Object(), "Page1");
    whiteMask_ = Find(Object(), "whiteMask");
    tapMe_ = Find(Object(), "tapMe");
    bookObj_ = Find(Object(), "bookObj");
    if (SceneObject* b = Find(Object(), "book")) {
        // Uses what the layout provides and fills only the gaps: the component is added when
        // missing, and references that are already set are kept.
        book_ = b->GetComponent<BookPage>();
        if (!book_) book_ = b->AddComponent<BookPage>();
        if (!book_->page) book_->page = Find(*b, "page");
        if (!book_->LineTexture) book_->LineTexture = Find(Object(), "LineTexture");
    }
    if (SceneObject* s = bookSimple_.Get()) {
        // The layout's pose is remembered as the starting point for the move to the centre in
        // BookOpened.
        startPos_ = s->GetTransform().LocalPosition();
        startScale_ = s->GetTransform().LocalScale();
        startAngle_ = s->GetTransform().LocalEulerAngles().z;
    }
    if (SceneObject* b = bookObj_.Get()) {
        auto* opener = b->GetComponent<GachaBookOpenAnime>();
        if (!opener) opener = b->AddComponent<GachaBookOpenAnime>();
        Ref<GachaAnimationRoot> root = this;
        // Here the opener hands control back to the root. The Ref covers the case where the root
        // is gone by the time the page has turned.
        opener->callback = [root] {
            if (auto* r = root.Get()) r->BookOpened();
        };
    }
    const std::string f = ArtFolder();
    ApplyPageMaterial(Find(Object(), "bookObj/Book3D/Page_Front"), f + "/GachaBookFrontandBack");
    ShowPicture(Find(Object(), "bookObj/Book3D/Page_Back"), Picture(f + "/img_gacha_book_back"));
    ShowPicture(tapMe_.Get(), Picture(f + "/FontLight"));
    ShowPicture(bookSimple_.Get(), Picture(f + "/Book"));
    // A set that is already filled is kept.
    if (book_ && book_->LineTextures.empty())
        book_->LineTextures =
            platform::engine::Resources::LoadAll<platform::engine::Texture>(f + "/LineTexture");

    Ref<GachaAnimationRoot> self = this;
    if (auto& opened = ScreenServices::Get().OnCurtainOpened)
        // Taps count once the curtain is open; the action then clears itself
        // (last: nothing of it is used once it is gone).
        opened([self] {
            if (auto* r = self.Get()) r->startTouchOkFlg = true;
            if (auto& clear = ScreenServices::Get().ClearCurtainOpened) clear();
        });
    // The prompt pulses until the first accepted tap.
    auto started = std::make_shared<double>(-1);
    // Polls isStart once a frame, so the sequence begins from this routine and not from inside the
    // tap handler.
    StartRoutine(Routine([self, started]() {
        GachaAnimationRoot* r = self.Get();
        if (!r) return platform::engine::RoutineStep::Done();
        if (r->isStart) {
            r->StartSequence();
            return platform::engine::RoutineStep::Done();
        }
        const double now = platform::engine::Engine::Time();
        // -1 means not started: the clock is read on the first run of the routine, so the pulse
        // begins at t = 0 whenever that is.
        if (*started < 0) *started = now;
        const double t = now - *started;
        // Maps the sine from -1..1 to an alpha of 0..1. It starts at 0.5 and, at 6 radians per
        // second, repeats about every 1.05 seconds.
        if (auto* w = WidgetOf(r->tapMe_.Get()))
            w->SetColor({1, 1, 1, static_cast<float>((std::sin(6 * t) + 1) * 0.5)});
        return platform::engine::RoutineStep::NextFrame();
    }));
}

void GachaAnimationRoot::onClick(Obj) {
    // Taps are dropped until the curtain has opened, and after the first accepted one, so the
    // sequence cannot be started twice.
    if (!startTouchOkFlg || isStart) return;
    isStart = true;
    BaseUI::PlaySE("se_gacha_tap");
}

void GachaAnimationRoot::Fade(SceneObject* o, float alpha, float seconds, float delay,
                              std::function<void()> then) {
    // A missing object counts as already faded: the follow-up runs immediately, without the delay.
    // An object destroyed during the delay, by contrast, drops the follow-up.
    if (!o) {
        if (then) then();
        return;
    }
    Ref<SceneObject> target = o;
    auto go = [target, alpha, seconds, then] {
        SceneObject* t = target.Get();
        if (!t) return;
        auto* tw =
            platform::widgets::Tween::Begin<platform::widgets::TweenAlpha>(*t, seconds, alpha);
        if (then) tw->AddOnFinished(then, true);
    };
    if (delay > 0)
        StartRoutine(Easing::Delay(delay, go));
    else
        go();
}

void GachaAnimationRoot::StartSequence() {
    if (SceneObject* impact = Find(Object(), "Impact"))
        if (auto* p = impact->GetComponent<platform::render::ParticleSystem>()) p->Play();
    // After a skip the 3D book is not opened, so BookOpened is not reached from here.
    if (!isSkip)
        if (SceneObject* b = bookObj_.Get())
            if (auto* opener = b->GetComponent<GachaBookOpenAnime>()) opener->KickPageTween(false);
    // The white waits two seconds and then takes one to cover the screen, while the prompt fades
    // over three; both end together at about three seconds.
    Fade(whiteMask_.Get(), 1, 1, 2);
    Fade(tapMe_.Get(), 0, 3, 0, [] { BaseUI::PlaySE("se_book_turn"); });
}

void GachaAnimationRoot::BookOpened() {
    if (SceneObject* s = bookSimple_.Get()) s->SetActive(true);
    if (isSkip) return;
    // The 3D book is hidden only when Page1 has faded in fully. The flag is tested again because a
    // skip can fall within that second.
    Fade(page1_.Get(), 1, 1, 0, [this] {
        if (isSkip) return;
        if (SceneObject* b = bookObj_.Get()) b->SetActive(false);
        SetDepth(bookSimple_.Get(), 3);
    });
    Fade(whiteMask_.Get(), 0, 1, 0);
    Ref<GachaAnimationRoot> self = this;
    // Waits one second for the fades above, then moves the book for one second from its remembered
    // pose to the centre, upright and at scale 1. At t = 0.5 it is halfway in all three.
    StartRoutine(Easing::Delay(1.0f, [self] {
        GachaAnimationRoot* r = self.Get();
        if (!r) return;
        r->StartRoutine(Easing::Tween(
            1.0f,
            [self](float t) {
                GachaAnimationRoot* g = self.Get();
                // Skip has already put the book in its final pose; a further frame of this tween
                // would pull it back towards the start.
                if (!g || g->isSkip) return;
                if (SceneObject* s = g->bookSimple_.Get()) {
                    auto& tr = s->GetTransform();
                    tr.SetLocalPosition(Easing::Lerp(g->startPos_, {0, 0, 0}, t));
                    tr.SetLocalScale(Easing::Lerp(g->startScale_, {1, 1, 1}, t));
                    tr.SetLocalEulerAngles({0, 0, Easing::Lerp(g->startAngle_, 0, t)});
                }
            },
            [self] {
                if (auto* g = self.Get()) g->CentreStep();
            }));
    }));
}

void GachaAnimationRoot::StartBob() {
    // Both CentreStep and Skip ask for the bobbing, and a second routine would write to the same
    // position.
    if (bobbing_) return;
    bobbing_ = true;
    Ref<GachaAnimationRoot> self = this;
    const double began = platform::engine::Engine::Time();
    StartRoutine(Routine([self, began]() {
        GachaAnimationRoot* r = self.Get();
        if (!r) return platform::engine::RoutineStep::Done();
        const double t = platform::engine::Engine::Time() - began;
        // Moves between -20 and 20, one cycle in about 3.14 seconds. The whole local position is
        // written every frame for as long as the root lives, so other code cannot move the book
        // once this has begun.
        if (SceneObject* s = r->bookSimple_.Get())
            s->GetTransform().SetLocalPosition({0, static_cast<float>(20 * std::sin(2 * t)), 0});
        return platform::engine::RoutineStep::NextFrame();
    }));
}

void GachaAnimationRoot::CentreStep() {
    if (isSkip) return;
    StartBob();
    BaseUI::PlaySE("se_book_turn_strong");
    // Without a book there are no pages or pictures to show, and the sequence goes straight to the
    // flash.
    if (!book_) {
        FlashStep();
        return;
    }
    Ref<GachaAnimationRoot> self = this;
    book_->PageFlicker([self] {
        GachaAnimationRoot* r = self.Get();
        // The page routines belong to the book and run on after a skip; this test keeps them from
        // continuing the sequence.
        if (!r || r->isSkip || !r->book_) return;
        auto next = [self] {
            if (auto* g = self.Get()) g->FlashStep();
        };
        if (r->gachaType == GachaType::CHARACTER)
            r->book_->CharactorChanges(next);
        else
            r->book_->DecoChanges(next);
    });
}

void GachaAnimationRoot::FlashStep() {
    if (isSkip) return;
    // The picture is exchanged while the white is at full strength. It holds for one second and
    // clears over two, so the dialog opens about 3.5 seconds after the flash begins.
    Fade(whiteMask_.Get(), 1, 0.5f, 0, [this] {
        if (isSkip) return;
        SetFinalPicture();
        Fade(whiteMask_.Get(), 0, 2, 1, [this] {
            if (!isSkip) Pop();
        });
    });
}

void GachaAnimationRoot::SetFinalPicture() {
    if (!book_) return;
    if (gachaType == GachaType::DECORATION) {
        // No known item gives no picture rather than an index before the set.
        const std::int32_t rarity = GetMaxRarity();
        // Rarity counts from 1 and the pictures from 0: rarity 1 takes index 0, rarity 4 index 3.
        // A rarity beyond the set is ignored by setLineTexture.
        if (rarity >= 1) book_->setLineTexture(rarity - 1);
        return;
    }
    if (!gachaResult || !gachaResult->Gachas || gachaResult->Gachas->empty()) return;
    auto& s = ScreenServices::Get();
    if (!s.LoadChapter) return;
    try {
        // A draw of several stories is represented by its first entry alone.
        const auto chapter = s.LoadChapter(gachaResult->Gachas->front().ChapterId);
        book_->setStoryLineTexture(ArtFolder() + "/LineTexture/img_gacha_" +
                                   chapter.ImageActor.str());
    } catch (const std::exception&) {
        // An unreadable chapter leaves the book without its picture; the
        // result dialog still opens.
    }
}

void GachaAnimationRoot::Pop() {
    // The normal sequence and the skip can both arrive here, and only the first arrival opens the
    // dialog.
    if (popped_) return;
    popped_ = true;
    ++pops_;
    if (popCallBack) popCallBack();
}

void GachaAnimationRoot::Skip() {
    if (SceneObject* s = skip_.Get()) s->SetActive(false);
    // Ends the normal sequence at its next check. The lines below then set the pose it would have
    // reached by itself: the flat book in front, centred, upright and at full size, with the 3D
    // book hidden.
    isSkip = true;
    if (SceneObject* b = bookSimple_.Get()) {
        b->SetActive(true);
        SetDepth(b, 3);
        b->GetTransform().SetLocalPosition({0, 0, 0});
        b->GetTransform().SetLocalEulerAngles({0, 0, 0});
        b->GetTransform().SetLocalScale({1, 1, 1});
    }
    if (SceneObject* o = bookObj_.Get()) o->SetActive(false);
    StartBob();
    Ref<GachaAnimationRoot> self = this;
    // The final picture is set and the dialog opened two seconds later, without the page flicker,
    // the picture chain or the flash.
    StartRoutine(Easing::Delay(2.0f, [self] {
        GachaAnimationRoot* r = self.Get();
        if (!r) return;
        r->SetFinalPicture();
        r->Pop();
    }));
}

// ---- the 3D book ----------------------------------------------------------------------

void GachaBookOpenAnime::ReadProperties(const nlohmann::json& p) {
    // A property that is missing or of the wrong type leaves the field's current value in place.
    if (!p.is_object()) return;
    if (p.contains("playOnAwake") && p["playOnAwake"].is_boolean())
        playOnAwake = p["playOnAwake"].get<bool>();
    if (p.contains("delayTime") && p["delayTime"].is_number())
        delayTime = p["delayTime"].get<float>();
    if (p.contains("paingAnimeType") && p["paingAnimeType"].is_number_integer())
        paingAnimeType = p["paingAnimeType"].get<std::int32_t>();
}

void GachaBookOpenAnime::EnableTweens(bool on) {
    // Does nothing until book3DObj has been found, so callers look it up first.
    SceneObject* book = book3DObj.Get();
    if (!book) return;
    if (auto* t = book->GetComponent<platform::widgets::TweenScale>()) t->SetEnabled(on);
    if (auto* t = book->GetComponent<platform::widgets::TweenRotation>()) t->SetEnabled(on);
}

void GachaBookOpenAnime::OnStart() {
    book3DObj = Find(Object(), "Book3D");
    if (SceneObject* book = book3DObj.Get()) pageFrontObj = Find(*book, "Page_Front");
    // Without automatic play the layout's tweens are switched off, and the book rests until
    // KickPageTween opens it.
    if (!playOnAwake) {
        EnableTweens(false);
        return;
    }
    if (book3DObj.Get()) Open();
}

void GachaBookOpenAnime::Open() {
    // Looks the objects up again because Open can be called before OnStart has filled them in.
    if (!book3DObj.Get()) book3DObj = Find(Object(), "Book3D");
    if (SceneObject* book = book3DObj.Get(); book && !pageFrontObj.Get())
        pageFrontObj = Find(*book, "Page_Front");
    EnableTweens(true);
    SceneObject* book = book3DObj.Get();
    if (book)
        for (auto* t : {static_cast<platform::widgets::Tween*>(
                            book->GetComponent<platform::widgets::TweenScale>()),
                        static_cast<platform::widgets::Tween*>(
                            book->GetComponent<platform::widgets::TweenRotation>())})
            if (t) t->Play(true);
    if (SceneObject* front = pageFrontObj.Get()) {
        // Lays the page flat before the turn, so that opening again starts from the same angle.
        // The callback is reached through PageTween and therefore depends on the front page being
        // there.
        front->GetTransform().SetLocalEulerAngles({0, 0, 0});
        PageTween(delayTime);
    }
}

void GachaBookOpenAnime::Done() {
    if (callback) {
        // Runs a copy, so the callback may be replaced, or this component destroyed, during the
        // call without destroying the function being executed.
        auto run = callback;
        run();
    }
}

void GachaBookOpenAnime::KickPageTween(bool isSkip) {
    // A skip reports completion immediately and leaves the book closed.
    if (isSkip) {
        Done();
        return;
    }
    Open();
}

void GachaBookOpenAnime::PageTween(float delay) {
    Ref<GachaBookOpenAnime> self = this;
    StartRoutine(Easing::Delay(delay, [self] {
        GachaBookOpenAnime* a = self.Get();
        if (!a) return;
        // Any type other than 0 has no page turn and reports completion as soon as the delay is
        // over.
        if (a->paingAnimeType != 0) {
            a->Done();
            return;
        }
        Ref<SceneObject> front = a->pageFrontObj;
        // Turns the page from 0 to -180 degrees in two seconds, passing -90 halfway, and reports
        // completion at the end. With delayTime included, this sets when the root's BookOpened
        // runs.
        a->StartRoutine(Easing::Tween(
            2.0f,
            [front](float t) {
                if (SceneObject* o = front.Get())
                    o->GetTransform().SetLocalEulerAngles({0, -180.0f * t, 0});
            },
            [self] {
                if (auto* b = self.Get()) b->Done();
            }));
    }));
}

}  // namespace Tarvel::UI
