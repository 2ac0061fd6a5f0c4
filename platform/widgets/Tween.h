#pragma once
// Tweens: components that move one value of their object from `from` to `to`
// over a duration of game time, driven by the object's per-frame step.
//
// Timing: the first frame step after a (re)start samples factor 0; the time of
// later steps adds up (time while the tween is disabled or its object inactive
// does not count). After the delay, the factor grows from 0 to 1 over the
// duration; a Once tween then samples 1, disables itself and runs its finish
// callbacks. Loop starts again at 0, PingPong turns back. An optional curve maps
// the factor before the value is interpolated (values may overshoot).
//
// Finish callbacks are one-shot (removed once they have run) or persistent.
// Each runs inside the callback boundary; while they run, Current() is the
// finishing tween.
//
// Begin<T>(object, duration, target) reuses the object's tween of kind T or adds
// one, and runs it once from the current value to the target: style Once, no
// curve, no delay, forward. A duration of 0 or less puts the target in place at
// once; the finish callbacks then run at the next frame (also when the object is
// inactive), so callbacks added right after Begin still run.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Disposable.h"
#include "platform/widgets/Curve.h"

namespace platform::widgets {

class Tween : public engine::Component {
  public:
    enum class Style { Once, Loop, PingPong };
    using Callback = std::function<void()>;
    using Token = std::uint64_t;

    float Duration() const { return duration_; }
    void SetDuration(float seconds) { duration_ = seconds; }
    float Delay() const { return delay_; }
    void SetDelay(float seconds) { delay_ = seconds; }
    Style GetStyle() const { return style_; }
    void SetStyle(Style style) { style_ = style; }
    const std::optional<Curve>& GetCurve() const { return curve_; }
    void SetCurve(std::optional<Curve> curve) { curve_ = std::move(curve); }

    // The factor last sampled (before the curve), 0 to 1.
    float Factor() const { return factor_; }
    bool Forward() const { return forward_; }
    // True once a Once tween has reached its end (until it is started again).
    bool Finished() const { return finished_; }

    // Starts again from the beginning of that direction (reverse runs from the
    // target back to the start value).
    void Play(bool forward = true);
    // Back to the beginning without running: samples the start and restarts
    // the timing.
    void ResetToBeginning();
    // Puts the value for a factor in place (through the curve).
    void Sample(float factor, bool finished);

    Token AddOnFinished(Callback callback, bool oneShot = false);
    // Drops every finish callback and keeps only this (persistent) one.
    Token SetOnFinished(Callback callback);
    bool RemoveOnFinished(Token token);
    void ClearOnFinished();
    std::size_t OnFinishedCount() const { return finishCallbacks_.size(); }

    // The tween whose finish callbacks are running, or null.
    static Tween* Current() { return current_; }

    // Tween groups: tweens with the same group number play together.
    std::int32_t Group() const { return group_; }
    void SetGroup(std::int32_t group) { group_ = group; }
    // Plays (from the start of that direction) every tween of the group on
    // the active objects of the subtree, the root included; the count played.
    static std::size_t PlayGroup(engine::SceneObject& root, std::int32_t group,
                                 bool forward = true);
    // The same for every tween there, whatever its group.
    static std::size_t PlayAll(engine::SceneObject& root, bool forward = true);

    template <class T>
    static T* Begin(engine::SceneObject& object, float duration, typename T::ValueType target);

    // "duration", "delay", "style" ("Once", "Loop", "PingPong"), "curve"
    // ([[time, value, inTangent, outTangent], ...]), "group".
    void ReadProperties(const nlohmann::json& properties) override;

    // Seconds by which a step may fall short of the duration and still finish,
    // so that summed frame steps do not end a tween one frame late.
    static constexpr double kTimeTolerance = 1e-6;

  protected:
    // Puts the value for an already curved factor in place.
    virtual void Apply(float curvedFactor, bool finished) = 0;

    void OnEnable() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    struct Entry {
        Token token;
        Callback callback;
        bool oneShot;
    };

    void Restart();
    void Step();
    void RunFinished();
    void ScheduleFinish();
    void CancelScheduledFinish();

    float duration_ = 1;
    float delay_ = 0;
    std::int32_t group_ = 0;
    Style style_ = Style::Once;
    std::optional<Curve> curve_;
    bool forward_ = true;
    float factor_ = 0;
    bool finished_ = false;
    double elapsed_ = 0;
    double lastTime_ = 0;
    bool timing_ = false;
    std::vector<Entry> finishCallbacks_;
    Token lastToken_ = 0;
    rx::Disposable scheduledFinish_;
    static inline Tween* current_ = nullptr;
};

// A tween of one value kind; the kinds say where the value lives.
template <class V>
class TweenOf : public Tween {
  public:
    using ValueType = V;

    V From() const { return from_; }
    void SetFrom(V v) { from_ = v; }
    V To() const { return to_; }
    void SetTo(V v) { to_ = v; }

    // The current value on the object.
    virtual V Value() const = 0;
    virtual void SetValue(V v) = 0;
    // Timing properties and "from", "to".
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void Apply(float f, bool) override { SetValue(from_ * (1.0f - f) + to_ * f); }

    V from_{};
    V to_{};
};

// The alpha of the object's drawable element (a widget or a panel). Without
// one the tween keeps the value itself.
class TweenAlpha : public TweenOf<float> {
  public:
    TweenAlpha() {
        from_ = 1;
        to_ = 1;
    }
    float Value() const override;
    void SetValue(float v) override;

  private:
    float value_ = 1;
};

// The object's local scale.
class TweenScale : public TweenOf<engine::Vector3> {
  public:
    TweenScale() {
        from_ = engine::Vector3::One();
        to_ = engine::Vector3::One();
    }
    engine::Vector3 Value() const override;
    void SetValue(engine::Vector3 v) override;
};

// The colour of the object's widget. Without one the tween keeps the value
// itself.
class TweenColor : public TweenOf<engine::Color> {
  public:
    TweenColor() {
        from_ = engine::Color::White();
        to_ = engine::Color::White();
    }
    engine::Color Value() const override;
    void SetValue(engine::Color v) override;

  private:
    engine::Color value_ = engine::Color::White();
};

// The object's local rotation (Euler degrees, interpolated per angle).
class TweenRotation : public TweenOf<engine::Vector3> {
  public:
    engine::Vector3 Value() const override;
    void SetValue(engine::Vector3 v) override;
};

// The object's local position.
class TweenPosition : public TweenOf<engine::Vector3> {
  public:
    engine::Vector3 Value() const override;
    void SetValue(engine::Vector3 v) override;
};

extern template class TweenOf<float>;
extern template class TweenOf<engine::Vector3>;
extern template class TweenOf<engine::Color>;

template <class T>
T* Tween::Begin(engine::SceneObject& object, float duration, typename T::ValueType target) {
    static_assert(std::is_base_of_v<Tween, T>, "Begin needs a tween kind");
    T* tween = object.GetComponent<T>();
    if (!tween) tween = object.template AddComponent<T>();
    tween->SetFrom(tween->Value());
    tween->SetTo(target);
    tween->SetDuration(duration);
    tween->Tween::Restart();
    return tween;
}

}  // namespace platform::widgets
