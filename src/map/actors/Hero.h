#pragma once
// A story character visiting the own farm: it stands on a spot or walks
// between a spot and a gateway, walking through every object. A tap plays
// one of its voice lines and opens the favourite-character dialog.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "map/actors/BaseActor.h"
#include "platform/physics2d/Collider2D.h"

namespace MapObjects {

class Hero : public BaseActor, public platform::physics2d::TriggerReceiver2D {
  public:
    // The character's code (template "heroCode").
    std::string heroCode;
    // World units per second (template "speed").
    float speed = 5;
    // Run once when the walk under way ends.
    std::function<void()> onCompleted;

    // Stands on a cell.
    void Init(const Tarvel::Map::MapData& cell);
    // Walks to a cell; completed runs once the walk ends (arrival or give-up).
    void Moved(const Tarvel::Map::MapData& cell, std::function<void()> completed = {});

    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;

    // Two characters meeting within one cell: the one that has walked longer
    // keeps walking, the other gives its walk up at its next step.
    void OnTriggerEnter2D(platform::physics2d::Collider2D& self,
                          platform::physics2d::Collider2D& other) override;

    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    bool IsStoryCharacter() const override { return true; }
    void OnUpdate() override;
};

}  // namespace MapObjects
