/*
 * Animates scene objects in and out, clears or relayers object trees, wires dialog close buttons
 * and copies pixels between textures. Transitions set their start state at once and begin the
 * tween on the next frame, reporting through a subject the caller can subscribe to in between.
 * Deferred callbacks hold Ref handles and test them before use, since the object may be gone by
 * then. The texture functions take offsets from the top left and convert them to rows counted from
 * the bottom, checking the region before the first write.
 */
#include "foundation/EngineEx.h"

#include <vector>

#include "foundation/WidgetEx.h"
#include "platform/base/Log.h"
#include "platform/rx/Unit.h"

namespace Tarvel::EngineEx {

using platform::engine::Color;
using platform::engine::Engine;
using platform::engine::Ref;
using platform::engine::SceneObject;
using platform::engine::Texture;
using platform::engine::Transform;
using platform::engine::Vector3;
using platform::widgets::Tween;
using platform::widgets::TweenPosition;
using platform::widgets::TweenScale;

namespace detail {

// Runs `step` once the next frame comes, unless the object has been destroyed by then. The
// subscription is tied to the object.
void OnNextFrame(SceneObject& object, std::function<void(SceneObject&)> step) {
    Ref<SceneObject> ref(&object);
    auto subscription = platform::rx::NextFrame().Subscribe([ref, step](const platform::rx::Unit&) {
        if (SceneObject* o = ref.Get()) step(*o);
    });
    platform::engine::AddTo(std::move(subscription), object);
}

// Runs from 0 to 1. A negative end tangent makes the curve come down onto its end value, so it
// overshoots 1 before settling.
platform::widgets::Curve ShowCurve(float endInTangent) {
    return platform::widgets::Curve{{0, 0, 0, -1}, {1, 1, endInTangent, 0}};
}

}  // namespace detail

platform::rx::Subject<Tween*> TweenTransaction(SceneObject* object,
                                               Define::TweenTransactionType type) {
    using Type = Define::TweenTransactionType;
    if (!object) throw platform::ArgumentNullException("object");
    platform::rx::Subject<Tween*> subject;
    // Nothing is ever sent on this subject, neither a tween nor a completion, so callers must not
    // wait for it.
    if (!object->ActiveSelf()) return subject;
    auto& transform = object->GetTransform();
    // Taken now, so the slide stays at the height the object had at the time of the call.
    const float y = transform.LocalPosition().y;
    // Registers the finish callback before announcing the tween, so subscribers receive the tween
    // first and the completion when it ends.
    auto complete = [subject](Tween* tween, SceneObject& o, bool deactivate) {
        Ref<SceneObject> ref(&o);
        tween->AddOnFinished(
            [subject, ref, deactivate] {
                // Deactivation comes before completion, so subscribers to the end already find the
                // object inactive.
                if (deactivate)
                    if (SceneObject* x = ref.Get()) x->SetActive(false);
                subject.OnCompleted();
            },
            true);
        subject.OnNext(tween);
    };
    switch (type) {
        case Type::TweenScaleFadeIn:
            // Applied at once, so the object does not show at full size while waiting for the next
            // frame.
            transform.SetLocalScale(Vector3::Zero());
            detail::OnNextFrame(*object, [complete](SceneObject& o) {
                auto* tween = Tween::Begin<TweenScale>(o, 0.6f, Vector3::One());
                tween->SetCurve(detail::ShowCurve(-1.0f));
                complete(tween, o, false);
            });
            break;
        case Type::TweenPositionRightOut:
            detail::OnNextFrame(*object, [complete, y](SceneObject& o) {
                complete(Tween::Begin<TweenPosition>(o, 0.2f, Vector3{400, y, 0}), o, true);
            });
            break;
        case Type::TweenPositionLeftIn:
            // Moves to the starting place immediately, for the same reason as the zero scale
            // above.
            transform.SetLocalPosition({400, y, 0});
            detail::OnNextFrame(*object, [complete, y](SceneObject& o) {
                complete(Tween::Begin<TweenPosition>(o, 0.2f, Vector3{196, y, 0}), o, false);
            });
            break;
        // Without an animation, subscribers get a null tween, then the object is deactivated and
        // the subject completes. They must be ready for the null.
        default:
            detail::OnNextFrame(*object, [subject](SceneObject& o) {
                subject.OnNext(nullptr);
                o.SetActive(false);
                subject.OnCompleted();
            });
            break;
    }
    return subject;
}

void RemoveAllChild(Transform& transform, bool immediate) {
    // Collects all descendants before destroying any, so the tree does not change during the
    // visit. Destroying a parent can take its children along, which is why each handle is tested
    // again in the loop.
    std::vector<Ref<SceneObject>> all;
    SceneObject& root = transform.Object();
    root.Visit(true, [&](SceneObject& o) {
        if (&o != &root) all.emplace_back(&o);
        return true;
    });
    for (const auto& ref : all) {
        SceneObject* o = ref.Get();
        if (!o) continue;
        if (immediate)
            Engine::DestroyImmediate(o);
        else
            Engine::Destroy(o);
    }
}

void RemoveAllChild(Transform* transform, bool immediate) {
    if (!transform) throw platform::ArgumentNullException("transform");
    RemoveAllChild(*transform, immediate);
}

void SetLayerChild(SceneObject* object, std::int32_t layer) {
    if (!object) return;
    // -1 means the object's own layer, which spreads it to the descendants.
    const std::int32_t target = layer == -1 ? object->Layer() : layer;
    object->Visit(true, [&](SceneObject& o) {
        o.SetLayer(target);
        return true;
    });
}

void InitDialog(SceneObject* dialog) {
    if (!dialog) throw platform::ArgumentNullException("dialog");
    SceneObject* close = dialog->Find("Close");
    // A dialog without a child named "Close" is left as it is, with no error.
    if (!close) return;
    Ref<SceneObject> ref(dialog);
    WidgetEx::AddClickListener(close, [ref] {
        if (SceneObject* d = ref.Get()) Hide<TweenScale>(d);
    });
}

namespace {

// Checks that the w x h region at (x from the left, top from the top) lies in
// the target; returns the bottom row of the region.
std::int64_t RegionBottom(const Texture& target, std::int64_t x, std::int64_t top, std::int64_t w,
                          std::int64_t h) {
    // Widened to 64 bits so that the sums below cannot overflow for 32-bit offsets and sizes.
    const std::int64_t W = target.Width(), H = target.Height();
    if (x < 0 || top < 0 || x + w > W || top + h > H)
        throw platform::ArgumentOutOfRangeException(
            "offsetX", "The region (" + std::to_string(x) + ", " + std::to_string(top) + ") " +
                           std::to_string(w) + "x" + std::to_string(h) + " is outside the " +
                           std::to_string(W) + "x" + std::to_string(H) + " texture");
    // With a height of 256, top 10 and h 20 this gives 226, so the region covers rows 226 to 245.
    return H - top - h;
}

}  // namespace

void UpdateWithData(Texture& target, const Texture* source, std::int32_t offsetX,
                    std::int32_t offsetY, bool rotate) {
    if (!source) {
        platform::engine::Log::Error("UpdateWithData image null");
        return;
    }
    const std::int32_t w = source->Width(), h = source->Height();
    const std::int64_t H = target.Height();
    // Called only for the check, before any pixel is written; a quarter turn swaps width and
    // height.
    if (rotate)
        RegionBottom(target, offsetX, offsetY, h, w);
    else
        RegionBottom(target, offsetX, offsetY, w, h);
    for (std::int32_t j = 0; j < h; ++j) {
        for (std::int32_t i = 0; i < w; ++i) {
            Color c = source->GetPixel(i, j);
            // Multiplies the colour by its alpha and keeps the alpha: 0.8 at alpha 0.5 becomes
            // 0.4.
            c.r = c.r - c.r * (1.0f - c.a);
            c.g = c.g - c.g * (1.0f - c.a);
            c.b = c.b - c.b * (1.0f - c.a);
            std::int64_t x, y;
            if (rotate) {
                // Source rows become columns from right to left, and source columns become rows
                // going up. For a 4x2 source at offset (0, 0) in a target 16 high, pixel (0, 0)
                // lands on (1, 12) and pixel (3, 1) on (0, 15).
                x = std::int64_t{offsetX} + h - 1 - j;
                y = H - offsetY - w + i;
            } else {
                x = std::int64_t{offsetX} + i;
                y = H - offsetY - h + j;
            }
            target.SetPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), c);
        }
    }
}

void ClearWithData(Texture& target, std::int32_t width, std::int32_t height, std::int32_t offsetX,
                   std::int32_t offsetY) {
    // An empty region returns before the bounds check, so it never throws, whatever the offsets.
    if (width <= 0 || height <= 0) return;
    const std::int64_t bottom = RegionBottom(target, offsetX, offsetY, width, height);
    for (std::int32_t j = 0; j < height; ++j)
        for (std::int32_t i = 0; i < width; ++i)
            target.SetPixel32(offsetX + i, static_cast<std::int32_t>(bottom + j), {0, 0, 0, 0});
}

}  // namespace Tarvel::EngineEx
