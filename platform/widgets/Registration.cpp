#include "platform/widgets/Registration.h"

#include "platform/engine/Camera.h"
#include "platform/engine/Template.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/DragDrop.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Tween.h"

namespace platform::widgets {

void RegisterComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<Panel>("Panel");
    ComponentRegistry::Register<Label>("Label");
    ComponentRegistry::Register<Sprite>("Sprite");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<Toggle>("Toggle");
    ComponentRegistry::Register<ScrollView>("ScrollView");
    ComponentRegistry::Register<TweenAlpha>("TweenAlpha");
    ComponentRegistry::Register<TweenScale>("TweenScale");
    ComponentRegistry::Register<TweenPosition>("TweenPosition");
    engine::Camera::RegisterComponents();
    ComponentRegistry::Register<BoxCollider>("BoxCollider");
    ComponentRegistry::Register<Grid>("Grid");
    ComponentRegistry::Register<DragDropItem>("DragDropItem");
    ComponentRegistry::Register<DragDropRoot>("DragDropRoot");
    ComponentRegistry::Register<DragDropSurface>("DragDropSurface");
    InputRouter::Install();
}

}  // namespace platform::widgets
