// The grid cell: world point to cell, drawing position and order, and cells
// written in templates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "map/TemplateCells.h"
#include "platform/base/Errors.h"

namespace {

using platform::engine::Vector2;
using platform::engine::Vector3;
using Tarvel::Map::MapData;

// Pins down the arithmetic that turns a world point into a grid cell and a cell into a place and
// an order on screen. The constructor divides the point by the cell size, rounds, and steps X on
// by one when X + Y is odd. Position then adds a shift that depends on the size, while
// SortingOrder works from X and Y. ReadCells fills the same fields from JSON. cx and cy convert
// the tables, written in cells, to world units.
const float cx = Tarvel::Define::CellSize().x;
const float cy = Tarvel::Define::CellSize().y;

TEST(MapDataTest, CellSizeIsTheGridStep) {
    EXPECT_NEAR(cx, 0.9246992f, 1e-6f);
    EXPECT_NEAR(cy, 0.4758686f, 1e-6f);
}

TEST(MapDataTest, WorldPointToCell) {
    struct Case {
        float qx, qy;  // the point in cells
        std::int32_t X, Y;
    };
    // Rounding comes first, then the parity step: (0.4, -2.6) rounds to (0, -3), an odd sum, so X
    // becomes 1; (-2.5, 0.5) rounds to (-2, 0), an even sum, and stays.
    const Case cases[] = {
        {0.5f, 0, 0, 0},  // a half goes to the even neighbour
        {1, 0, 2, 0},     // an odd sum moves X one step right
        {-2.5f, 0.5f, -2, 0}, {-3.5f, 0, -4, 0},    {2.5f, 0, 2, 0},
        {3.5f, 0, 4, 0},      {1, 1, 1, 1},  // an even sum stays
        {0, 1, 1, 1},                        // never Y, never a decrement
        {-1, 0, 0, 0},        {0.4f, -2.6f, 1, -3},
    };
    for (const auto& c : cases) {
        const MapData d(c.qx * cx, c.qy * cy);
        EXPECT_EQ(d.X, c.X) << c.qx << "," << c.qy;
        EXPECT_EQ(d.Y, c.Y) << c.qx << "," << c.qy;
        // Neither an index nor a size was given, so the defaults of -1 and 1 x 1 apply.
        EXPECT_EQ(d.Index, -1);
        EXPECT_EQ(d.Size, Vector2::One());
    }
    const MapData sized(0, 0, Vector2{3, 2});
    EXPECT_EQ(sized.Index, -1);
    EXPECT_EQ(sized.Size, (Vector2{3, 2}));
    const MapData owned(0, 0, 9, Vector2{2, 2});
    EXPECT_EQ(owned.Index, 9);
    EXPECT_EQ(owned.offset, (Vector3{cx, 0, 0}));
}

TEST(MapDataTest, DrawingPositionBySize) {
    // Cell 1 has an odd sum and steps to 2, so the drawing position is a whole cx away from the
    // point that was given.
    EXPECT_EQ(MapData(1 * cx, 0).Position(), (Vector3{2 * cx, 0, 0}));
    struct Case {
        Vector2 size;
        Vector3 at;  // drawn at, for the cell (4, 0)
    };
    // Measured from cell (4, 0): equal even sides shift by a whole cx and two odd sides by
    // nothing. One even side shifts half a cell to the left, and half a cell up if it is the first
    // side or down if it is the second. 4 x 2 is even on both sides but unequal, and gets no
    // shift.
    const Case cases[] = {
        {{2, 2}, {5 * cx, 0, 0}},
        {{4, 4}, {5 * cx, 0, 0}},
        {{3, 3}, {4 * cx, 0, 0}},
        {{1, 1}, {4 * cx, 0, 0}},
        {{2, 1}, {3.5f * cx, 0.5f * cy, 0}},
        {{2, 3}, {3.5f * cx, 0.5f * cy, 0}},
        {{1, 2}, {3.5f * cx, -0.5f * cy, 0}},
        {{3, 2}, {3.5f * cx, -0.5f * cy, 0}},
        {{4, 2}, {4 * cx, 0, 0}},
    };
    for (const auto& c : cases) {
        const MapData d(4 * cx, 0, c.size);
        EXPECT_EQ(d.X, 4);
        EXPECT_NEAR(d.Position().x, c.at.x, 1e-5f) << c.size.x << "x" << c.size.y;
        EXPECT_NEAR(d.Position().y, c.at.y, 1e-5f) << c.size.x << "x" << c.size.y;
        EXPECT_EQ(d.Position().z, 0.0f);
    }
}

TEST(MapDataTest, SortingOrder) {
    // The order is X - 180 * Y, so (2, -1) gives 2 + 180 = 182 and (4, 2) gives 4 - 360 = -356. A
    // higher Y is drawn further back.
    const std::pair<std::pair<std::int32_t, std::int32_t>, std::int32_t> cases[] = {
        {{2, -1}, 182}, {{0, 1}, -180}, {{-3, 0}, -3}, {{4, 2}, -356}};
    for (const auto& [cell, order] : cases) {
        MapData d;
        d.X = cell.first;
        d.Y = cell.second;
        EXPECT_EQ(d.SortingOrder(), order);
    }
    MapData far;
    // 180 * 20000000 is 3.6 billion, past the 32-bit range. A wrapped result would draw the object
    // at a wrong depth, so it has to throw.
    far.Y = 20000000;
    EXPECT_THROW(far.SortingOrder(), platform::OverflowException);
}

TEST(MapDataTest, PointsOutsideTheGridAreRefused) {
    // Converting a float that does not fit, or a NaN, to an integer is undefined in C++, so the
    // range has to be checked before the conversion.
    EXPECT_THROW(MapData(1e30f, 0), platform::OverflowException);
    EXPECT_THROW(MapData(0, -1e30f), platform::OverflowException);
    EXPECT_THROW(MapData(std::numeric_limits<float>::quiet_NaN(), 0), platform::OverflowException);
    EXPECT_THROW(MapData::Step(std::numeric_limits<std::int32_t>::max(), 1),
                 platform::OverflowException);
}

TEST(MapDataTest, CellsWrittenInTemplates) {
    const auto p = nlohmann::json::parse(R"({
        "cells": [ { "X": 2, "Y": 0 },
                   { "X": 3, "Y": 1, "Index": 4, "Size": [2, 1], "offset": [0.5, 0.25, 0] } ] })");
    const auto cells = Tarvel::Map::ReadCells(p, "cells");
    ASSERT_EQ(cells.size(), 2u);
    MapData first;  // defaults but for X
    first.X = 2;
    EXPECT_EQ(cells[0], first);
    EXPECT_EQ(cells[1].Index, 4);
    EXPECT_EQ(cells[1].Size, (Vector2{2, 1}));
    EXPECT_EQ(cells[1].offset, (Vector3{0.5f, 0.25f, 0}));
    // A missing key means no cells, while a key with the wrong content is an error, as below.
    EXPECT_TRUE(Tarvel::Map::ReadCells(p, "absent").empty());

    // In turn: not a list, Y missing, Y as text, an element that is no object, and Size as text. Y
    // has no default, unlike Index, Size and offset.
    for (const char* bad : {R"({"cells": 3})", R"({"cells": [ { "X": 1 } ]})",
                            R"({"cells": [ { "X": 1, "Y": "2" } ]})", R"({"cells": [ 7 ]})",
                            R"({"cells": [ { "X": 1, "Y": 2, "Size": "2x1" } ]})"})
        EXPECT_THROW(Tarvel::Map::ReadCells(nlohmann::json::parse(bad), "cells"),
                     platform::FormatException)
            << bad;
}

}  // namespace
