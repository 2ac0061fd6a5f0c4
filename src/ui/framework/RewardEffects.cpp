// The floating cost label and the flying reward icons of a screen.
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Sprite.h"
#include "ui/effects/ItemParticles.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/bars/HeaderNav.h"

namespace Tarvel::UI {

using platform::engine::Ref;
using platform::engine::SceneObject;

void BaseUI::createCostUI(const ::Data::CostResult& result, platform::engine::Vector3 pos) {
    // A cost of zero or less makes neither a sound nor a label.
    if (result.count <= 0) return;
    PlaySE(result.cost == ::Cost::GEM ? "se_crystal_use" : "se_coin_use");
    SceneObject* label = InstantiateLayout("Particle/CostUi", &Object());
    if (!label) return;
    // The values are set a frame later, when the label may already be destroyed, so the reference
    // is tested again there.
    Ref<SceneObject> ref = label;
    const auto cost = result.cost;
    const std::int64_t count = result.count;
    platform::rx::NextFrame().Subscribe([ref, cost, count, pos](platform::rx::Unit) {
        if (SceneObject* o = ref.Get())
            if (auto* c = o->GetComponent<CostAnimation>()) {
                // The count is negated because it is spent: a cost of 30 is passed as -30.
                c->SetValue(cost, -count);
                c->AnimationPlay(pos);
            }
    });
}

void BaseUI::createItemParticleManager(GetAnimation target, const std::string& itemCode,
                                       platform::engine::Vector2 viewport) {
    // Only the position differs from the local variant: the viewport point is converted, then both
    // share one path.
    createItemParticleManagerLocal(target, itemCode, WorldToLocalPoint(viewport.x, viewport.y));
}

GetAnimation BaseUI::TargetOf(const std::string& code) {
    if (code == "exp") return GetAnimation::EXP;
    if (code == "coin") return GetAnimation::COIN;
    if (code == "gem") return GetAnimation::GEM;
    if (code == "ticket_a" || code == "ticket_b" || code == "ticket_c" || code == "ticket_d")
        return GetAnimation::TICKET;
    // Every other code ends here, unknown ones included. LOVE and SILO never come from this
    // mapping, so a caller that wants them must name the target itself.
    return GetAnimation::WAREHOUSE;
}

void BaseUI::createItemParticleManagerLocal(const std::string& itemCode,
                                            platform::engine::Vector3 pos) {
    // An empty code shows nothing here, while the variant with an explicit target accepts one.
    if (itemCode.empty()) return;
    createItemParticleManagerLocal(TargetOf(itemCode), itemCode, pos);
}

void BaseUI::createItemParticleManagerLocal(GetAnimation target, const std::string& itemCode,
                                            platform::engine::Vector3 pos) {
    SceneObject* panel = particlePanel();
    if (!panel) return;
    SceneObject* icon = platform::engine::Engine::CreateObject("item", panel);
    auto* sprite = icon->AddComponent<platform::widgets::Sprite>();
    icon->GetTransform().SetLocalPosition(pos);
    icon->SetActive(true);
    HeaderNav* header = headerNav();
    // The header's particle manager comes first; a screen without a header is searched for one of
    // its own.
    ItemParticleManager* manager = header
                                       ? header->ParticleManager()
                                       : Object().GetComponentInChildren<ItemParticleManager>(true);
    if (manager) manager->ObjParticle(icon);
    auto ui = [sprite](const char* name) {
        sprite->SetAtlasName("UI/NewUI");
        sprite->SetSpriteName(name);
    };
    switch (target) {
        case GetAnimation::COIN:
            ui("icon_money");
            break;
        case GetAnimation::GEM:
            ui("icon_jem");
            break;
        case GetAnimation::TICKET:
            ui("icon_ticket");
            break;
        case GetAnimation::EXP:
            ui("img_anm_exp");
            BaseUI::PlaySE("se_suck_exp");
            break;
        case GetAnimation::LOVE:
            ui("img_anm_heart");
            // For this target the code goes to the header's area and does not choose the picture,
            // which is the same heart for every code.
            if (header) header->ShowLoveArea(itemCode);
            break;
        case GetAnimation::SILO:
        case GetAnimation::WAREHOUSE:
            sprite->SetAtlasName("Item/ItemShopAvatar");
            sprite->SetSpriteName(itemCode);
            // With an empty code there is no picture to name, so the sprite is switched off,
            // though the icon object still travels to its target.
            sprite->SetEnabled(!itemCode.empty());
            if (header) {
                if (target == GetAnimation::SILO)
                    header->ShowSiloArea();
                else
                    header->ShowWareHouseArea();
            }
            break;
        // Any other target leaves the sprite without atlas or name.
        default:
            break;
    }
    // Without a manager nothing would move the icon on, so it is destroyed here and does not stay
    // on the panel.
    if (!manager) {
        platform::engine::Engine::Destroy(icon);
        return;
    }
    // The header is held by reference because the screen may be gone by the time the icon arrives;
    // the callback then finds null and does nothing more.
    Ref<SceneObject> headerRef = header ? &header->Object() : nullptr;
    // The callback hides the header's area for every target, also for those that opened none, such
    // as COIN.
    manager->GoTarget(icon, target, [headerRef] {
        platform::engine::Log::Info("itemCode GoTarget");
        if (SceneObject* h = headerRef.Get())
            if (auto* nav = h->GetComponent<HeaderNav>()) nav->HideArea();
    });
}

}  // namespace Tarvel::UI
