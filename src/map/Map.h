#pragma once
// The farm map: the component at the root of the farm scene's map and the one
// map of the running scene. Here: its blocked-cell list and the scene's own
// blocked background cells.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "data/records/Item.h"
#include "map/MapEnums.h"
#include "map/MapEvent.h"
#include "map/MapScreen.h"
#include "map/TemplateCells.h"
#include "platform/base/Math.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/Draw.h"
#include "platform/render/Material.h"
#include "platform/rx/Disposable.h"
#include "platform/widgets/Atlas.h"

namespace platform::engine {
class SceneObject;
}

namespace MapObjects {
class MapObject;
}

namespace Tarvel::Map {

class Area;

class Map : public platform::engine::Component {
  public:
    // The current map: the last one created that still lives; null when none.
    static Map* Instance();

    // Scene data: the blocked background cells ("backgroundField" in the scene
    // file, cells as ReadCells reads them). Never changed at run time.
    std::vector<MapData> backgroundField;
    // The blocked cells of the farm now displayed, in insertion order,
    // duplicates allowed. The player record and the map objects change it in
    // place.
    std::vector<MapData> LockField;
    // The world position at which the object being moved started.
    platform::engine::Vector3 selectedPosition = platform::engine::Vector3::Zero();

    // The start of a move, or an object leaving the map: records the object's
    // world position in selectedPosition and removes from LockField every cell
    // whose Index is the object's Index. A missing object is an
    // ArgumentNullException, an object without a map object an
    // ArgumentException.
    void RemoveLockField(platform::engine::SceneObject* object);

    // Scene data: the ground atlas of the pieces.
    std::shared_ptr<platform::widgets::UIAtlas> atlas;
    // Scene data: the farm's size and border (read only by WorldArea).
    platform::engine::Vector2 mapSize;
    platform::engine::Vector2 sentinelSize;
    // Wanted orthographic size of the camera, kept within 4 and 10.
    float scale = 1;
    // Category of the production balloon the farm screen opened last.
    ::Data::ItemCategory SelectedBalloon{};
    // The dragged object follows the finger freely instead of snapping.
    bool isDragSmooth = true;
    // The object being placed or moved, and its item.
    platform::engine::Ref<platform::engine::SceneObject> selectedObject;
    std::optional<::Data::Item> selectedItem;
    // Highlighted objects (at most one at a time).
    std::vector<platform::engine::Ref<platform::engine::SceneObject>> markObject;
    bool FirstDrag = false;
    // A dropped new object waits for its confirmation.
    bool isMapPutProcessing = false;
    // Screen offset of a dragged object above the finger.
    static constexpr platform::engine::Vector3 offsetPosition{0, 50, 0};

    // Map panning is suspended because something is being dragged.
    bool IsStopDraging() const { return isStopDraging_; }
    void SetIsStopDraging(bool value) { isStopDraging_ = value; }

    // The first camera among the map's children; the areas by category.
    platform::engine::Camera* MapCamera();
    Area* background();
    Area* foreground();
    // The avatar's map object: the object tagged "Player"; null when absent.
    MapObjects::MapObject* Player();

    // Screen position of the first touch as (x, y, 0); zero without a touch.
    platform::engine::Vector3 TouchPosition() const;

    // Rebuilds the displayed farm from the displayed player record: the
    // placed objects, the blocked cells, the tutorial hint tile (until the
    // tutorial is complete) and the walkers' spots.
    void Load();
    // The objects shown were built from the own record (true until a Load
    // builds a visited player's farm).
    bool ShowsOwnFarm() const { return shownFarmIsOwn_; }
    // The tutorial hint tile on cell (7, 7), or null.
    platform::engine::SceneObject* hintTile() const { return hintTile_.Get(); }
    // Shows the hint tile exactly while the owner's tutorial code is 15.
    void CheckHintTile();
    // The sprite material of the ground atlas and its texture; null without
    // an atlas.
    std::shared_ptr<platform::render::Material> Material() const;
    platform::render::TextureHandle Texture() const;
    // The ground atlas entry of a sprite name; null when there is none.
    const platform::widgets::AtlasSprite* GetSpriteData(const std::string& name) const;

    // Routes one gesture (the vector is the drag's, else zero): the UI layer,
    // the map objects under the finger, the avatar, then the camera.
    void Dispatch(EventState state,
                  platform::engine::Vector3 drag = platform::engine::Vector3::Zero());

    // Highlights.
    void MarkingSelectObject(platform::engine::SceneObject* object, MarkingType type,
                             MarkingFookComponentType kind);
    void MarkingObjectReset();
    void ResetMakeObject() { markObject.clear(); }
    // The highlight of a taken object: skeleton renderers when it carries one
    // itself, else sprite renderers when a direct child carries one.
    void MarkTaken(platform::engine::SceneObject* object);
    // "se_build_put" for decorations, producing buildings and barns.
    void putAudio(MapObjects::MapObject* object);

    // A dialog opens.
    void OnDialog(DialogKind kind);

    // Placement and moving.
    void StartDragging(const ::Data::Item& item);
    void StartDragging(platform::engine::SceneObject* object, const ::Data::Item& item);
    void OnDrag();
    void OnDragEnd();
    bool OkDragging();
    void CancelDragging();
    // The first map object below the map lifted for a move; null when none.
    MapObjects::MapObject* MovedObject();

    // Puts an object and all its descendants on the layer "Map".
    static void PutOnMapLayer(platform::engine::SceneObject* object);

    // The world rectangle the farm covers (nothing reads it), and the map's
    // own rectangle (empty).
    platform::engine::Rect WorldArea() const;
    platform::engine::Rect MapArea() const { return {}; }
    // Status display hook; empty.
    void DebugMapStatusShow() {}

    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnPause(bool paused) override;
    void OnDestroy() override;

  private:
    void clearSelection();
    void destroySelected();
    void blocked(MapObjects::MapObject* object, bool moving);
    void confirmPut(platform::engine::SceneObject* object, const ::Data::Item& item);

    void makeHintTile(Area& area);

    platform::engine::Ref<platform::engine::SceneObject> hintTile_;
    bool shownFarmIsOwn_ = true;
    // A load found no spots' controller yet (it wakes after the map).
    bool spotsPending_ = false;
    bool isStopDraging_ = false;
    platform::engine::Camera* camera_ = nullptr;
    Area* background_ = nullptr;
    Area* foreground_ = nullptr;
    std::vector<platform::rx::Disposable> subscriptions_;
};

}  // namespace Tarvel::Map
