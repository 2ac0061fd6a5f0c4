#include "ui/story/rewards/RewardKit.h"

#include "core/assets/AssetManager.h"
#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Tween.h"
#include "platform/widgets/Widget.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Children.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI::Rewards {

using platform::engine::Ref;

SceneObject* GridUnder(SceneObject* scrollView) {
    if (!scrollView) return nullptr;
    for (SceneObject* c : scrollView->Children())
        if (c->GetComponent<platform::widgets::Grid>()) return c;
    return nullptr;
}

void ClearGrid(SceneObject* grid) {
    if (!grid) return;
    grid->SetActive(false);
    if (auto* g = grid->GetComponent<platform::widgets::Grid>()) g->SetEnabled(true);
    EngineEx::RemoveAllChild(grid->GetTransform());
}

void ResetScroll(SceneObject* scrollView) {
    if (!scrollView) return;
    if (auto* s = scrollView->GetComponent<platform::widgets::ScrollView>()) s->ResetPosition();
}

void RevealGrid(SceneObject* grid, SceneObject* scrollView, int resetFrames) {
    if (!grid) return;
    Ref<SceneObject> g = grid, s = scrollView;
    const bool hasScroll = scrollView != nullptr;
    EngineEx::detail::OnNextFrame(*grid, [g, s, hasScroll, resetFrames](SceneObject&) {
        SceneObject* o = g.Get();
        if (!o) return;
        o->SetActive(true);
        if (auto* layout = o->GetComponent<platform::widgets::Grid>()) layout->Reposition();
        if (!hasScroll) return;
        if (resetFrames <= 0) {
            ResetScroll(s.Get());
            return;
        }
        platform::engine::AddTo(platform::rx::TimerFrame(resetFrames).Subscribe([s](std::int64_t) {
            ResetScroll(s.Get());
        }),
                                *o);
    });
}

void FadeMask(SceneObject& dialog, float alpha, float seconds) {
    SceneObject* mask = dialog.Find("Mask");
    if (!mask) return;
    if (seconds <= 0) {
        // A running fade would overwrite the value on its next step.
        if (auto* running = mask->GetComponent<platform::widgets::TweenAlpha>())
            running->SetEnabled(false);
        if (auto* w = mask->GetComponent<platform::widgets::Widget>()) w->SetAlpha(alpha);
        return;
    }
    platform::widgets::Tween::Begin<platform::widgets::TweenAlpha>(*mask, seconds, alpha);
}

// A toggle cannot show its own panel: the panel is shown exactly while the
// toggle is on, from now on and for every change.
void ShowWhileOn(SceneObject& root, const std::string& toggle, const std::string& panel) {
    SceneObject* t = root.Find(toggle);
    auto* on = t ? t->GetComponent<platform::widgets::Toggle>() : nullptr;
    SceneObject* p = root.Find(panel);
    if (!on || !p) return;
    p->SetActive(on->Value());
    Ref<platform::widgets::Toggle> toggleRef = on;
    Ref<SceneObject> panelRef = p;
    on->OnChange().Add([toggleRef, panelRef] {
        const platform::widgets::Toggle* o = toggleRef.Get();
        if (SceneObject* shown = panelRef.Get(); shown && o) shown->SetActive(o->Value());
    });
}

void SetSprite(SceneObject& root, const std::string& path, const std::string& sprite,
               bool pixelPerfect) {
    SceneObject* o = path.empty() ? &root : root.Find(path);
    if (!o) return;
    if (auto* s = o->GetComponent<platform::widgets::Sprite>()) {
        NamePicture(*s, sprite);
        if (pixelPerfect) s->MakePixelPerfect();
    }
}

void SetPicture(SceneObject& root, const std::string& path, const std::string& picture) {
    SceneObject* o = path.empty() ? &root : root.Find(path);
    if (!o) return;
    auto* w = o->GetComponent<platform::widgets::TextureWidget>();
    if (!w) return;
    // Downloaded bundles first, then the built-in textures.
    std::shared_ptr<platform::engine::Texture> t;
    try {
        t = AssetManager::Load<platform::engine::Texture>(picture, ::Data::AssetCategory::Texture);
    } catch (const std::exception&) {
        t = nullptr;
    }
    if (!t) platform::engine::Log::Warning("picture not found: " + picture);
    w->SetTexture(std::move(t));
}

void SetActive(SceneObject& root, const std::string& path, bool on) {
    if (SceneObject* o = root.Find(path)) o->SetActive(on);
}

void OnClick(SceneObject& root, const std::string& path, std::function<void()> action) {
    if (SceneObject* o = root.Find(path)) WidgetEx::AddClickListener(o, std::move(action));
}

void SetInteractable(SceneObject& root, const std::string& path, bool on) {
    if (SceneObject* o = root.Find(path))
        if (auto* b = o->GetComponent<platform::widgets::Button>()) b->SetInteractable(on);
}

std::string CellTemplate(const std::string& prefix, ::Data::ItemCategory category) {
    using C = ::Data::ItemCategory;
    switch (category) {
        case C::Hat:
        case C::Hair:
            return prefix + "hair";
        case C::Face:
            return prefix + "face";
        case C::Dress:
            return prefix + "dress";
        case C::Skin:
            return prefix + "skin";
        case C::Earring:
            return prefix + "earling";
        case C::Glasses:
            return prefix + "glasses";
        case C::Bag:
            return prefix + "bag";
        case C::Hand:
            return prefix + "hand";
        case C::Necklace:
            return prefix + "necklace";
        default:
            return prefix + "default";
    }
}

SceneObject* GiftCell(SceneObject* parent, const ::Data::Gift& gift, int day, bool stamped) {
    const auto item = GetItem(gift.Code);
    const std::string path =
        CellTemplate("Components/login_", item ? item->Category : ::Data::ItemCategory::Background);
    SceneObject* cell = BaseUI::InstantiateLayout(path, parent);
    if (!cell) return nullptr;
    SetSprite(*cell, "Item/Icon", gift.Code, true);
    SetLabel(*cell, "Label", platform::Format("x{0}", gift.Count));
    SetActive(*cell, "date", day > 0);
    SetActive(*cell, "DayFrame", day > 0);
    if (day > 0) SetLabel(*cell, "date", platform::Format("{0}日目", day));
    if (SceneObject* stamp = cell->Find("Sprite/Stamp")) {
        stamp->SetActive(stamped);
        if (stamped) {
            stamp->GetTransform().SetLocalScale({1, 1, 1});
            if (auto* w = stamp->GetComponent<platform::widgets::Widget>()) {
                w->SetAlpha(1);
            }
        }
    }
    return cell;
}

std::int64_t Total(const ::Data::Property& p) {
    try {
        return p.Value();
    } catch (const std::exception&) {
        return p.MaxValue();
    }
}

}  // namespace Tarvel::UI::Rewards
