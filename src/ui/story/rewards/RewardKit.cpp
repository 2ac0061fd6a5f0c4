/*
 * Shared helpers for the reward screens: they fade a dialog's mask, load pictures, build gift
 * cells and read property totals. They keep no state and work on the objects passed in. GiftCell
 * is the largest; it turns a gift code into an item, the item's category into a template path
 * through CellTemplate, and fills the new cell.
 */
#include "ui/story/rewards/RewardKit.h"

#include "core/assets/AssetManager.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Tween.h"
#include "platform/widgets/Widget.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI::Rewards {

void FadeMask(SceneObject& dialog, float alpha, float seconds) {
    SceneObject* mask = Find(dialog, "Mask");
    if (!mask) return;
    // Zero or negative seconds set the alpha at once instead of starting a tween.
    if (seconds <= 0) {
        // A running fade would overwrite the value on its next step.
        if (auto* running = mask->GetComponent<platform::widgets::TweenAlpha>())
            running->SetEnabled(false);
        if (auto* w = mask->GetComponent<platform::widgets::Widget>()) w->SetAlpha(alpha);
        return;
    }
    platform::widgets::Tween::Begin<platform::widgets::TweenAlpha>(*mask, seconds, alpha);
}

void SetPicture(SceneObject& root, const std::string& path, const std::string& picture) {
    auto* w = Find<platform::widgets::TextureWidget>(root, path);
    if (!w) return;
    // Downloaded bundles first, then the built-in textures.
    std::shared_ptr<platform::engine::Texture> t;
    // A failed load must not stop the screen from being built, so an exception is treated like a
    // missing picture.
    try {
        t = AssetManager::Load<platform::engine::Texture>(picture, ::Data::AssetCategory::Texture);
    } catch (const std::exception&) {
        t = nullptr;
    }
    if (!t) platform::engine::Log::Warning("picture not found: " + picture);
    // Runs even when the load failed; the widget then gets null and does not keep its former
    // texture.
    w->SetTexture(std::move(t));
}

// Hat and Hair share one template. "Components/login_" with Hat gives "Components/login_hair", and
// a category not listed gives "Components/login_default". The endings are parts of asset paths, so
// their spelling must match the templates.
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
    // An unknown code falls back to Background, which has no case in CellTemplate and so leads to
    // the default template.
    const std::string path =
        CellTemplate("Components/login_", item ? item->Category : ::Data::ItemCategory::Background);
    SceneObject* cell = AddListCell(parent, path);
    if (!cell) return nullptr;
    SetSprite(*cell, "Item/Icon", gift.Code, true);
    SetText(*cell, "Label", platform::Format("x{0}", gift.Count));
    // A day of zero or less means a cell outside a day board, without number and frame; day 3 is
    // labelled "3日目".
    Show(*cell, "date", day > 0);
    Show(*cell, "DayFrame", day > 0);
    if (day > 0) SetText(*cell, "date", platform::Format("{0}日目", day));
    if (SceneObject* stamp = Find(*cell, "Sprite/Stamp")) {
        stamp->SetActive(stamped);
        if (stamped) {
            // A stamp shown at once needs full scale and alpha set here, since no tween is played
            // to bring it there.
            stamp->GetTransform().SetLocalScale({1, 1, 1});
            if (auto* w = stamp->GetComponent<platform::widgets::Widget>()) {
                w->SetAlpha(1);
            }
        }
    }
    return cell;
}

// When the current value cannot be read and Value throws, the maximum stands in, so callers still
// get a number.
std::int64_t Total(const ::Data::Property& p) {
    try {
        return p.Value();
    } catch (const std::exception&) {
        return p.MaxValue();
    }
}

}  // namespace Tarvel::UI::Rewards
