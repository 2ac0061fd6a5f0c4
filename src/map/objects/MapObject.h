#pragma once
// The base of every map object: the engine component at the root of each
// object template that stands on the farm map. It ties the scene object to its
// placed entry in the displayed player record (Index), works out the object's
// cell and drawing order, and tests its footprint against the blocked cells.
//
// The player record (a lower layer) sees a map object as a MapPiece
// (data/MapPiece.h): its Index, position, drawing order and own blocked cells.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include <functional>

#include "data/MapPiece.h"
#include "data/records/Item.h"
#include "data/records/UserItem.h"
#include "map/MapData.h"
#include "map/MapEvent.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Transform.h"

namespace MapObjects {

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

    // Index (the placed entry's position in the displayed record's Mapping) is
    // the MapPiece's.
    // The cell, copied from data by CheckOrderLayer ("X", "Y" in a template).
    std::int32_t X = 0;
    std::int32_t Y = 0;

    // The object's cell, set by CheckOrderLayer.
    const Tarvel::Map::MapData& data() const { return data_; }
    void set_data(const Tarvel::Map::MapData& value) { data_ = value; }

    // Lifted for a move.
    bool IsSelected() const { return isSelected_; }

    // The drawing order CheckOrderLayer gave the object's first renderer.
    std::int32_t SortingOrder() const { return sortingOrder_; }

    // The entry at Index in the displayed record's Mapping; empty when Index is
    // negative or the displayed record or its list is missing. An Index past
    // the end of the list gives an entry whose fields are all empty or zero.
    std::optional<::Data::UserItem> Shop() const;
    // The footprint size of the entry's item; (1, 1) without an entry, an item
    // row or a readable size.
    platform::engine::Vector2 dimension() const;

    // The placement test: the footprint of item where the object now stands
    // (DataEx::GetLockField) against the blocked cells, by X and Y only. An
    // overlap is a PutAreaException. Without a list or an item nothing is
    // tested.
    virtual void CheckMap(const std::vector<Tarvel::Map::MapData>* lockField,
                          const std::optional<::Data::Item>& item = std::nullopt) {
        checkMapBase(lockField, item);
    }
    // The drawing order from the object's cell: 10000 while the object is not
    // placed or is lifted; otherwise data, X and Y become the cell of the
    // object's world position and the order is that cell's SortingOrder.
    void CheckOrderLayer() override { checkOrderLayerBase(); }

    platform::engine::Vector3 WorldPosition() const override { return GetTransform().Position(); }

    // A gesture offered by the map; true when the object takes it. The action
    // runs when the object is done with it. The base takes nothing.
    virtual bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
        (void)event;
        (void)action;
        return false;
    }
    // The object follows the finger freely (true) or snaps to cells.
    virtual bool IsDragSmooth() const { return false; }
    // The wagon is the one object offered gestures on a visited farm.
    virtual bool IsWagon() const { return false; }
    // Lifted for a move; clearing it puts the object down and recomputes its
    // drawing order.
    void SetSelected(bool selected) {
        isSelected_ = selected;
        CheckOrderLayer();
    }
    // Placement notifications; the base does nothing.
    virtual void SetMapState(MapState state, const ::Data::Item& item) {
        (void)state;
        (void)item;
    }
    // The footprint mask shown while the object is placed; the base has none.
    virtual void CreateMask(const ::Data::Item& item) { (void)item; }
    // The object's position as a viewport point and as a screen point of the
    // map camera; its world position when there is no map.
    platform::engine::Vector3 WorldPoint() const;
    platform::engine::Vector3 UIPoint() const;

    // Reads "Index", "X" and "Y".
    void ReadProperties(const nlohmann::json& properties) override {
        readMapObjectProperties(properties);
    }

  protected:
    MapObject() = default;

    void checkMapBase(const std::vector<Tarvel::Map::MapData>* lockField,
                      const std::optional<::Data::Item>& item);
    void checkOrderLayerBase();
    void readMapObjectProperties(const nlohmann::json& properties);

    bool isSelected_ = false;

  private:
    Tarvel::Map::MapData data_;
    std::int32_t sortingOrder_ = 0;
};

}  // namespace MapObjects
