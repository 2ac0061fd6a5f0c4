#pragma once
// Functions over engine objects used by screens, dialogs, the farm map and the
// avatar repaint: the show, hide and panel transitions (each returns a subject
// that emits the started tween once and completes when it ends), removing all
// children, setting a layer on a subtree, binding a dialog's close button, and
// copying or clearing a rectangular region of a texture.
//
// Transitions are generic over the tween kind T: TweenAlpha, TweenScale,
// TweenPosition, or the tween base (no tween). "Empty value" is a null tween.
// The steps marked for the next frame run through the main-thread dispatcher
// and are dropped when the object is destroyed first. Main thread only.
#include <cstdint>
#include <type_traits>

#include "foundation/Define.h"
#include "platform/base/Errors.h"
#include "platform/base/Math.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "platform/rx/Subject.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Tween.h"
#include "platform/widgets/Widget.h"

namespace Tarvel::EngineEx {

namespace detail {

using platform::engine::Ref;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using platform::widgets::Tween;
using platform::widgets::TweenAlpha;
using platform::widgets::TweenPosition;
using platform::widgets::TweenScale;

template <class T>
inline constexpr bool kIsTweenKind =
    std::is_same_v<T, Tween> || std::is_same_v<T, TweenAlpha> || std::is_same_v<T, TweenScale> ||
    std::is_same_v<T, TweenPosition>;

// Runs the step at the next frame unless the object is destroyed before.
void OnNextFrame(SceneObject& object, std::function<void(SceneObject&)> step);

// The two keys of the show curves: (0, 0, in 0, out -1) and
// (1, 1, in `endInTangent`, out 0).
platform::widgets::Curve ShowCurve(float endInTangent);

// Completes the subject when the tween finishes; `deactivate` first turns the
// object off.
template <class T>
void CompleteOnFinish(T* tween, const platform::rx::Subject<T*>& subject, Ref<SceneObject> object,
                      bool deactivate) {
    tween->AddOnFinished(
        [subject, object, deactivate] {
            if (deactivate)
                if (SceneObject* o = object.Get()) o->SetActive(false);
            subject.OnCompleted();
        },
        true);
}

}  // namespace detail

// Activates the object and fades, scales or moves it in. Now: alpha kind puts
// the object at defaultPosition and sets its drawable element's alpha to 0;
// scale kind puts it at defaultPosition with scale 0; position kind changes
// nothing; no tween: puts it at defaultPosition. Next frame: alpha 0 -> 1 over
// 0.2 s; scale 0 -> 1 over 0.3 s on the show curve; position from where it is
// to defaultPosition over 0.2 s; no tween: emits null and completes.
template <class T>
platform::rx::Subject<T*> Show(platform::engine::SceneObject* object,
                               platform::engine::Vector3 defaultPosition = {0, 0, 0}) {
    using namespace detail;
    static_assert(kIsTweenKind<T>, "Show takes TweenAlpha, TweenScale, TweenPosition or Tween");
    if (!object) throw platform::ArgumentNullException("object");
    platform::rx::Subject<T*> subject;
    object->SetActive(true);
    auto& transform = object->GetTransform();
    if constexpr (std::is_same_v<T, TweenAlpha>) {
        transform.SetLocalPosition(defaultPosition);
        if (auto* e = object->GetComponent<platform::widgets::Element>()) e->SetAlpha(0);
    } else if constexpr (std::is_same_v<T, TweenScale>) {
        transform.SetLocalPosition(defaultPosition);
        transform.SetLocalScale(Vector3::Zero());
    } else if constexpr (!std::is_same_v<T, TweenPosition>) {
        transform.SetLocalPosition(defaultPosition);
    }
    OnNextFrame(*object, [subject, defaultPosition](SceneObject& o) {
        static_cast<void>(defaultPosition);  // read by the position tween only
        if constexpr (std::is_same_v<T, TweenAlpha>) {
            auto* tween = Tween::Begin<TweenAlpha>(o, 0.2f, 1.0f);
            tween->SetValue(0.0f);
            CompleteOnFinish<T>(tween, subject, &o, false);
            subject.OnNext(tween);
        } else if constexpr (std::is_same_v<T, TweenScale>) {
            auto* tween = Tween::Begin<TweenScale>(o, 0.3f, Vector3::One());
            tween->SetCurve(ShowCurve(-2.0f));
            tween->SetValue(Vector3::Zero());
            CompleteOnFinish<T>(tween, subject, &o, false);
            subject.OnNext(tween);
        } else if constexpr (std::is_same_v<T, TweenPosition>) {
            auto* tween = Tween::Begin<TweenPosition>(o, 0.2f, defaultPosition);
            CompleteOnFinish<T>(tween, subject, &o, false);
            subject.OnNext(tween);
        } else {
            subject.OnNext(nullptr);
            subject.OnCompleted();
        }
    });
    return subject;
}

// Fades, scales or moves the object out and deactivates it, starting at the
// next frame. An object that is inactive at the call only gets null and
// completion. One that can no longer run a tween at the next frame (it has been
// deactivated, or a parent has) ends over 0 s.
template <class T>
platform::rx::Subject<T*> Hide(platform::engine::SceneObject* object) {
    using namespace detail;
    static_assert(kIsTweenKind<T>, "Hide takes TweenAlpha, TweenScale, TweenPosition or Tween");
    if (!object) throw platform::ArgumentNullException("object");
    platform::rx::Subject<T*> subject;
    const bool wasActive = object->ActiveSelf();
    OnNextFrame(*object, [subject, wasActive](SceneObject& o) {
        if (!wasActive) {
            subject.OnNext(nullptr);
            subject.OnCompleted();
            return;
        }
        const float duration = o.ActiveInHierarchy() ? 0.2f : 0.0f;
        if constexpr (std::is_same_v<T, TweenAlpha>) {
            auto* tween = Tween::Begin<TweenAlpha>(o, duration, 0.0f);
            CompleteOnFinish<T>(tween, subject, &o, true);
            subject.OnNext(tween);
        } else if constexpr (std::is_same_v<T, TweenScale>) {
            auto* tween = Tween::Begin<TweenScale>(o, duration, Vector3::Zero());
            CompleteOnFinish<T>(tween, subject, &o, true);
            subject.OnNext(tween);
        } else if constexpr (std::is_same_v<T, TweenPosition>) {
            auto* tween = Tween::Begin<TweenPosition>(o, duration, Vector3{0, -1000, 0});
            CompleteOnFinish<T>(tween, subject, &o, true);
            subject.OnNext(tween);
        } else {
            subject.OnNext(nullptr);
            o.SetActive(false);
            subject.OnCompleted();
        }
    });
    return subject;
}

// Slides a panel in from the right, out to the right, or scales it in. An
// inactive object gets a subject that never emits, and nothing is scheduled.
platform::rx::Subject<platform::widgets::Tween*> TweenTransaction(
    platform::engine::SceneObject* object, Define::TweenTransactionType type);

// Destroys every descendant (every depth, inactive ones included) at the end of
// the current frame, or at once when immediate.
void RemoveAllChild(platform::engine::Transform& transform, bool immediate = false);
void RemoveAllChild(platform::engine::Transform* transform, bool immediate = false);

// Sets the layer on the object and every descendant, inactive ones included;
// -1 means the object's own layer. A missing object does nothing.
void SetLayerChild(platform::engine::SceneObject* object, std::int32_t layer = -1);

// Binds the dialog's child "Close": its button hides the dialog with the scale
// kind (replacing other handlers). Without such a child nothing happens.
void InitDialog(platform::engine::SceneObject* dialog);

// Copies the source into the region of the target whose top-left corner is
// offsetX from the left and offsetY from the top, premultiplying each colour by
// its alpha (c - c * (1 - a)). Rotated, the source is turned a quarter turn
// counter-clockwise (the region is h wide and w high). A missing source writes
// the error "UpdateWithData image null" and changes nothing; a region that does
// not lie inside the target is an ArgumentOutOfRangeException and changes
// nothing. The target is not uploaded.
void UpdateWithData(platform::engine::Texture& target, const platform::engine::Texture* source,
                    std::int32_t offsetX, std::int32_t offsetY, bool rotate = false);

// Makes the width x height region at (offsetX from the left, offsetY from the
// top) fully transparent black. A width or height of 0 or less clears nothing;
// a region outside the target is an ArgumentOutOfRangeException.
void ClearWithData(platform::engine::Texture& target, std::int32_t width, std::int32_t height,
                   std::int32_t offsetX, std::int32_t offsetY);

}  // namespace Tarvel::EngineEx
