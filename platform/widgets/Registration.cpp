/*
 * Ties component names to their classes in the engine's registry, then adds the atlas asset type
 * and the input router. The component registrations run unconditionally on every call, while the
 * atlas type is checked first.
 */
#include "platform/widgets/Registration.h"

#include "platform/engine/Camera.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/widgets/Atlas.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/DragDrop.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/ScreenBlocker.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Spring.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Tween.h"
#include "platform/widgets/Typewriter.h"

namespace platform::widgets {

void RegisterComponents() {
    using engine::ComponentRegistry;
    // The string is the key that templates use, independent of the C++ class name: renaming a
    // class is harmless to them, but changing a string breaks the templates that name it.
    ComponentRegistry::Register<Panel>("Panel");
    ComponentRegistry::Register<Label>("Label");
    ComponentRegistry::Register<Sprite>("Sprite");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<ScreenBlocker>("ScreenBlocker");
    ComponentRegistry::Register<Toggle>("Toggle");
    ComponentRegistry::Register<ScrollView>("ScrollView");
    ComponentRegistry::Register<TweenAlpha>("TweenAlpha");
    ComponentRegistry::Register<TweenScale>("TweenScale");
    ComponentRegistry::Register<TweenPosition>("TweenPosition");
    // The camera code registers its own components, so their names are kept there and not in this
    // list.
    engine::Camera::RegisterComponents();
    ComponentRegistry::Register<TweenColor>("TweenColor");
    ComponentRegistry::Register<TweenRotation>("TweenRotation");
    ComponentRegistry::Register<BoxCollider>("BoxCollider");
    // Here the key differs from the class: templates must say "Texture", not "TextureWidget".
    ComponentRegistry::Register<TextureWidget>("Texture");
    ComponentRegistry::Register<Typewriter>("Typewriter");
    ComponentRegistry::Register<ProgressBar>("ProgressBar");
    ComponentRegistry::Register<Slider>("Slider");
    ComponentRegistry::Register<InputField>("InputField");
    ComponentRegistry::Register<SpringPosition>("SpringPosition");
    ComponentRegistry::Register<Grid>("Grid");
    ComponentRegistry::Register<DragDropItem>("DragDropItem");
    ComponentRegistry::Register<DragDropRoot>("DragDropRoot");
    ComponentRegistry::Register<DragDropSurface>("DragDropSurface");
    // The check makes a repeated call skip the atlas type when it is already registered.
    if (!engine::AssetTypes::IsRegistered<UIAtlas>()) UIAtlas::RegisterAssetType();
    InputRouter::Install();
}

}  // namespace platform::widgets
