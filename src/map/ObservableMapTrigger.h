#pragma once
// Turns the raw touches of the screen into the five map gestures: tap, long
// press, drag, drag end and pinch. The map adds it to its own object; it runs
// once per frame and publishes each gesture on a stream. Only touches are read
// (the first finger, and a second one for the pinch).
//
// Gesture table for the first finger (idle -> touched -> dragging):
//   press                 idle -> touched, long press armed (1 s)
//   move past threshold   touched -> dragging, long press disarmed, drag
//   release               touched -> idle with tap; dragging -> idle with drag end
//   long-press deadline   touched -> idle with long press
//   pinch (two fingers)   any -> idle with pinch; a drag in progress first
//                         gets its drag end
//   cancelled touch       any -> idle: a drag gets its drag end; no tap and no
//                         long press follow
//   finger leaves screen  dragging -> idle with drag end; the rest of that
//                         touch is ignored until it is lifted
//   other fingers         only count for the pinch; when the first finger
//                         lifts, a finger still down is ignored until lifted
#include <cstdint>
#include <map>
#include <optional>

#include "platform/base/Math.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Input.h"
#include "platform/rx/Subject.h"
#include "platform/rx/Unit.h"

namespace Tarvel::Map {

class ObservableMapTrigger : public platform::engine::Component {
  public:
    using Unit = platform::rx::Unit;

    platform::rx::Observable<Unit> OnPointerDownAsObservable();
    platform::rx::Observable<Unit> OnLongPointerDownAsObservable();
    platform::rx::Observable<platform::engine::Vector3> OnDragAsObservable();
    platform::rx::Observable<Unit> OnEndDragAsObservable();
    platform::rx::Observable<float> OnPinchAsObservable();

    // Long-press delay in seconds and pinch factor.
    float intervalSecond = 1.0f;
    float zoomSpeed = 0.02f;

    // The map camera (the first camera among the children, taken before the
    // first frame); tests may set it.
    platform::engine::Camera* mapCamera = nullptr;

    // Inputs of the current frame (first finger unless stated).
    bool isDown() const;
    bool isUp() const;
    bool isTouch() const;
    bool isPinch() const;
    platform::engine::Vector3 touchPosition() const;
    // Distance between the previous positions of the first two fingers minus
    // the distance between their current ones, in screen pixels.
    float scale() const;

    bool IsDragStart() const { return isDragStart; }
    bool IsDownStart() const { return isDownStart; }

  protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    // Completes the created streams: tap, long press, drag end, drag, pinch.
    virtual void RaiseOnCompletedOnDestroy();

  private:
    struct Finger {
        std::int32_t id = -1;
        platform::engine::Vector2 position;
        platform::engine::Vector2 previous;
        platform::engine::TouchPhase phase = platform::engine::TouchPhase::Began;
    };
    void readFingers();
    void resetGesture();

    std::optional<double> raiseTime;
    bool isDragStart = false;
    bool isDownStart = false;
    std::optional<platform::engine::Vector3> position;

    // The first finger and the second one of this frame, when down.
    std::optional<Finger> first_;
    std::optional<Finger> second_;
    std::int32_t touchCount_ = 0;
    // The first finger's id last frame; -1 when none.
    std::int32_t firstId_ = -1;
    // Positions of last frame by finger id, for each finger's movement.
    std::map<std::int32_t, platform::engine::Vector2> lastSeen_;

    std::optional<platform::rx::Subject<Unit>> onPointerDown;
    std::optional<platform::rx::Subject<Unit>> onLongPointerDown;
    std::optional<platform::rx::Subject<platform::engine::Vector3>> onDrag;
    std::optional<platform::rx::Subject<Unit>> onEndDrag;
    std::optional<platform::rx::Subject<float>> onPinch;
};

}  // namespace Tarvel::Map
