#include "map/ObservableMapTrigger.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"

namespace Tarvel::Map {

using platform::engine::Input;
using platform::engine::TouchPhase;
using platform::engine::Vector2;
using platform::engine::Vector3;

namespace {

template <class T>
platform::rx::Observable<T> Lazy(std::optional<platform::rx::Subject<T>>& subject) {
    if (!subject) subject.emplace();
    return subject->AsObservable();
}

bool Ends(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

}  // namespace

platform::rx::Observable<platform::rx::Unit> ObservableMapTrigger::OnPointerDownAsObservable() {
    return Lazy(onPointerDown);
}
platform::rx::Observable<platform::rx::Unit> ObservableMapTrigger::OnLongPointerDownAsObservable() {
    return Lazy(onLongPointerDown);
}
platform::rx::Observable<Vector3> ObservableMapTrigger::OnDragAsObservable() {
    return Lazy(onDrag);
}
platform::rx::Observable<platform::rx::Unit> ObservableMapTrigger::OnEndDragAsObservable() {
    return Lazy(onEndDrag);
}
platform::rx::Observable<float> ObservableMapTrigger::OnPinchAsObservable() {
    return Lazy(onPinch);
}

bool ObservableMapTrigger::isDown() const {
    return first_ && first_->phase == TouchPhase::Began;
}
bool ObservableMapTrigger::isUp() const {
    return first_ && first_->phase == TouchPhase::Ended;
}
bool ObservableMapTrigger::isTouch() const {
    return touchCount_ >= 1 && first_.has_value();
}
bool ObservableMapTrigger::isPinch() const {
    return touchCount_ == 2 && first_ && second_;
}
Vector3 ObservableMapTrigger::touchPosition() const {
    if (!first_) return Vector3::Zero();
    return {first_->position.x, first_->position.y, 0};
}

float ObservableMapTrigger::scale() const {
    if (!first_ || !second_) return 0;
    const float before = (first_->previous - second_->previous).Magnitude();
    const float now = (first_->position - second_->position).Magnitude();
    return before - now;
}

void ObservableMapTrigger::OnStart() {
    if (!mapCamera) mapCamera = Object().GetComponentInChildren<platform::engine::Camera>();
}

void ObservableMapTrigger::readFingers() {
    const auto& touches = Input::Touches();
    touchCount_ = static_cast<std::int32_t>(touches.size());
    first_.reset();
    second_.reset();
    std::map<std::int32_t, Vector2> seen;
    auto make = [this](const platform::engine::Touch& t) {
        Finger f;
        f.id = t.fingerId;
        f.position = t.position;
        f.phase = t.phase;
        const auto last = lastSeen_.find(t.fingerId);
        f.previous =
            (last == lastSeen_.end() || t.phase == TouchPhase::Began) ? t.position : last->second;
        return f;
    };
    // The first touch of the frame is the first finger, the next one the
    // second (the pinch's).
    if (!touches.empty()) first_ = make(touches[0]);
    if (touches.size() >= 2) second_ = make(touches[1]);
    for (const auto& t : touches)
        if (!Ends(t.phase)) seen[t.fingerId] = t.position;
    lastSeen_ = std::move(seen);
    // When the first finger is another one than last frame's (the first
    // lifted, another stays down), its movement starts from where it is now:
    // against the lifted finger's last position it would read as one large
    // drag and throw the camera across the farm.
    const std::int32_t id = first_ ? first_->id : -1;
    if (id != firstId_) position.reset();
    firstId_ = id;
}

void ObservableMapTrigger::resetGesture() {
    isDragStart = false;
    isDownStart = false;
    position.reset();
    raiseTime.reset();
}

void ObservableMapTrigger::OnUpdate() {
    readFingers();
    const double now = platform::engine::Engine::Time();

    // 1. Pinch.
    if (isPinch()) {
        const float s = scale();
        if (s > 0.01f || s < -0.01f) {
            if (onPinch) onPinch->OnNext(s * zoomSpeed);
            resetGesture();
            return;
        }
    }
    if (first_ && first_->phase == TouchPhase::Canceled) {
        // The system took the touch away: nothing of it is published, and its
        // long press is dropped (it would fire with no finger down).
        resetGesture();
        return;
    }
    // 2. Release of a counted touch.
    if (isDownStart && isUp()) {
        if (isDragStart && position) {
            if (onEndDrag) onEndDrag->OnNext();
        } else if (onPointerDown) {
            onPointerDown->OnNext();
        }
        resetGesture();
        return;
    }
    // 3. Long press, only while the finger is still down.
    if (raiseTime && *raiseTime <= now) {
        resetGesture();
        if (onLongPointerDown) onLongPointerDown->OnNext();
        return;
    }
    // 4. Touch start.
    if (isDown()) {
        isDragStart = false;
        position.reset();
        isDownStart = true;
        raiseTime = now + intervalSecond;
        return;
    }
    // 5. Held touch.
    if (isTouch()) {
        const Vector3 current = touchPosition();
        if (position && mapCamera) {
            const Vector3 move =
                mapCamera->ScreenToWorldPoint(*position) - mapCamera->ScreenToWorldPoint(current);
            if (move.x * move.x + move.y * move.y + move.z * move.z > 0.005f) {
                isDragStart = true;
                raiseTime.reset();
                if (onDrag) onDrag->OnNext(move);
            }
        }
        position = current;
    }
}

void ObservableMapTrigger::OnDestroy() {
    RaiseOnCompletedOnDestroy();
}

void ObservableMapTrigger::RaiseOnCompletedOnDestroy() {
    if (onPointerDown) onPointerDown->OnCompleted();
    if (onLongPointerDown) onLongPointerDown->OnCompleted();
    if (onEndDrag) onEndDrag->OnCompleted();
    if (onDrag) onDrag->OnCompleted();
    if (onPinch) onPinch->OnCompleted();
}

}  // namespace Tarvel::Map
