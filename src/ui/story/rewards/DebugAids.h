#pragma once
// Aids for checking map objects and drawing in a test scene; no screen of the
// game uses them. MapTest detaches the buildings under it from the player
// record and decorates them with a test picture; GLLine draws a fixed
// diagonal; ShaderColor does nothing.
#include "platform/engine/Component.h"

namespace MapObjects {
class Incubator;
class Unique;
}  // namespace MapObjects

namespace DebugEx {

// Puts the test picture ("bread" of the item atlas, at a third of its size)
// into the five "empty" slots of the building's skeleton.
void Debug(MapObjects::Incubator& building);
void Debug(MapObjects::Unique& building);

}  // namespace DebugEx

class MapTest : public platform::engine::Component {
  protected:
    void OnCreate() override;
    void OnStart() override;
};

class GLLine : public platform::engine::Component {
  protected:
    void OnStart() override;
};

class ShaderColor : public platform::engine::Component {};

void RegisterDebugAids();
