#pragma once
// Streams tied to scene objects: every frame of an object's update, the
// object's destruction, and a value sampled once per frame. Each completes
// when its object is destroyed, so subscribers need no lifetime of their own.
//
// The streams come from small trigger components that are added to the object
// on first use (one of each kind per object). ObservableTrigger is their base:
// on destruction it calls RaiseOnCompletedOnDestroy, where a trigger completes
// the streams it handed out.
#include <functional>
#include <memory>
#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Subject.h"

namespace platform::engine {

class ObservableTrigger : public Component {
  protected:
    // Completes the trigger's streams; runs once, when the trigger is destroyed.
    virtual void RaiseOnCompletedOnDestroy() = 0;
    void OnDestroy() override { RaiseOnCompletedOnDestroy(); }
};

// Unit at every frame's update phase while the object is active (from the
// frame after the first call); completes when the object is destroyed.
rx::Observable<rx::Unit> UpdateAsObservable(SceneObject& object);
inline rx::Observable<rx::Unit> UpdateAsObservable(Component& component) {
    return UpdateAsObservable(component.Object());
}
// Unit once when the object is destroyed, then completion (at once for an
// object already destroyed).
rx::Observable<rx::Unit> OnDestroyAsObservable(SceneObject& object);
inline rx::Observable<rx::Unit> OnDestroyAsObservable(Component& component) {
    return OnDestroyAsObservable(component.Object());
}

// The sampled value when subscribed, then every change seen at a frame's update
// (compared with ==); completes when the object is destroyed. What the sampler
// throws ends the stream with that error.
template <class V>
rx::Observable<V> ObserveEveryValueChanged(SceneObject& object, std::function<V()> sample) {
    auto updates = UpdateAsObservable(object);
    return rx::Observable<V>([updates, sample](const rx::Observer<V>& down) -> rx::Disposable {
               try {
                   down.OnNext(sample());
               } catch (...) {
                   down.OnError(std::current_exception());
                   return nullptr;
               }
               return updates.Select([sample](const rx::Unit&) { return sample(); })
                   .Subscribe(down);
           })
        .DistinctUntilChanged();
}
template <class V>
rx::Observable<V> ObserveEveryValueChanged(Component& component, std::function<V()> sample) {
    return ObserveEveryValueChanged<V>(component.Object(), std::move(sample));
}

}  // namespace platform::engine
