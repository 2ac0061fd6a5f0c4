/*
 * Turns an object's lifecycle callbacks into streams: each trigger component owns a subject, and
 * the public functions find or add that component and hand out its subject as an observable.
 */
#include "platform/engine/Triggers.h"

namespace platform::engine {

namespace {

class UpdateTrigger final : public ObservableTrigger {
  public:
    rx::Subject<rx::Unit> updates;

  protected:
    void OnUpdate() override { updates.OnNext(); }
    void RaiseOnCompletedOnDestroy() override { updates.OnCompleted(); }
};

class DestroyTrigger final : public ObservableTrigger {
  public:
    rx::Subject<rx::Unit> destroyed;

  protected:
    void RaiseOnCompletedOnDestroy() override {
        // The unit has to go out first, because a completed subject passes on no further values.
        destroyed.OnNext();
        destroyed.OnCompleted();
    }
};

template <class T>
T& TriggerOf(SceneObject& object) {
    // Reusing a trigger already on the object lets repeated calls share one subject.
    if (auto* t = object.GetComponent<T>()) return *t;
    return *object.AddComponent<T>();
}

}  // namespace

rx::Observable<rx::Unit> UpdateAsObservable(SceneObject& object) {
    // Checked before TriggerOf, which could otherwise add a component to a destroyed object.
    if (object.IsDestroyed()) return rx::Empty<rx::Unit>();
    return TriggerOf<UpdateTrigger>(object).updates.AsObservable();
}

rx::Observable<rx::Unit> OnDestroyAsObservable(SceneObject& object) {
    if (object.IsDestroyed()) return rx::Return(rx::Unit{});
    return TriggerOf<DestroyTrigger>(object).destroyed.AsObservable();
}

}  // namespace platform::engine
