/*
 * Answers three questions about farm map items: which cells an object covers, whether the build
 * shop offers its kind, and which template draws it. GetLockField moves the object's world
 * position to a base cell and adds the fixed offsets of the footprint for its size. The two
 * category tests are separate lists that differ on purpose of use, so a new kind has to be
 * considered in both.
 */
#include "data/DataExMap.h"

#include "data/CoreServices.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "data/MapPiece.h"
#include "platform/base/Errors.h"

namespace Tarvel::DataEx {

namespace {

using ::Data::ItemCategory;
using Tarvel::Map::MapData;
using Offset = std::pair<std::int32_t, std::int32_t>;

// Obstacle and Tuple cover ground although IsMapShop refuses them; Animal is the reverse, sold but
// covering nothing.
bool CoversGround(ItemCategory category) {
    if (::Data::IsDecoCategory(category)) return true;
    switch (category) {
        case ItemCategory::Field:
        case ItemCategory::Tree:
        case ItemCategory::Barn:
        case ItemCategory::Incubator:
        case ItemCategory::Obstacle:
        case ItemCategory::Unique:
        case ItemCategory::Tuple:
            return true;
        default:
            return false;
    }
}

// Footprints as offsets from the base cell, in list order, by size; tested in
// this order.
struct Shape {
    std::int32_t w;
    std::int32_t h;
    std::vector<Offset> cells;
};

// Each list holds w times h cells, and in every offset the two numbers are both even or both odd.
// Keep both properties when adding a size, and raise the array's length with it.
const std::array<Shape, 8>& Shapes() {
    static const std::array<Shape, 8> shapes = {{
        {2, 1, {{0, 0}, {1, -1}}},
        {1, 2, {{0, 0}, {1, 1}}},
        {3, 3, {{0, 2}, {1, 1}, {2, 0}, {-1, 1}, {0, 0}, {1, -1}, {-2, 0}, {-1, -1}, {0, -2}}},
        {2, 2, {{0, 0}, {-1, -1}, {-2, 0}, {-1, 1}}},
        {3, 2, {{0, 0}, {1, 1}, {1, -1}, {2, 0}, {2, -2}, {3, -1}}},
        {2, 3, {{0, 0}, {1, -1}, {1, 1}, {2, 0}, {2, 2}, {3, 1}}},
        {4,
         4,
         {{-1, 3},
          {0, 2},
          {1, 1},
          {2, 0},
          {-2, 2},
          {-1, 1},
          {0, 0},
          {1, -1},
          {-3, 1},
          {-2, 0},
          {-1, -1},
          {0, -2},
          {-4, 0},
          {-3, -1},
          {-2, -2},
          {-1, -3}}},
        {5, 5, {{0, 4},  {1, 3},  {2, 2},  {3, 1},   {4, 0},   {-1, 3},  {0, 2},  {1, 1},  {2, 0},
                {3, -1}, {-2, 2}, {-1, 1}, {0, 0},   {1, -1},  {2, -2},  {-3, 1}, {-2, 0}, {-1, -1},
                {0, -2}, {1, -3}, {-4, 0}, {-3, -1}, {-2, -2}, {-1, -3}, {0, -4}}},
    }};
    return shapes;
}

// Item codes that may name a template: a plain file name.
bool IsPlainName(const Tarvel::String& code) {
    if (code.IsNullOrEmpty() || code.size() > 128) return false;
    for (const char c : code.view()) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::vector<MapData> GetLockField(const ::Data::Item& item,
                                  const Tarvel::Map::MapPiece* mapObject) {
    std::vector<MapData> cells;
    // Leaves before the size and the map object are looked at, so kinds that cover no ground may
    // come with a null map object.
    if (!CoversGround(item.Category)) return cells;

    const auto size = item.Size();
    if (!size)
        throw platform::InvalidOperationException("The item '" + item.Code.str() +
                                                  "' has no footprint size");
    const std::int32_t w = size->x;
    const std::int32_t h = size->y;
    if (!mapObject) throw platform::ArgumentNullException("mapObject");

    const platform::engine::Vector3 cell = Tarvel::Define::CellSize();
    const platform::engine::Vector3 position = mapObject->WorldPosition();
    float px = position.x;
    float py = position.y;
    // Each shift is the average offset of that footprint with its sign reversed. For 3 by 2 the
    // six offsets average 1.5 and -0.5, hence -1.5 cells in x and +0.5 in y. Changing a list in
    // Shapes for one of these four sizes means changing its shift as well. Other sizes use the
    // object's position as the base cell directly.
    if (w == 2 && h == 1) {
        px -= 0.5f * cell.x;
        py += 0.5f * cell.y;
    } else if (w == 1 && h == 2) {
        px -= 0.5f * cell.x;
        py -= 0.5f * cell.y;
    } else if (w == 3 && h == 2) {
        px -= 1.5f * cell.x;
        py += 0.5f * cell.y;
    } else if (w == 2 && h == 3) {
        px -= 1.5f * cell.x;
        py -= 0.5f * cell.y;
    }

    const platform::engine::Vector2 sizeF{static_cast<float>(w), static_cast<float>(h)};
    MapData base(px, py, mapObject->Index, sizeF);
    base.offset = platform::engine::Vector3::Zero();

    for (const Shape& shape : Shapes()) {
        if (shape.w != w || shape.h != h) continue;
        cells.reserve(shape.cells.size());
        for (const auto& [dx, dy] : shape.cells) {
            // Copying the base gives every cell the same Index, size and zero offset; only X and Y
            // differ.
            MapData c = base;
            // Steps are counted from the base, not from the previous cell, so the order of the
            // list affects only the order of the result.
            c.X = MapData::Step(base.X, dx);
            c.Y = MapData::Step(base.Y, dy);
            cells.push_back(c);
        }
        return cells;
    }
    // Reached by 1 by 1 and by any size without a list, such as 6 by 1: only the base cell is
    // returned.
    cells.push_back(base);
    return cells;
}

bool IsMapShop(ItemCategory category) {
    if (::Data::IsDecoCategory(category)) return true;
    switch (category) {
        case ItemCategory::Field:
        case ItemCategory::Tree:
        case ItemCategory::Animal:
        case ItemCategory::Barn:
        case ItemCategory::Incubator:
        case ItemCategory::Unique:
            return true;
        default:
            return false;
    }
}

Tarvel::TemplateHandle CreateObject(const ::Data::Item& item) {
    // An unfit code returns before the services are asked, so this path works even with none
    // installed. A code "tree_01" would load "map/tree_01".
    if (!IsPlainName(item.Code)) return nullptr;
    return CoreServices::Get()->LoadTemplate(std::string(MapTemplateFolder) + "/" +
                                             item.Code.str());
}

}  // namespace Tarvel::DataEx
