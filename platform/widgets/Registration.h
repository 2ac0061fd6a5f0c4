#pragma once
// Registers the widget components by name for templates: "Panel", "Label",
// "Sprite", "Button", "Toggle", "ScrollView", "TweenAlpha", "TweenScale",
// "TweenPosition", "BoxCollider", "Grid", "DragDropItem",
// "DragDropRoot", "DragDropSurface", "TweenColor", "TweenRotation", "Texture",
// "Typewriter", "ProgressBar", "Slider", "InputField", "SpringPosition" (and
// the engine's "Camera" and "UiRoot"), registers the UI atlas asset type and
// installs the input router. Call once
// at start-up (again is harmless) before templates that use them are
// instantiated.
namespace platform::widgets {

void RegisterComponents();

}  // namespace platform::widgets
