#pragma once
// A farm scene built in code: the map with its camera and areas, a ground
// piece of diamond tiles, placed objects drawn with placeholder pictures, the
// walkers' spots with the avatar and visiting characters, and a gateway. The
// play program draws it, the golden-image test checks one small farm and the
// map benchmarks measure a large one. Every picture is made in code
// (ArtKit), the same on every run.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Define.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/Piece.h"
#include "map/Registration.h"
#include "map/actors/Hero.h"
#include "map/actors/Player.h"
#include "map/actors/Transport.h"
#include "map/objects/Deco.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/ArtKit.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/Atlas.h"

namespace tarvel_play {

struct FarmSceneOptions {
    // Ground tiles (x, y) with |x| and |y| up to this many.
    std::int32_t groundRadius = 6;
    // Placed objects, laid out on a loose grid around the centre.
    std::int32_t objects = 3;
    // Visiting characters walking about (besides the avatar).
    std::int32_t characters = 0;
};

struct FarmScene {
    platform::engine::SceneObject* root = nullptr;
    Tarvel::Map::Map* map = nullptr;
    Tarvel::Map::Piece* ground = nullptr;
    std::vector<MapObjects::MapObject*> objects;
    MapObjects::Player* avatar = nullptr;
    std::vector<MapObjects::Hero*> characters;
};

namespace detail {

inline platform::render::SpriteFrame Picture(platform::render::TextureHandle texture,
                                             float pivotY = 0.15f) {
    platform::render::SpriteFrame frame;
    frame.texture = std::move(texture);
    frame.pivot = {0.5f, pivotY};
    frame.pixelsPerUnit = 100;
    return frame;
}

// One of three placeholder buildings: a house, a tree, a rock.
inline platform::render::SpriteFrame ObjectPicture(std::int32_t kind) {
    using platform::render::ArtKit::Box;
    using platform::render::ArtKit::Diamond;
    using platform::render::ArtKit::Dot;
    static const auto house = Box(72, 64, {196, 120, 72, 255}, {110, 60, 30, 255}, 4);
    static const auto tree = Diamond(52, 72, {50, 130, 60, 255});
    static const auto rock = Diamond(56, 36, {150, 150, 160, 255});
    switch (kind % 3) {
        case 0:
            return Picture(house);
        case 1:
            return Picture(tree);
        default:
            return Picture(rock, 0.3f);
    }
}

inline void AddPicture(platform::engine::SceneObject* object, platform::render::SpriteFrame frame,
                       std::int32_t order, platform::engine::Color color = {1, 1, 1, 1}) {
    auto* body = platform::engine::Engine::CreateObject("body", object);
    auto* sprite = body->AddComponent<platform::render::SpriteRenderer>();
    sprite->SetSprite(std::move(frame));
    sprite->SetColor(color);
    sprite->SetSortingOrder(order);
}

inline Tarvel::Map::MapData Cell(std::int32_t x, std::int32_t y, std::int32_t index = -1) {
    Tarvel::Map::MapData m;
    m.X = x;
    m.Y = y;
    m.Index = index;
    return m;
}

}  // namespace detail

// Builds the scene at the root of the running scene. Run one engine frame
// after it so that every component starts.
inline FarmScene BuildFarmScene(const FarmSceneOptions& options = {}) {
    using platform::engine::Engine;
    using platform::engine::SceneObject;
    using platform::engine::Vector3;
    Tarvel::Map::RegisterComponents();
    FarmScene scene;
    scene.root = Engine::CreateObject("Map");
    auto* camera =
        Engine::CreateObject("Camera", scene.root)->AddComponent<platform::engine::Camera>();
    camera->Object().SetTag("MapCamera");
    camera->SetBackgroundColor({0.45f, 0.7f, 0.95f, 1});
    auto* background = Engine::CreateObject("Background", scene.root);
    background->AddComponent<Tarvel::Map::Area>()->category =
        Tarvel::Map::Area::Category::Background;
    auto* foreground = Engine::CreateObject("Foreground", scene.root);
    foreground->AddComponent<Tarvel::Map::Area>()->category =
        Tarvel::Map::Area::Category::Foreground;
    scene.map = scene.root->AddComponent<Tarvel::Map::Map>();

    // Ground: one grass picture in a small atlas.
    const auto grass =
        platform::render::ArtKit::Checker(64, 32, 8, {110, 180, 80, 255}, {100, 168, 72, 255});
    scene.map->atlas = std::make_shared<platform::widgets::UIAtlas>("Ground", grass);
    platform::widgets::AtlasSprite entry;
    entry.name = "grass";
    entry.width = 64;
    entry.height = 32;
    scene.map->atlas->Add(entry);
    auto* pieceObject = Engine::CreateObject("piece", background);
    pieceObject->AddComponent<platform::render::MeshRenderer>();
    scene.ground = pieceObject->AddComponent<Tarvel::Map::Piece>();
    const std::int32_t r = options.groundRadius;
    for (std::int32_t y = -r; y <= r; ++y)
        for (std::int32_t x = -r; x <= r; ++x) scene.ground->CreateField(entry, 64, 32, x, y);
    scene.ground->UpdateMesh();

    // Placed objects on every other tile, spiralling out from the centre row.
    const std::int32_t side =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(std::sqrt(options.objects))));
    for (std::int32_t i = 0; i < options.objects; ++i) {
        const std::int32_t tx = (i % side) * 2 - side + 1;
        const std::int32_t ty = (i / side) * 2 - side + 1;
        auto* object = Engine::CreateObject("object_" + std::to_string(i), foreground);
        auto* deco = object->AddComponent<MapObjects::Deco>();
        deco->Index = i;
        deco->SetXYPosition(tx, ty);
        const Vector3 p = object->GetTransform().Position();
        const Tarvel::Map::MapData cell(p.x, p.y);
        detail::AddPicture(object, detail::ObjectPicture(i), cell.SortingOrder());
        auto* collider = object->AddComponent<platform::physics2d::PolygonCollider2D>();
        (void)collider;
        deco->InitPrefab({1, 1});
        scene.map->LockField.push_back(detail::Cell(cell.X, cell.Y, i));
        scene.objects.push_back(deco);
    }

    // Walkers: the avatar's spot, the characters' spots and a gateway.
    auto* spots = Engine::CreateObject("Spots", scene.root);
    spots->AddComponent<MapObjects::TransportController>();
    auto* avatarObject = Engine::CreateObject("player", spots);
    avatarObject->SetTag("Player");
    scene.avatar = avatarObject->AddComponent<MapObjects::Player>();
    avatarObject->GetTransform().SetPosition(detail::Cell(2, 0).Position());
    avatarObject->AddComponent<platform::physics2d::CircleCollider2D>()->SetRadius(0.3f);
    detail::AddPicture(
        avatarObject,
        detail::Picture(platform::render::ArtKit::Dot(40, {250, 215, 180, 255}), 0.1f), 5000);
    detail::AddPicture(
        avatarObject->Find("body"),
        detail::Picture(
            platform::render::ArtKit::Box(30, 24, {230, 80, 90, 255}, {150, 40, 50, 255}, 3), 1.0f),
        5001);
    const platform::engine::Color tints[] = {
        {0.6f, 0.8f, 1, 1}, {1, 0.85f, 0.5f, 1}, {0.8f, 1, 0.7f, 1}, {1, 0.7f, 0.9f, 1}};
    for (std::int32_t i = 0; i < options.characters; ++i) {
        auto* o = Engine::CreateObject("character_" + std::to_string(i), spots);
        o->SetTag("Hero");
        auto* hero = o->AddComponent<MapObjects::Hero>();
        hero->heroCode = "visitor";
        o->AddComponent<platform::physics2d::CircleCollider2D>()->SetRadius(0.3f);
        detail::AddPicture(
            o, detail::Picture(platform::render::ArtKit::Dot(36, {255, 255, 255, 255}), 0.1f),
            4000 + i, tints[i % 4]);
        o->GetTransform().SetPosition(detail::Cell(-2 * (i + 1), 2).Position());
        scene.characters.push_back(hero);
    }
    auto* gate = Engine::CreateObject("Gate", scene.root);
    gate->GetTransform().SetPosition(detail::Cell(-r, 0).Position());
    gate->AddComponent<MapObjects::Gateway>();

    Tarvel::Map::Map::PutOnMapLayer(scene.root);
    // The camera looks at the middle of the farm.
    camera->GetTransform().SetLocalPosition({0, 0, -10});
    camera->SetOrthographicSize(std::max(2.5f, static_cast<float>(r) * 0.6f));
    return scene;
}

}  // namespace tarvel_play
