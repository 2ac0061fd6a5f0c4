/*
 * Opens the two dialogs that end a gacha reveal. Each Open sets up its buttons first, then starts
 * the base opening and passes the resulting stream to InFront, which shrinks the dialog to nothing
 * and waits for the first tween. The story dialog keeps just the chapter id, for its reading
 * button. The decoration dialog keeps the whole result, because its grid is built later, on that
 * same first tween.
 */
#include "ui/story/rewards/GachaResultDialogs.h"

#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/Renderer.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/NewMarks.h"
#include "ui/framework/cells/FarmCells.h"
#include "ui/story/rewards/GachaUI.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;

namespace {

// Copies the result out of the box, so it can outlive the parameter; when no GachaResult can be
// unboxed the answer is nullopt.
std::optional<::Data::GachaResult> ResultOf(const UI::Parameter& parameter) {
    if (const auto* r = Unbox<::Data::GachaResult>(parameter)) return *r;
    return std::nullopt;
}

void StopParticles(SceneObject& dialog) {
    if (SceneObject* p = Find(dialog, "Particle System"))
        if (auto* ps = p->GetComponent<platform::render::ParticleSystem>()) ps->Stop();
}

// Shown at the scale tween's start: pushed in front of the reveal's book.
void InFront(SceneObject& dialog, const ShowStream& shown) {
    dialog.GetTransform().SetLocalScale({0, 0, 0});
    // The callback holds a Ref and tests it, so a dialog that is gone before the first tween is
    // skipped.
    platform::engine::Ref<SceneObject> d = &dialog;
    platform::engine::AddTo(shown.Take(1).Subscribe([d](platform::widgets::Tween*) {
        if (SceneObject* o = d.Get()) o->GetTransform().SetLocalPosition({0, 0, -1000});
    }),
                            dialog);
}

}  // namespace

ShowStream StoryGachaResultDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    BaseUI::PlaySE("se_gatcha_result");
    const auto result = ResultOf(parameter);
    ::Data::Gacha first;
    // Only the first draw matters here. With no result or an empty list `first` keeps its default
    // values, and the code below still runs with them.
    if (result && result->Gachas && !result->Gachas->empty()) first = result->Gachas->front();
    chapterId_ = first.ChapterId;
    if (result && result->IsSub) {
        // An item code that is not found leaves the title and both panels as they were; the Close
        // button is bound either way.
        if (const auto item = Rewards::GetItem(first.Sub.Code)) {
            SetText(Object(), "Title", platform::Format("{0}ゲット！", item->Name));
            Show(Object(), "ItemGet", true);
            Show(Object(), "StoryGet", false);
            SetSprite(Object(), "ItemGet/Icon", first.Sub.Code, false);
            SetText(Object(), "ItemGet/Message",
                    platform::Format(
                        "このストーリーはすでに入手済みのため、\n「{0}{1}枚」に変わります。",
                        item->Name, first.Sub.Count));
        }
        OnClick(Object(), "ItemGet/Close", [this] { Leave(); });
    } else {
        SetText(Object(), "Title", "ストーリーゲット！");
        Show(Object(), "ItemGet", false);
        Show(Object(), "StoryGet", true);
        Rewards::SetPicture(Object(), "StoryGet/Thumbnail",
                            platform::Format("Thumbnail/img_gachast_{0}", first.ChapterId));
        OnClick(Object(), "StoryGet/Back", [this] { Leave(); });
        OnClick(Object(), "StoryGet/Reading", [this] { Read(); });
    }
    ShowStream shown = BaseOpen(kind);
    InFront(Object(), shown);
    return shown;
}

void StoryGachaResultDialog::Leave() {
    StopParticles(Object());
    BaseUI::BackScene(SceneName::GachaAnimation);
    Close();
}

void StoryGachaResultDialog::Read() {
    // The chapter is selected before the Story scene is requested, so the choice is already in
    // place when that scene loads.
    if (auto owner = BaseUI::Own()) owner->SetSelectedChapterId(chapterId_);
    BaseUI::OpenScene(SceneName::Story, false, platform::engine::LoadMode::Additive);
    Close();
}

ShowStream DecoGachaResultDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    BaseUI::PlaySE("se_gatcha_result");
    OnClick(Object(), "Back", [this] {
        BaseUI::BackScene(SceneName::GachaAnimation);
        StopParticles(Object());
    });
    result_ = ResultOf(parameter);
    // True from ten draws up, so a ten-draw gets this second sound and a single draw does not.
    if (result_ && result_->Gachas && result_->Gachas->size() > 9)
        BaseUI::PlaySE("se_collect_goods");
    ShowStream shown = BaseOpen(kind);
    InFront(Object(), shown);
    platform::engine::AddTo(shown.Take(1).Subscribe([this](platform::widgets::Tween*) {
        SceneObject* scroll = Find(Object(), "Scroll View");
        SceneObject* grid = GridUnder(scroll);
        if (!grid) return;
        ClearList(grid);
        if (result_ && result_->Gachas)
            for (const auto& draw : *result_->Gachas) {
                // A cell that cannot be made ends the loop, but the cells added so far are still
                // revealed.
                SceneObject* cell = AddListCell(grid, "Components/decogacha");
                if (!cell) break;
                // `marks` is read on the first tween and not during Open, so it must be filled by
                // then.
                if (auto* c = cell->GetComponent<Cells::Gacha>()) c->SetDeco(draw, marks);
            }
        RevealList(grid, {0, scroll});
    }),
                            Object());
    return shown;
}

}  // namespace Tarvel::UI
