#pragma once
// One cell of the farm's diamond grid.
//
// A cell (X, Y) lies at the world point (X * cx, Y * cy) with (cx, cy) =
// Define::CellSize(); only cells with X + Y even are tile centres, and every
// constructor makes such a cell. The value also carries the placed object that
// owns it (Index, -1 for none), that object's footprint size and the drawing
// offset of an object of that size standing on the cell.
//
// The value is shared by the player rules and the farm map, so it lives with
// the rules; the map reads cells from its templates (map/TemplateCells.h).
#include <cstdint>

#include "foundation/Define.h"
#include "platform/base/Errors.h"
#include "platform/base/Math.h"
#include "platform/base/Numeric.h"

namespace Tarvel::Map {

// The engine layer that the map camera draws and every map object is on.
inline constexpr const char* MapLayerName = "Map";

struct MapData {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Index = -1;
    platform::engine::Vector2 Size = platform::engine::Vector2::One();
    platform::engine::Vector3 offset = platform::engine::Vector3::Zero();

    // Cell (0, 0) of no object, size 1 x 1.
    MapData() = default;
    // The cell of a world point, of no object, size 1 x 1.
    MapData(float x, float y) : MapData(x, y, -1, platform::engine::Vector2::One()) {}
    MapData(float x, float y, platform::engine::Vector2 size) : MapData(x, y, -1, size) {}
    // Each coordinate divided by the cell size in single precision and rounded
    // to the nearest integer, halves to even; then X moves one step right when
    // X + Y is odd. A coordinate outside the 32-bit range is an
    // OverflowException.
    MapData(float x, float y, std::int32_t index, platform::engine::Vector2 size)
        : Index(index), Size(size) {
        const platform::engine::Vector3 cell = Define::CellSize();
        const float qx = x / cell.x;
        const float qy = y / cell.y;
        X = platform::CheckedRoundEven<std::int32_t>(qx);
        Y = platform::CheckedRoundEven<std::int32_t>(qy);
        if (((static_cast<std::int64_t>(X) + Y) & 1) != 0) X = Step(X, 1);
        offset = OffsetFor(size);
    }

    // Where an object of this footprint is drawn when it stands on the cell.
    platform::engine::Vector3 Position() const {
        const platform::engine::Vector3 cell = Define::CellSize();
        return platform::engine::Vector3{static_cast<float>(X) * cell.x,
                                         static_cast<float>(Y) * cell.y, 0.0f} +
               offset;
    }

    // Renderer order of an object on the cell: nearer the front (smaller Y)
    // draws over the back, and at equal Y the right over the left.
    std::int32_t SortingOrder() const {
        const std::int64_t order =
            static_cast<std::int64_t>(X) - 180 * static_cast<std::int64_t>(Y);
        if (order < INT32_MIN || order > INT32_MAX)
            throw platform::OverflowException("Sorting order outside the 32-bit range");
        return static_cast<std::int32_t>(order);
    }

    // The drawing offset of a footprint size (exact comparison).
    static platform::engine::Vector3 OffsetFor(platform::engine::Vector2 size) {
        const platform::engine::Vector3 cell = Define::CellSize();
        auto is = [&](float w, float h) { return size.x == w && size.y == h; };
        if (is(2, 1) || is(2, 3)) return {-0.5f * cell.x, 0.5f * cell.y, 0.0f};
        if (is(1, 2) || is(3, 2)) return {-0.5f * cell.x, -0.5f * cell.y, 0.0f};
        if (is(2, 2) || is(4, 4)) return {cell.x, 0.0f, 0.0f};
        return platform::engine::Vector3::Zero();
    }

    // A coordinate moved by delta; outside the 32-bit range an OverflowException.
    static std::int32_t Step(std::int32_t value, std::int32_t delta) {
        std::int32_t r = 0;
        if (__builtin_add_overflow(value, delta, &r))
            throw platform::OverflowException("Cell coordinate outside the 32-bit range");
        return r;
    }

    bool operator==(const MapData&) const = default;
};

}  // namespace Tarvel::Map
