/*
 * Builds keyframe curves and evaluates them. Both constructors pass their keys through AddKey one
 * at a time, so the order by time that Evaluate's binary search depends on holds for unsorted
 * input too.
 */
#include "platform/widgets/Curve.h"

#include <algorithm>
#include <cmath>

namespace platform::widgets {

Curve::Curve(std::initializer_list<Keyframe> keys) : Curve(std::vector<Keyframe>(keys)) {}

Curve::Curve(std::vector<Keyframe> keys) {
    for (const auto& k : keys) AddKey(k);
}

void Curve::AddKey(Keyframe key) {
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    keys_.insert(at, key);
}

float Curve::Evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (std::isnan(t)) return keys_.front().value;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // First key after t; the segment is (k0, k1).
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    const float dt = k1.time - k0.time;
    // Written as a negation so that a NaN length is caught along with zero, before the division
    // below.
    if (!(dt > 0)) return k1.value;
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    // s runs from 0 to 1 over the segment, so the tangents, being slopes per unit of time, are
    // scaled by dt. With Linear's keys, t = 0.25 gives 0.140625 + 0.15625 - 0.046875 = 0.25.
    const float s = (t - k0.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

Curve Curve::Linear() {
    return Curve{{0, 0, 1, 1}, {1, 1, 1, 1}};
}

}  // namespace platform::widgets
