#pragma once
// The base of every map object: the engine component at the root of each
// object template that stands on the farm map. It ties the scene object to its
// placed entry in the displayed player record (Index), works out the object's
// cell and drawing order, draws the footprint mask and the highlight tints,
// tests its footprint against the blocked cells, lifts the object for a move,
// and offers what every object does with a tap: a scale pulse, a camera glide
// to the object, a delayed completion and the points the farm screen anchors
// its pop-ups on.
//
// The player record (a lower layer) sees a map object as a MapPiece
// (data/MapPiece.h): its Index, position, drawing order and own blocked cells.
//
// Calling order used by the map: a placed object gets its Index and position,
// then CheckOrderLayer; a new preview gets Index -1, CreateMask,
// CheckOrderLayer, SetMapState(Map2Drag); a snapping preview or a lifted
// object runs CheckMap at each drag step; a placed new object gets its Index,
// SetMapState(Map2Put), CheckOrderLayer. Overrides of CheckOrderLayer,
// SetMapState and OnEnter run the base first.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "data/MapPiece.h"
#include "data/records/Item.h"
#include "data/records/UserItem.h"
#include "map/MapEvent.h"
#include "map/TemplateCells.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/Draw.h"
#include "platform/render/Material.h"
#include "platform/rx/Disposable.h"

namespace platform::engine {
class SceneObject;
}
namespace platform::skeleton {
class SkeletonAnimation;
}
namespace platform::render {
class MeshRenderer;
}

namespace MapObjects {

// Sets a skeleton's loop flag, then its animation; every map object sets its
// animations this way. A null skeleton is ignored.
struct SkeletonEx {
    static void SetAnimation(platform::skeleton::SkeletonAnimation* skeleton, std::string_view name,
                             bool loop);
};

class MapObject : public platform::engine::Component, public Tarvel::Map::MapPiece {
  public:
    // Placement notifications.
    enum class MapState : std::int32_t {
        None = 0,
        Map2Drag = 1,  // a new object has started to follow the finger
        Map2Put = 2,   // a new object has just been placed
    };
    // Highlight tints (the same members as Tarvel::Map::MarkingType).
    enum class MarkingType : std::int32_t {
        Default = 0,
        Lift = 1,
        Removal = 2,
        CantPut = 3,
        Put = 4
    };
    // Which renderers of an object carry the tint.
    enum class MarkingFookComponentType : std::int32_t { SkeletonAnimation = 0, None = 1 };

    // Footprint mask colours: free, and over a blocked cell.
    static constexpr platform::engine::Color okMaskColor{0.2f, 0.8f, 0.95f, 0.5f};
    static constexpr platform::engine::Color ngMaskColor{0.95f, 0.25f, 0.2f, 0.5f};
    // The value last given to any map object's SetSelected: true while an
    // object is lifted for a move.
    static inline bool isSelectedStatic = false;

    // Held by the objects that change the player record (fields, trees,
    // animals, one-per-farm producers) around those changes; the base never
    // takes it.
    std::recursive_mutex thisLock;

    // Index (the placed entry's position in the displayed record's Mapping,
    // -1 for a preview; an animal's slot in its barn) is the MapPiece's.
    // The cell, copied from data by CheckOrderLayer ("X", "Y" in a template).
    std::int32_t X = 0;
    std::int32_t Y = 0;

    // The object's cell, set by CheckOrderLayer.
    const Tarvel::Map::MapData& data() const { return data_; }
    void set_data(const Tarvel::Map::MapData& value) { data_ = value; }

    // Lifted for a move.
    bool IsSelected() const { return isSelected_; }
    // Lifting (true): the build menu closes, the mask is made from the placed
    // entry's item, the object is tinted Lift and its skeletons rise by 0.1.
    // Putting down (false): the mask goes, the tint goes, the skeletons sink
    // by 0.1 and the drawing order is worked out again. The value is not
    // compared with the previous one: setting it twice moves twice.
    void SetSelected(bool selected);
    // Does nothing (kept for templates that name it).
    void getIsSelected() const {}

    // The base drawing order b CheckOrderLayer worked out (below).
    std::int32_t SortingOrder() const { return sortingOrder_; }

    // The footprint mask child, or null.
    platform::engine::SceneObject* mask() const { return mask_.Get(); }

    // The entry at Index in the displayed record's Mapping; empty when Index is
    // negative or the displayed record or its list is missing. An Index past
    // the end of the list gives an entry whose fields are all empty or zero.
    std::optional<::Data::UserItem> Shop() const;
    // The production slots of Shop; none without an entry.
    std::vector<::Data::UserCrafting> Craftings() const;
    // The footprint size of the entry's item; (1, 1) without an entry, an item
    // row or a readable size.
    platform::engine::Vector2 dimension() const;
    // Every skeleton on the object and its descendants, inactive ones
    // included, in hierarchy order.
    std::vector<platform::skeleton::SkeletonAnimation*> skeletonAnimations() const;
    // The first atlas page of the first skeleton; null when there is none.
    platform::render::TextureHandle Thumbnail() const;

    // Run once before the object's first frame (from OnStart): skeletons
    // animate only while a camera sees them. Overrides call the base first.
    virtual void OnEnter();
    // The object follows the finger freely (true) or snaps to cells.
    virtual bool IsDragSmooth() const { return false; }
    // The placement test: the footprint of item where the object now stands
    // (DataEx::GetLockField) against the blocked cells, by X and Y only. An
    // overlap colours the mask ngMaskColor, tints CantPut and throws
    // PutAreaException; otherwise the mask is okMaskColor and the tint Lift.
    // Without a list or an item nothing is tested.
    virtual void CheckMap(const std::vector<Tarvel::Map::MapData>* lockField,
                          const std::optional<::Data::Item>& item = std::nullopt) {
        checkMapBase(lockField, item);
    }
    // The drawing order from the object's cell: base order b is 10000 while
    // the object is not placed or is lifted; otherwise data, X and Y become the
    // cell of the object's world position and b is that cell's SortingOrder.
    // The mask (when there is one) draws at b and the skeletons from b + 1,
    // else the skeletons from b, one order each in hierarchy order.
    void CheckOrderLayer() override { checkOrderLayerBase(); }
    // Placement notifications; the base drops the mask on Map2Put.
    virtual void SetMapState(MapState state, const ::Data::Item& item) {
        setMapStateBase(state, item);
    }
    // A gesture offered by the map; true when the object takes it. The action
    // is the map's completion: an override runs it once, at once when it
    // declines, otherwise when its follow-up (a glide, a delay) ends. The base
    // takes nothing.
    virtual bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
        (void)event;
        if (action) action();
        return false;
    }
    // The wagon is the one object offered gestures on a visited farm.
    virtual bool IsWagon() const { return false; }

    platform::engine::Vector3 WorldPosition() const override { return GetTransform().Position(); }

    // The footprint mask: a child "mask" with a diamond mesh of the item's
    // size, coloured okMaskColor; made once, then the drawing order is worked
    // out again. An item without a size gets no mask.
    void CreateMask(const ::Data::Item& item);
    // Tints the direct children of every skeleton's object.
    void MarkingSelectObject(MarkingType type, MarkingFookComponentType kind);
    // Tints the direct children of one object: with SkeletonAnimation every
    // child not named "init", with None every child that has a sprite renderer.
    void MarkingObjScan(platform::engine::SceneObject* object, MarkingType type,
                        MarkingFookComponentType kind);
    // Changes the material of one object's renderers for a tint.
    void ChangeMarkingObject(platform::engine::SceneObject* object, MarkingType type,
                             MarkingFookComponentType kind);
    // Takes the object into storage: put down, the owner's record moves the
    // entry into the inventory, the map frees its cells, the object goes.
    void MovedCraft();
    // Glides the map camera to the object in 0.2 s; finish runs at the end. A
    // new glide replaces an unfinished one and its finish action.
    void mapCameraCenter(std::function<void()> finish);
    // The tap pulse: the scale swells to (1, 1.1, 1) in 0.2 s and back.
    void ScaleAnimation();
    // Runs action 0.4 s of game time later, unless the object is gone by then.
    void delayTimer(std::function<void()> action);
    // Makes the collider a trigger; a positive size gives it the diamond of
    // that many cells.
    void InitPrefab(platform::engine::Vector2 size);
    // Puts the object on tile (x, y), shifted for an even or a 3 x 2 item.
    void SetXYPosition(std::int32_t x, std::int32_t y,
                       const std::optional<::Data::Item>& item = std::nullopt);
    // A new material of the default sprite shader.
    static std::shared_ptr<platform::render::Material> FindDefaultSpriteMaterial();

    // The object's position as a viewport point of the map camera (0 to 1
    // across the screen), and as a point of the current screen (the farm
    // screen's local units; the map camera's screen pixels while no screen
    // converts it). The world position when there is no map camera.
    platform::engine::Vector3 WorldPoint() const;
    platform::engine::Vector3 UIPoint() const;

    // Reads "Index", "X" and "Y".
    void ReadProperties(const nlohmann::json& properties) override {
        readMapObjectProperties(properties);
    }

  protected:
    MapObject() = default;

    void OnStart() override;

    void checkMapBase(const std::vector<Tarvel::Map::MapData>* lockField,
                      const std::optional<::Data::Item>& item);
    void checkOrderLayerBase();
    void setMapStateBase(MapState state, const ::Data::Item& item);
    void readMapObjectProperties(const nlohmann::json& properties);
    void destroyMask();
    void setMaskColor(platform::engine::Color color);

    bool isSelected_ = false;

  private:
    Tarvel::Map::MapData data_;
    std::int32_t sortingOrder_ = 0;
    platform::engine::Ref<platform::engine::SceneObject> mask_;
    // The time scales of the skeletons paused while no camera sees them.
    std::vector<std::pair<platform::engine::Ref<platform::skeleton::SkeletonAnimation>, float>>
        paused_;
};

// The base of the one-per-farm buildings; adds nothing.
class Unique : public MapObject {
  protected:
    Unique() = default;
};

}  // namespace MapObjects
