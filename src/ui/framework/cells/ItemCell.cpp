#include "ui/framework/cells/ItemCell.h"

#include "platform/base/Format.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Sprite.h"

namespace Tarvel::UI::Cells {

using platform::engine::SceneObject;

std::string Item::StockText(std::int64_t count) {
    return platform::Format("[505050FF]x{0}[-]", count);
}

std::string Item::OwnedOfNeeded(std::int64_t owned, std::int64_t needed) {
    if (owned < needed) return platform::Format("[F44E75]{0}[505050FF]/{1}[-][-]", owned, needed);
    return platform::Format("[505050FF]{0}/{1}[-]", owned, needed);
}

void Item::SetIcon(const std::string& path, const std::string& sprite) {
    if (SceneObject* o = Object().Find(path))
        if (auto* s = o->GetComponent<platform::widgets::Sprite>()) {
            s->SetSpriteName(sprite);
            s->MakePixelPerfect();
        }
}

void Item::SetText(const std::string& path, const std::string& text) {
    if (SceneObject* o = Object().Find(path))
        if (auto* l = o->GetComponent<platform::widgets::Label>()) l->SetText(text);
}

void Item::Show(const std::string& path, bool on) {
    if (SceneObject* o = Object().Find(path)) o->SetActive(on);
}

void Item::SetUserItem(const std::string& code, std::int64_t count) {
    SetIcon("UISprite/Icon", code);
    SetText("Stock", StockText(count));
}

void Item::SetItemError(const std::string& code, std::int64_t count) {
    SetIcon("UISprite/Icon", code);
    SetText("Stock", count == 0 ? std::string() : StockText(count));
}

void Item::SetStore(const ::Data::Store& store) {
    Show("Gem", true);
    SetText("Purchase", platform::Format("{0}", store.Purchase));
    // Catalog texts are shown as written, markup included; they come from the
    // game's own tables, not from players.
    SetText("Name", store.Name);
    Show("Gate", !store.Gate.empty());
    SetText("Gate/Label", store.Gate);
    Show("Otoku", !store.Otoku.empty());
    SetText("Otoku/Label", store.Otoku);
    SetIcon("Icon/Sprite", store.Icon);
}

void Item::SetDevote(const std::string& code, std::int64_t needed, std::int64_t owned,
                     std::optional<std::int64_t> gemPerUnit, std::int64_t& insteadGem) {
    SetIcon("UISprite/Icon", code);
    Show("New", false);
    SetText("Stock", OwnedOfNeeded(owned, needed));
    if (owned < needed && gemPerUnit) insteadGem += (needed - owned) * *gemPerUnit;
}

void RegisterCells() {
    platform::engine::ComponentRegistry::Register<Item>("Component.Item");
}

}  // namespace Tarvel::UI::Cells
