/*
 * Turns elapsed game time into a factor from 0 to 1, maps it through an optional curve and hands
 * it to the virtual Apply. Play and Restart reset the clock and enable the component; OnUpdate
 * then adds up frame time and lets Step work out the factor and call Sample. A Once tween ends in
 * Step, or in Play itself when the duration is not positive; the finish callbacks then run
 * straight away or one frame later through the main thread dispatcher. The value kinds only say
 * where the animated value is read and written.
 */
#include "platform/widgets/Tween.h"

#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/ErrorSink.h"
#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Dispatcher.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

// Clears what a reused tween may still carry from earlier use. Duration, group and finish
// callbacks are kept, so persistent callbacks added before run again at the end of the new run.
void Tween::Restart() {
    CancelScheduledFinish();
    style_ = Style::Once;
    curve_.reset();
    delay_ = 0;
    forward_ = true;
    Play(true);
}

void Tween::Play(bool forward) {
    // A finish still waiting from an earlier instant run must not be reported during the new one.
    CancelScheduledFinish();
    forward_ = forward;
    elapsed_ = 0;
    timing_ = false;
    finished_ = false;
    // Written as a negation so that a NaN duration also takes this path. The delay is not
    // consulted: duration 0 with delay 3 puts the end value in place now.
    if (!(duration_ > 0) && style_ == Style::Once) {
        Sample(forward_ ? 1.0f : 0.0f, true);
        finished_ = true;
        SetEnabled(false);
        // Deferred rather than run here, so the caller can still add callbacks after Play returns.
        // The dispatcher is used because the tween is now disabled and gets no update of its own.
        ScheduleFinish();
        return;
    }
    SetEnabled(true);
}

// The enabled flag is left alone, so an enabled tween runs on from here at its next update. In
// reverse the beginning is factor 1.
void Tween::ResetToBeginning() {
    elapsed_ = 0;
    timing_ = false;
    finished_ = false;
    Sample(forward_ ? 0.0f : 1.0f, false);
}

void Tween::Sample(float factor, bool finished) {
    factor_ = factor;
    Apply(curve_ ? curve_->Evaluate(factor) : factor, finished);
}

// Tokens count up from 1, which leaves 0 to mean that an empty callback was refused.
Tween::Token Tween::AddOnFinished(Callback callback, bool oneShot) {
    if (!callback) return 0;
    const Token t = ++lastToken_;
    finishCallbacks_.push_back({t, std::move(callback), oneShot});
    return t;
}

// An empty callback just clears the list and returns 0.
Tween::Token Tween::SetOnFinished(Callback callback) {
    finishCallbacks_.clear();
    return AddOnFinished(std::move(callback), false);
}

bool Tween::RemoveOnFinished(Token token) {
    return std::erase_if(finishCallbacks_, [&](const Entry& e) { return e.token == token; }) > 0;
}

void Tween::ClearOnFinished() {
    finishCallbacks_.clear();
}

void Tween::OnEnable() {
    // Time while disabled does not count; a finished tween enabled again
    // plays again.
    timing_ = false;
    // Only a finished tween goes back to zero. One disabled halfway keeps elapsed_ and continues
    // from there, without the time in between.
    if (finished_) {
        finished_ = false;
        elapsed_ = 0;
    }
}

void Tween::OnUpdate() {
    const double now = engine::Engine::Time();
    // The first update after a start or an enable only sets the reference time, so elapsed_ does
    // not jump by the time before it.
    if (!timing_) {
        timing_ = true;
        lastTime_ = now;
    } else {
        elapsed_ += now - lastTime_;
        lastTime_ = now;
    }
    Step();
}

void Tween::Step() {
    const double run = elapsed_ - delay_;
    // During the delay nothing is sampled, so the object keeps the value it had.
    if (run + kTimeTolerance < 0) return;
    const double duration = duration_;
    if (style_ == Style::Once) {
        // The tolerance absorbs rounding: ten steps of 0.1 can add up to 0.9999999999999999, which
        // still ends a tween of duration 1 in this frame.
        if (!(duration > 0) || run + kTimeTolerance >= duration) {
            Sample(forward_ ? 1.0f : 0.0f, true);
            // State is settled before the callbacks run, so a callback may call Play on this tween
            // and have it stay enabled.
            finished_ = true;
            SetEnabled(false);
            RunFinished();
            return;
        }
        // The tolerance on the delay lets run be slightly negative, hence the lower bound of 0.
        const float p = static_cast<float>(std::max(run, 0.0) / duration);
        Sample(forward_ ? p : 1.0f - p, false);
        return;
    }
    // Guards the division below. A repeating tween without a positive duration holds factor 1 and
    // stays enabled.
    if (!(duration > 0)) {
        Sample(1.0f, false);
        return;
    }
    const double cycles = std::max(run, 0.0) / duration;
    float p;
    if (style_ == Style::Loop) {
        // With duration 2 and run 5, cycles is 2.5 and the factor 0.5.
        p = static_cast<float>(cycles - std::floor(cycles));
    } else {
        // One round trip is two cycles. With duration 2 and run 2.5, cycles is 1.25, past the
        // turn, so the factor is 2 - 1.25 = 0.75.
        const double q = std::fmod(cycles, 2.0);
        p = static_cast<float>(q <= 1.0 ? q : 2.0 - q);
    }
    Sample(forward_ ? p : 1.0f - p, false);
}

void Tween::RunFinished() {
    // Callbacks may add or remove entries, so the loop walks a copy. An entry removed by an
    // earlier callback still runs this time, and one added now waits for the next finish.
    const auto snapshot = finishCallbacks_;
    // One-shot entries go before the calls, so a callback that leads to another finish of this
    // tween does not run them twice.
    std::erase_if(finishCallbacks_, [](const Entry& e) { return e.oneShot; });
    // Saved and put back because a callback can make another tween finish inside this one.
    Tween* previous = current_;
    current_ = this;
    for (const auto& e : snapshot) {
        // Each callback has its own boundary, so one that throws does not keep the later ones from
        // running.
        try {
            e.callback();
        } catch (const std::exception& ex) {
            engine::Log::Error(std::string("tween finish callback failed: ") + ex.what());
            NotifyFailure(std::current_exception());
        } catch (...) {
            engine::Log::Error("tween finish callback failed: unknown error");
            NotifyFailure(std::current_exception());
        }
    }
    current_ = previous;
}

void Tween::ScheduleFinish() {
    CancelScheduledFinish();
    // The lambda holds a Ref instead of a raw pointer and checks it when it runs, since the tween
    // may be gone by the next frame.
    engine::Ref<Tween> self(this);
    auto& dispatcher = rx::MainThreadDispatcher::Instance();
    scheduledFinish_ = dispatcher.ScheduleAtFrame(dispatcher.FrameCount() + 1, [self] {
        if (Tween* t = self.Get()) {
            // Dropped before the callbacks, because one of them may call Play and schedule a new
            // finish whose handle must survive.
            t->scheduledFinish_.reset();
            t->RunFinished();
        }
    });
}

void Tween::CancelScheduledFinish() {
    // The member is emptied before Dispose, so calling this again does nothing.
    if (auto d = std::exchange(scheduledFinish_, nullptr)) d->Dispose();
}

void Tween::OnDestroy() {
    CancelScheduledFinish();
}

std::size_t Tween::PlayGroup(engine::SceneObject& root, std::int32_t group, bool forward) {
    // Play runs component code that may destroy other tweens, so the matches are collected as Refs
    // first and checked one by one. Only those still alive are played and counted.
    std::vector<engine::Ref<Tween>> tweens;
    for (Tween* t : root.GetComponentsInChildren<Tween>())
        if (t->group_ == group) tweens.emplace_back(t);
    std::size_t n = 0;
    for (const auto& ref : tweens)
        if (Tween* t = ref.Get()) {
            t->Play(forward);
            ++n;
        }
    return n;
}

std::size_t Tween::PlayAll(engine::SceneObject& root, bool forward) {
    // Collected as Refs first for the same reason as in PlayGroup.
    std::vector<engine::Ref<Tween>> tweens;
    for (Tween* t : root.GetComponentsInChildren<Tween>()) tweens.emplace_back(t);
    std::size_t n = 0;
    for (const auto& ref : tweens)
        if (Tween* t = ref.Get()) {
            t->Play(forward);
            ++n;
        }
    return n;
}

engine::Color TweenColor::Value() const {
    if (const Widget* w = GetComponent<Widget>()) return w->Color();
    return value_;
}

void TweenColor::SetValue(engine::Color v) {
    // Stored even when a widget takes the colour, so Value still returns the last one set if the
    // widget is removed.
    value_ = v;
    if (Widget* w = GetComponent<Widget>()) w->SetColor(v);
}

engine::Vector3 TweenRotation::Value() const {
    return GetTransform().LocalEulerAngles();
}

void TweenRotation::SetValue(engine::Vector3 v) {
    GetTransform().SetLocalEulerAngles(v);
}

void Tween::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "group", group_);
    json::Read(p, "duration", duration_);
    json::Read(p, "delay", delay_);
    std::string style;
    json::Read(p, "style", style);
    if (style == "Once")
        style_ = Style::Once;
    else if (style == "Loop")
        style_ = Style::Loop;
    else if (style == "PingPong")
        style_ = Style::PingPong;
    else if (!style.empty())
        throw FormatException("property 'style' must be \"Once\", \"Loop\" or \"PingPong\"");
    // A missing or null curve keeps the present one, while an empty list removes it.
    if (p.is_object() && p.contains("curve") && !p["curve"].is_null()) {
        const auto& c = p["curve"];
        if (!c.is_array()) throw FormatException("property 'curve' must be a list of keys");
        // Built in a local, so a malformed key throws with curve_ unchanged. The properties read
        // above have already been applied by then.
        Curve curve;
        for (const auto& k : c) {
            if (!k.is_array() || k.size() != 4)
                throw FormatException(
                    "a key of 'curve' must be [time, value, inTangent, outTangent]");
            float v[4];
            for (std::size_t i = 0; i < 4; ++i) {
                if (!k[i].is_number()) throw FormatException("a key of 'curve' must be numbers");
                v[i] = k[i].get<float>();
            }
            curve.AddKey({v[0], v[1], v[2], v[3]});
        }
        if (curve.Keys().empty())
            curve_.reset();
        else
            curve_ = std::move(curve);
    }
}

// Kinds

template <class V>
void TweenOf<V>::ReadProperties(const nlohmann::json& p) {
    // Runs first, so a bad style or curve throws before from_ and to_ are touched.
    Tween::ReadProperties(p);
    json::Read(p, "from", from_);
    json::Read(p, "to", to_);
}

// The template's ReadProperties is defined only here and the header declares these instances
// extern, so a new value type needs a line in both places.
template class TweenOf<float>;
template class TweenOf<engine::Vector3>;
template class TweenOf<engine::Color>;

float TweenAlpha::Value() const {
    if (const Element* e = GetComponent<Element>()) return e->Alpha();
    return value_;
}

void TweenAlpha::SetValue(float v) {
    // Kept as given, while a widget clamps its own: a curve overshooting to 1.2 stores 1.2 here
    // and shows as 1.
    value_ = v;
    if (Element* e = GetComponent<Element>()) e->SetAlpha(v);
}

engine::Vector3 TweenScale::Value() const {
    return GetTransform().LocalScale();
}

void TweenScale::SetValue(engine::Vector3 v) {
    GetTransform().SetLocalScale(v);
}

engine::Vector3 TweenPosition::Value() const {
    return GetTransform().LocalPosition();
}

// Written in local space, so the end points are relative to the parent.
void TweenPosition::SetValue(engine::Vector3 v) {
    GetTransform().SetLocalPosition(v);
}

}  // namespace platform::widgets
