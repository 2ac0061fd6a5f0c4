#pragma once
// The base of the map objects that walk (the avatar and the visiting story
// characters). A walker is given a goal cell and reaches it one diagonal cell
// at a time: it aims at the corner of a two-leg route, steps one cell towards
// that aim, walks to the step's cell at its own speed (the subclass's
// per-frame movement), and on arrival asks for the next step. A blocked step
// cell makes it turn away in quarter turns; a walk that asks for more than 60
// steps is given up; a walker that has left the visible map while its goal
// lies on screen re-enters at the edge of the screen.
//
// Grid positions here are cells (X, Y) at the world point (X * cx, Y * cy);
// the walker's current cell is MapObject::data().
#include <cstdint>
#include <optional>
#include <string>

#include "map/TemplateCells.h"
#include "map/objects/MapObject.h"

namespace platform::engine {
class Camera;
}

namespace MapObjects {

class BaseActor : public MapObject {
  public:
    enum class State : std::int32_t {
        dash = 0,
        happy = 1,
        nobi = 2,
        ojigi = 3,
        tane = 4,
        tanedash = 5,
        wait = 6,
        walk = 7,
    };
    // The screen edge a walker has left (flags).
    enum targetRouteDir : std::int32_t { NONE = 0, UP = 1, RIGHT = 2, DOWN = 4, LEFT = 8 };

    // The most step requests one walk may make; the next one gives it up.
    static constexpr std::int32_t kMaxSteps = 60;
    // The order the obstacle test reports for the previous place.
    static constexpr std::int32_t kPreviousPlace = 10000;

    State stateSave = State::wait;
    // The cell walked to; empty while standing.
    std::optional<Tarvel::Map::MapData> goalData;
    // The cell aimed at now (the route corner or a detour); empty when aiming
    // straight at the goal.
    std::optional<Tarvel::Map::MapData> routeData;
    // The next cell, one diagonal step away; empty when no step is under way.
    std::optional<Tarvel::Map::MapData> targetData;
    // The cell on which the last detour started; counts as blocked for the
    // step and detour tests. Never cleared.
    std::optional<Tarvel::Map::MapData> beforeMapData;
    // Step requests since the last arrival or give-up.
    std::int32_t moveActionCnt = 0;
    std::int32_t beforeActionCnt = 0;
    bool avoidFlg = false;

    // The animation state; setting it plays the state's animation, looping,
    // on the first skeleton, then stores it (nothing is stored when the state
    // has no animation).
    State state() const { return stateSave; }
    void set_state(State value);
    // The animation of a state: the member's name. ojigi and values outside
    // the enumeration have none: a std::runtime_error.
    static std::string animationName(State value);

  protected:
    // A walker is never a preview being dragged: it draws by its cell. Its
    // Index names no placed entry.
    BaseActor() { Index = kWalkerIndex; }
    static constexpr std::int32_t kWalkerIndex = -2;

    // A story character: its own route corner when going up, and nothing
    // blocks it.
    virtual bool IsStoryCharacter() const { return false; }

    // Works out the route corner (routeData) towards goalData, unless
    // goalOnlyFlg.
    virtual void routeCal(bool goalOnlyFlg);
    // Route display hooks; empty.
    virtual void DebugMapNaviScreenFrame(platform::engine::Camera* mapCamera) { (void)mapCamera; }
    virtual void DebugMapNaviPop(std::int32_t x, std::int32_t y, std::int32_t colorType,
                                 const std::string& etc, std::int32_t fontSize) {
        (void)x, (void)y, (void)colorType, (void)etc, (void)fontSize;
    }
    virtual void DebugMapNavi(std::int32_t x, std::int32_t y, std::int32_t type,
                              const std::string& etc) {
        (void)x, (void)y, (void)type, (void)etc;
    }
    // Chooses the next step (targetData), recomputing the corner first when
    // routeCalFlg; reaching the goal or passing kMaxSteps ends the walk.
    virtual void checkTarget(bool goalOnlyFlg, bool routeCalFlg);
    // The item code of the placed object on a cell, "aa" for none.
    virtual std::string MapGridCodeCheck(std::int32_t checkX, std::int32_t checkY);
    // -1 when a cell is free for this walker; else the blocking object's
    // Index, or kPreviousPlace for the previous place (when asked to count it).
    virtual std::int32_t MapGridObstacleCheck(std::int32_t checkX, std::int32_t checkY,
                                              bool beforeMapDataCheckFlg);
    // A placed object that can be walked over (PassingType 1) is on the cell.
    virtual bool MapGridPassCheck(std::int32_t checkX, std::int32_t checkY);
    // The walker stands more than three cells beyond an edge of the screen.
    virtual bool PlayerScreenOutCheck(platform::engine::Camera* mapCamera);
    // The walking area: a diamond of 40 cells around (7, 0).
    virtual bool CanMoveCheck(std::int32_t checkX, std::int32_t checkY);
    // Puts a walker that left the screen back at the edge it left, when its
    // goal lies on screen, and starts the route again from there.
    virtual void WarpMapGridFourCorners(platform::engine::Camera* mapCamera);

    // One frame of walking: moves in the plane towards the step target by at
    // most speed x the frame's duration; on arrival (closer than 0.01) the
    // target becomes the current cell, the walker stands exactly on it and
    // asks for the next step (checkTarget with routeCalFlg).
    void walkStep(float speed, bool routeCalFlg);
    // The cell of the walker's world position.
    Tarvel::Map::MapData CellHere() const;
    // The cell of grid position (x, y): its world point's MapData.
    static Tarvel::Map::MapData GridCell(std::int32_t x, std::int32_t y);

  private:
    std::optional<Tarvel::Map::MapData> AvoidDirCheck(std::int32_t checkX, std::int32_t checkY,
                                                      const Tarvel::Map::MapData& currentData,
                                                      std::int32_t dirCnt);
    std::int32_t checkObstacle(std::int32_t checkX, std::int32_t checkY,
                               const Tarvel::Map::MapData& currentData);
    struct ScreenCells {
        Tarvel::Map::MapData topLeft, topRight, bottomRight, bottomLeft;
    };
    std::optional<ScreenCells> screenCells(platform::engine::Camera* mapCamera) const;

    // The last blocked step found a way round.
    bool detoured_ = false;
};

}  // namespace MapObjects
