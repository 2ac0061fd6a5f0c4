#pragma once
// A keyframe curve: keys of (time, value, in-tangent, out-tangent), evaluated
// segment by segment as cubic Hermite curves. Before the first key it holds the
// first value, after the last key the last value. A segment with a non-finite
// tangent holds its start value (a step). An empty curve evaluates to 0.
#include <initializer_list>
#include <vector>

namespace platform::widgets {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    bool operator==(const Keyframe&) const = default;
};

class Curve {
  public:
    Curve() = default;
    Curve(std::initializer_list<Keyframe> keys);
    explicit Curve(std::vector<Keyframe> keys);

    // Keeps the keys ordered by time (a key at an existing time goes after it).
    void AddKey(Keyframe key);
    const std::vector<Keyframe>& Keys() const { return keys_; }

    float Evaluate(float time) const;

    // The straight line from (0, 0) to (1, 1).
    static Curve Linear();

    bool operator==(const Curve&) const = default;

  private:
    std::vector<Keyframe> keys_;
};

}  // namespace platform::widgets
