#pragma once
// The player's dressed avatar. On the farm a tap on free ground inside the
// walking area makes it run there; in the wardrobe it is only dressed.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "data/records/Item.h"
#include "data/records/PlayerState.h"
#include "map/actors/BaseActor.h"

namespace platform::engine {
class Camera;
}

namespace MapObjects {

class Player : public BaseActor {
  public:
    // The farm's map camera, found when the avatar starts on the farm.
    platform::engine::Camera* mapCamera = nullptr;
    // World units per second.
    float speed = 2;

    // Dresses the avatar: repaints the first skeleton's first atlas with the
    // worn parts.
    void Load(const ::Data::Avatar& avatar);
    // Repaints one wardrobe part on that atlas.
    void ChangeParts(const Tarvel::String& code, ::Data::ItemCategory category);

    void OnEnter() override;
    // The cell's order, one lower unless a walkable object stands on the
    // cell (the avatar then draws in front of it). The current cell stays
    // the cell last arrived at.
    void CheckOrderLayer() override;
    // The avatar ignores placement notifications.
    void SetMapState(MapState state, const ::Data::Item& item) override {
        (void)state;
        (void)item;
    }
    // Takes a tap inside the walking area: the avatar runs there.
    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;

    // The map camera's world points of the screen corners, y mirrored.
    platform::engine::Vector3 getScreenTopLeft() const;
    platform::engine::Vector3 getScreenBottomRight() const;

    // Reads "speed" besides the map object's values.
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnUpdate() override;
};

}  // namespace MapObjects
