/*
 * Gives each request its log name and supplies the default handling used without a farm screen:
 * the request is logged as unanswered, and a path animation's end callback runs at once.
 */
#include "map/MapScreen.h"

#include <array>

#include "platform/base/Log.h"

namespace Tarvel::Map {

std::string_view KindOf(const MapRequest& request) {
    // Names stand in the order of the MapRequest alternatives: CloseBuildMenu is alternative 1 and
    // reads kNames[1]. A new kind needs its name at the same position, or later kinds are logged
    // wrongly.
    static constexpr std::array<std::string_view, std::variant_size_v<MapRequest>> kNames{
        "ClosePopups",   "CloseBuildMenu", "CloseBalloon", "CloseMoveBar",   "Toast",
        "ShowCost",      "ShowError",      "OpenBalloon",  "OpenHarvest",    "AddSlot",
        "OpenBoard",     "CloseBoard",     "BoardReward",  "MissionWarning", "TargetHero",
        "OpenBuilding",  "OpenTuple",      "OpenMoveBar",  "ShowStatus",     "ShowSlotStatus",
        "OpenBuildMenu", "TapPlease",      "BarnFinger",   "HintsOff",       "OpenDialog",
        "OpenConfirm",   "FlyIcon",        "PlayPath",     "GrassRemoved",   "PlantAnimation"};
    return kNames[request.index()];
}

void LogUnanswered(const MapRequest& request) {
    platform::engine::Log::Warning("map request " + std::string(KindOf(request)) +
                                   ": nothing on the screen answers it");
}

void MapScreen::Request(MapRequest request) {
    LogUnanswered(request);
    // A path animation nobody plays ends at once, so that what waits on it
    // goes on.
    if (auto* path = std::get_if<Ask::PlayPath>(&request))
        if (path->end) path->end();
}

}  // namespace Tarvel::Map
