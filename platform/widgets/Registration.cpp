#include "platform/widgets/Registration.h"

#include "platform/engine/Template.h"
#include "platform/widgets/Button.h"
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
}

}  // namespace platform::widgets
