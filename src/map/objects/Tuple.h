#pragma once
// A locked-land patch: a patch of grass over a group of cells that opens at a
// player level. Its blocked cells are written in its template (LockField); the
// player record takes them over when it loads the map, instead of computing a
// footprint. Below its level a tap shows the level it opens at; from then on
// it opens the locked-land dialog, which spends the watering tools; the patch
// then waters and sprays itself, fades to white and is gone.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "map/TemplateCells.h"
#include "map/objects/MapObject.h"

namespace platform::skeleton {
class SkeletonAnimation;
}

namespace MapObjects {

class Tuple : public MapObject {
  public:
    // delete_ stands for the state named delete, a reserved word here.
    enum class State : std::int32_t {
        wait = 0,
        delete_ = 1,
    };

    // The unlock rule of a patch; also the locked-land dialog's parameter.
    struct SendParam {
        std::int32_t Lv = 0;         // the player level that unlocks the patch
        std::int32_t Index = 0;      // the patch's Index once it is on the map
        std::int32_t ItemCount = 0;  // units of each watering tool the unlock spends

        bool operator==(const SendParam&) const = default;
    };

    // From the template: "LevelData" {"Lv", "Index", "ItemCount"}.
    SendParam LevelData;
    // From the template: the patch's own blocked cells ("LockField", cells as
    // Tarvel::Map::ReadCells reads them).
    std::vector<Tarvel::Map::MapData> LockField;

    // A new list with a copy of every cell of LockField, in order, each with
    // Index set to the patch's Index.
    std::vector<Tarvel::Map::MapData> UserLockField() const {
        std::vector<Tarvel::Map::MapData> cells = LockField;
        for (auto& cell : cells) cell.Index = Index;
        return cells;
    }

    // The patch blocks the cells of its template, not a computed footprint.
    std::optional<std::vector<Tarvel::Map::MapData>> OwnLockField() const override {
        return UserLockField();
    }

    void ReadProperties(const nlohmann::json& properties) override {
        MapObject::ReadProperties(properties);
        readTupleProperties(properties);
    }

    State state() const { return stateSave_; }
    // Plays the state's animation, looping, on every skeleton (a skeleton
    // without it is skipped), then stores the state.
    void set_state(State value);
    static std::string animationName(State state);

    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;
    // The clearing effect, once the dialog has spent the tools.
    void executeRemove();
    // The closing fade to white: the grass goes while the screen is white,
    // the patch when the fade ends.
    void executeRemoveCallBack();

    void OnEnter() override;

  private:
    void readTupleProperties(const nlohmann::json& properties);

    State stateSave_ = State::wait;
    platform::skeleton::SkeletonAnimation* joro_ = nullptr;
    platform::skeleton::SkeletonAnimation* spray_ = nullptr;
};

}  // namespace MapObjects
