/*
 * Moves a walker over the grid one diagonal cell at a time. checkTarget puts the next step into
 * targetData, walkStep carries the walker there frame by frame, and arrival calls checkTarget
 * again until the goal is met or the step count runs out. routeCal supplies a corner that splits
 * the way into two diagonal legs, and checkObstacle replaces that corner with a neighbouring cell
 * when a step is blocked. routeCal starts from the world position but checkTarget from data(), so
 * code that relocates a walker sets both before asking for a step.
 */
#include "map/actors/BaseActor.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "core/DataManager.h"
#include "foundation/Define.h"
#include "map/Map.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

using platform::engine::Vector3;
using Tarvel::Map::MapData;

namespace {

// Null while there is no map; the obstacle test then reports the cell as free.
const std::vector<MapData>* LockField() {
    auto* map = Tarvel::Map::Map::Instance();
    return map ? &map->LockField : nullptr;
}

// The master item of a placed entry of the displayed record; empty when the
// entry or its row is missing.
std::optional<::Data::Item> PlacedItem(std::int32_t index) {
    const auto& user = Tarvel::DataManager::Instance().User();
    if (index < 0 || !user || !user->Mapping()) return std::nullopt;
    const auto& mapping = *user->Mapping();
    if (index >= mapping.Count()) return std::nullopt;
    return mapping.Get(index).Item();
}

// A blocked cell lies on a grid position when its drawing point is that
// position's world point.
bool IsOn(const MapData& cell, Vector3 point) {
    return Vector3::Distance(cell.Position(), point) < 0.00001f;
}

Vector3 GridPoint(std::int32_t x, std::int32_t y) {
    const Vector3 cell = Tarvel::Define::CellSize();
    return {static_cast<float>(x) * cell.x, static_cast<float>(y) * cell.y, 0};
}

}  // namespace

std::string BaseActor::animationName(State value) {
    switch (value) {
        case State::dash:
            return "dash";
        case State::happy:
            return "happy";
        case State::nobi:
            return "nobi";
        case State::tane:
            return "tane";
        case State::tanedash:
            return "tanedash";
        case State::wait:
            return "wait";
        case State::walk:
            return "walk";
        default:
            throw std::runtime_error("no animation for walker state " +
                                     std::to_string(static_cast<int>(value)));
    }
}

void BaseActor::set_state(State value) {
    // Looked up first because it throws for a state without an animation: neither the skeleton nor
    // stateSave has changed by then.
    const auto name = animationName(value);
    const auto skeletons = skeletonAnimations();
    if (!skeletons.empty()) SkeletonEx::SetAnimation(skeletons.front(), name, true);
    stateSave = value;
}

void BaseActor::walkStep(float speed, bool routeCalFlg) {
    if (!targetData) return;
    auto& t = GetTransform();
    const Vector3 target = targetData->Position();
    Vector3 p = t.Position();
    p.z = 0;
    const Vector3 d = target - p;
    const float distance = d.Magnitude();
    const float step = speed * platform::engine::Engine::DeltaTime();
    // Landing on a target within reach prevents overshooting and a division by zero at distance 0.
    // At speed 5 and a frame of 0.02 s the step is 0.1, so from 0.5 away the walker covers a fifth
    // of the way.
    p = distance <= step ? target : p + d * (step / distance);
    t.SetPosition(p);
    if (Vector3::Distance(p, target) < 0.01f) {
        // Stored before checkTarget, which takes data() as its starting cell and may replace or
        // clear targetData.
        set_data(*targetData);
        t.SetPosition(target);
        checkTarget(false, routeCalFlg);
    }
}

MapData BaseActor::CellHere() const {
    const Vector3 p = GetTransform().Position();
    return MapData(p.x, p.y);
}

MapData BaseActor::GridCell(std::int32_t x, std::int32_t y) {
    const Vector3 p = GridPoint(x, y);
    return MapData(p.x, p.y);
}

void BaseActor::routeCal(bool goalOnlyFlg) {
    const MapData c = CellHere();
    avoidFlg = goalOnlyFlg;
    // Leaves routeData alone, so the detour cell that checkObstacle has just put there stays the
    // aim.
    if (goalOnlyFlg) return;
    routeData.reset();
    if (!goalData) return;
    const MapData& g = *goalData;
    // On a diagonal leg X and Y change by equal amounts, and h is the length of one leg. The four
    // cases differ in which leg comes first.
    const std::int32_t dX = g.X - c.X;
    const std::int32_t dY = g.Y - c.Y;
    std::int32_t kx = 0, ky = 0;
    if (std::abs(dY) > std::abs(dX) && dY < 0) {
        const std::int32_t h = (dX - dY) / 2;
        kx = IsStoryCharacter() ? g.X - h : c.X + h;
        ky = c.Y - h;
    } else if (std::abs(dY) > std::abs(dX)) {
        // From (0, 0) to (2, 6) h is 4 and the corner (-2, 2); the second leg then adds (4, 4).
        const std::int32_t h = (dX + dY) / 2;
        kx = g.X - h;
        ky = g.Y - h;
    } else if (dX > 0) {
        // From (0, 0) to (6, 2) h is 4 and the corner (4, 4); the second leg then adds (2, -2).
        const std::int32_t h = (dX + dY) / 2;
        kx = c.X + h;
        ky = c.Y + h;
    } else {
        // From (0, 0) to (-6, 2) h is 4 and the corner (-2, -2). A goal on the walker's own cell
        // also comes here: h is 0 and the corner is the goal itself.
        const std::int32_t h = (dY - dX) / 2;
        kx = g.X + h;
        ky = g.Y - h;
    }
    routeData = GridCell(kx, ky);
}

void BaseActor::checkTarget(bool goalOnlyFlg, bool routeCalFlg) {
    if (routeCalFlg) routeCal(goalOnlyFlg);
    // A copy, because a detour calls set_data and this method again while c is still in use.
    const MapData c = data();
    // The corner or detour cell has been reached, so the goal becomes the aim again.
    if (routeData && routeData->X == c.X && routeData->Y == c.Y) routeData.reset();
    // Also a copy: the resets below do not empty it.
    const std::optional<MapData> aim = routeData ? routeData : goalData;
    if (!aim) return;
    // Counts requests, not cells gained: the 60th still passes and the 61st gives up. Emptying
    // goalData is what halts Player and Hero, whose OnUpdate tests it.
    if (++moveActionCnt > kMaxSteps) {
        goalData.reset();
        routeData.reset();
        set_state(State::wait);
        moveActionCnt = 0;
        targetData.reset();
    }
    auto& t = GetTransform();
    std::int32_t sx = 0, sy = 0;
    // Both coordinates change even when the aim is level with the walker: from (2, 2) to (4, 2)
    // the steps are (3, 1) and (4, 2). Steps to the right turn the figure half round its y axis.
    if (aim->X > c.X) {
        sx = c.X + 1;
        sy = aim->Y > c.Y ? c.Y + 1 : c.Y - 1;
        t.SetLocalEulerAngles({0, 180, 0});
    } else if (aim->X < c.X) {
        sx = c.X - 1;
        sy = aim->Y > c.Y ? c.Y + 1 : c.Y - 1;
        t.SetLocalEulerAngles(Vector3::Zero());
    } else if (aim->Y > c.Y) {
        // An aim in the same column is reached by swinging out to the left: from (2, 2) to (2, 4)
        // the way goes over (1, 3).
        sx = c.X - 1;
        sy = c.Y + 1;
        t.SetLocalEulerAngles(Vector3::Zero());
    } else if (aim->Y < c.Y) {
        sx = c.X - 1;
        sy = c.Y - 1;
        t.SetLocalEulerAngles(Vector3::Zero());
    } else {
        // Only the goal can be met here, since a reached corner was dropped above. Zeroing the
        // count gives the next walk its full number of requests.
        set_state(State::wait);
        moveActionCnt = 0;
        goalData.reset();
        targetData.reset();
        return;
    }
    DebugMapNavi(sx, sy, 0, "step");
    auto stepTo = [](std::int32_t x, std::int32_t y) {
        MapData step;
        step.X = x;
        step.Y = y;
        step.Index = 0;
        return step;
    };
    // When a detour is found, checkObstacle has already set targetData through its nested
    // checkTarget, so neither branch touches it.
    if (checkObstacle(sx, sy, c) == -1) {
        targetData = stepTo(sx, sy);
    } else if (!detoured_) {
        // No way round: stand on the cell and ask again at the next arrival
        // (every frame), until the walk is given up. A walk blocked at its
        // first step stands the same way instead of waiting with no step.
        targetData = stepTo(c.X, c.Y);
    }
}

std::int32_t BaseActor::checkObstacle(std::int32_t checkX, std::int32_t checkY,
                                      const MapData& currentData) {
    const std::int32_t r = MapGridObstacleCheck(checkX, checkY, true);
    if (r == -1) return -1;
    const auto detour = AvoidDirCheck(checkX, checkY, currentData, 0);
    if (detour) {
        // The cell being left is recorded before the nested checkTarget tests its step, so that
        // the walker does not turn straight back to it. Passing goalOnlyFlg as true keeps the
        // detour as the aim.
        beforeMapData = currentData;
        routeData = detour;
        set_data(CellHere());
        checkTarget(true, true);
    }
    // Written after the nested checkTarget, which can pass through this method itself and set the
    // flag for its own step.
    detoured_ = detour.has_value();
    if (beforeMapData) beforeActionCnt = moveActionCnt;
    return r;
}

std::optional<MapData> BaseActor::AvoidDirCheck(std::int32_t checkX, std::int32_t checkY,
                                                const MapData& currentData, std::int32_t dirCnt) {
    // A quarter turn anticlockwise per call, at most three.
    if (++dirCnt >= 4) return std::nullopt;
    // Around (0, 0) with (1, 1) blocked, the cells tried are (-1, 1), (-1, -1) and (1, -1); the
    // fourth call gives up.
    const std::int32_t newX = currentData.Y < checkY ? currentData.X - 1 : currentData.X + 1;
    const std::int32_t newY = currentData.X < checkX ? currentData.Y + 1 : currentData.Y - 1;
    if (MapGridObstacleCheck(newX, newY, true) == -1) return GridCell(newX, newY);
    return AvoidDirCheck(newX, newY, currentData, dirCnt);
}

std::int32_t BaseActor::MapGridObstacleCheck(std::int32_t checkX, std::int32_t checkY,
                                             bool beforeMapDataCheckFlg) {
    if (IsStoryCharacter()) return -1;
    if (beforeMapDataCheckFlg && beforeMapData && beforeMapData->X == checkX &&
        beforeMapData->Y == checkY)
        return kPreviousPlace;
    const auto* cells = LockField();
    if (!cells) return -1;
    const Vector3 point = GridPoint(checkX, checkY);
    for (const auto& cell : *cells) {
        if (cell.Index < 0 || !IsOn(cell, point)) continue;
        // A passable or unresolved item does not end the search, because another cell at the same
        // point may hold a blocking one.
        const auto item = PlacedItem(cell.Index);
        if (item && item->PassingType != 1) return cell.Index;
    }
    return -1;
}

bool BaseActor::MapGridPassCheck(std::int32_t checkX, std::int32_t checkY) {
    const auto* cells = LockField();
    if (!cells) return false;
    const Vector3 point = GridPoint(checkX, checkY);
    for (const auto& cell : *cells) {
        if (cell.Index < 0 || !IsOn(cell, point)) continue;
        const auto item = PlacedItem(cell.Index);
        if (item && item->PassingType == 1) return true;
    }
    return false;
}

std::string BaseActor::MapGridCodeCheck(std::int32_t checkX, std::int32_t checkY) {
    const auto* cells = LockField();
    if (!cells) return "aa";
    const Vector3 point = GridPoint(checkX, checkY);
    for (const auto& cell : *cells) {
        // The first cell on the point decides, even an empty one, whereas the two checks above go
        // on to later cells.
        if (!IsOn(cell, point)) continue;
        if (cell.Index < 0) return "aa";
        const auto item = PlacedItem(cell.Index);
        return item ? std::string(item->Code) : "aa";
    }
    return "aa";
}

bool BaseActor::CanMoveCheck(std::int32_t checkX, std::int32_t checkY) {
    // Widened to 64 bits so that neither the subtraction nor abs can overflow at the ends of the
    // 32-bit range. (47, 0) is just inside, (48, 0) outside.
    return std::abs(static_cast<std::int64_t>(checkX) - 7) +
               std::abs(static_cast<std::int64_t>(checkY)) <=
           40;
}

std::optional<BaseActor::ScreenCells> BaseActor::screenCells(
    platform::engine::Camera* mapCamera) const {
    if (!mapCamera) return std::nullopt;
    // The view's edges are taken at the walker's own distance from the camera. Two opposite
    // corners are projected and the other two combined from their coordinates.
    const float d =
        Vector3::Distance(GetTransform().Position(), mapCamera->GetTransform().Position());
    const Vector3 bl = mapCamera->ViewportToWorldPoint({0, 0, d});
    const Vector3 tr = mapCamera->ViewportToWorldPoint({1, 1, d});
    return ScreenCells{MapData(bl.x, tr.y), MapData(tr.x, tr.y), MapData(tr.x, bl.y),
                       MapData(bl.x, bl.y)};
}

bool BaseActor::PlayerScreenOutCheck(platform::engine::Camera* mapCamera) {
    const auto screen = screenCells(mapCamera);
    if (!screen) return false;
    const MapData& p = data();
    // With the left edge at X = -10, a walker at -13 still counts as on screen and one at -14 as
    // out.
    return p.X < screen->topLeft.X - 3 || p.X > screen->bottomRight.X + 3 ||
           p.Y > screen->topLeft.Y + 3 || p.Y < screen->bottomRight.Y - 3;
}

void BaseActor::WarpMapGridFourCorners(platform::engine::Camera* mapCamera) {
    const auto screen = screenCells(mapCamera);
    if (!screen || !goalData) return;
    const MapData& tl = screen->topLeft;
    const MapData& tr = screen->topRight;
    const MapData& br = screen->bottomRight;
    const MapData& bl = screen->bottomLeft;
    const MapData p = data();
    targetRouteDir dir = NONE;
    // Y is tested first, so a walker beyond a corner of the screen re-enters from above or below.
    if (p.Y > tl.Y)
        dir = UP;
    else if (p.Y < br.Y)
        dir = DOWN;
    else if (p.X < tl.X)
        dir = LEFT;
    else if (p.X > br.X)
        dir = RIGHT;
    if (dir == NONE) return;
    const MapData& g = *goalData;
    // The comparisons are strict: with the goal on an edge cell the walker stays where it is.
    if (!(br.Y < g.Y && g.Y < tl.Y && tl.X < g.X && g.X < br.X)) return;

    // The first free position of a row (fixed y) or a column (fixed x),
    // trying at most `count` positions from its first end.
    auto searchRow = [&](std::int32_t y, std::int32_t from, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i)
            if (MapGridObstacleCheck(from + i, y, true) == -1)
                return std::optional(GridCell(from + i, y));
        return std::optional<MapData>();
    };
    auto searchColumn = [&](std::int32_t x, std::int32_t from, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i)
            if (MapGridObstacleCheck(x, from + i, true) == -1)
                return std::optional(GridCell(x, from + i));
        return std::optional<MapData>();
    };
    std::optional<MapData> entry;
    switch (dir) {
        case UP:
            // A walker still within the screen's columns keeps its column, without an obstacle
            // test. Otherwise the row is searched from tl.X up to tr.X - 1.
            entry = tl.X <= p.X && p.X <= tr.X ? std::optional(GridCell(p.X, tr.Y))
                                               : searchRow(tr.Y, tl.X, tr.X - tl.X);
            break;
        case DOWN:
            entry = tl.X <= p.X && p.X <= tr.X ? std::optional(GridCell(p.X, br.Y))
                                               : searchRow(br.Y, tl.X, tr.X - tl.X);
            break;
        case RIGHT:
            entry = br.Y <= p.Y && p.Y <= tl.Y ? std::optional(GridCell(tr.X, p.Y))
                                               : searchColumn(tr.X, bl.Y, tl.Y - bl.Y);
            break;
        default:
            entry = br.Y <= p.Y && p.Y <= tl.Y ? std::optional(GridCell(tl.X, p.Y))
                                               : searchColumn(tl.X, bl.Y, tl.Y - bl.Y);
            break;
    }
    // The float arguments mean the world point (1, 1), as in CellHere, and not the grid position.
    const MapData cell = entry ? *entry : MapData(1.0f, 1.0f);
    // The position comes first because CellHere reads it, and checkTarget needs both position and
    // data() at the new place to replace the old step.
    GetTransform().SetPosition(cell.Position());
    set_data(CellHere());
    checkTarget(false, true);
}

}  // namespace MapObjects
