/*
 * Fills in what the shared storage building leaves open for goods: the capacity topic, the trail
 * icon and the request that opens the view.
 */
#pragma once
// The warehouse: the storage building of goods (see StorageBuilding).
#include <cstdint>
#include <string>

#include "map/objects/Silo.h"

namespace MapObjects {

class Warehouse : public StorageBuilding {
  public:
    // The base holds the state as a plain integer, so these numbers are what animationNameOf
    // receives: dev reaches it as 1.
    enum class State : std::int32_t {
        wait = 0,
        dev = 1,
    };
    State state() const { return static_cast<State>(stateValue()); }
    void set_state(State value) { setStateValue(static_cast<std::int32_t>(value)); }
    static std::string animationName(State state) {
        return animationNameOf(static_cast<std::int32_t>(state));
    }

  protected:
    ::Data::User::Target topic() const override { return ::Data::User::Target::MaxWarehouse; }
    Tarvel::Map::IconTarget trailTarget() const override {
        return Tarvel::Map::IconTarget::WAREHOUSE;
    }
    void open(platform::engine::Vector3 viewport, std::int32_t index) override {
        Tarvel::Map::Screen().Request(Ask::OpenBuilding{Ask::Building::Warehouse, viewport, index});
    }
};

}  // namespace MapObjects
