#pragma once
// Pictures of the farm's objects, one per animation an object plays: fields,
// trees, animals, houses and decorations drawn on their footprint of the
// diamond grid, showing the state the animation stands for (growing, ripe,
// under construction, working, something to collect, idle).
#include <string>
#include <utility>
#include <vector>

#include "tools/content/Art.h"

namespace Tarvel::Content {

// What kind of thing an object is, which decides how it is drawn.
enum class MapKind {
    Field,     // a soil patch with a crop
    Tree,      // a fruit tree
    Animal,    // a farm animal
    Pen,       // an animal house with its yard
    Workshop,  // a building that makes goods
    Building,  // the farm's own buildings and boards (by code)
    Obstacle,  // a rock, a wild tree or a patch of grass to clear
    Deco       // a decoration
};

// One picture of an object: its kind, code and state (the animation name),
// the footprint in cells, the product drawn in it (a crop, fruit or goods).
struct MapLook {
    MapKind kind = MapKind::Deco;
    std::string code;
    std::string name;   // a small sign on buildings
    std::string state;  // the animation name
    std::string product;
    int cellsX = 1, cellsY = 1;
};

// World units of one picture: its width and height, and its centre above the
// footprint's centre. The picture is the footprint's diamond width; its
// bottom edge is the diamond's bottom corner.
struct MapFrame {
    double width = 0, height = 0, y = 0;
};
MapFrame FrameOf(MapKind kind, int cellsX, int cellsY);

// How far a standing object may rise above its footprint's top corner, in
// world units (the same bound the pictures are drawn to).
double RiseOf(MapKind kind, int cellsX, int cellsY);

// The picture of one state, sized for the atlas.
Picture MapPicture(const MapLook& look);

// The watering that opens a locked grass patch, width x height world units
// with the bottom edge's centre as origin: "can" the watering can tipped to
// pour, "spray" the water falling and splashing over the patch. `state`
// "2remove" is the pouring look ("1wait" the can at rest, no water).
Picture WateringPicture(const std::string& part, const std::string& state, double width,
                        double height);

// `picture` scaled down to fit a px-square icon, centred.
Picture IconOf(const Picture& picture, int px);

// Where an object shows the products it holds: `count` places in world units
// from its footprint's centre (on a tree's crown, over a building's roof).
std::vector<std::pair<double, double>> ProductPlaces(MapKind kind, int cellsX, int cellsY,
                                                     int count);

// Whether a product has a drawing of its own (others are shown as a sack).
bool HasGoodsDrawing(const std::string& code);

// A currency's picture ("coin", "gem", "exp", "ticket_a".."ticket_d"), or the heart
// of affection ("heart").
Picture CurrencyPicture(const std::string& code, int px);

// A product as an object's product place shows it, px pixels square; goods
// without a drawing of their own show `label` on a sack.
Picture ProductPicture(const std::string& code, const std::string& label, int px);

}  // namespace Tarvel::Content
