#pragma once
// The placement of a scene object: local position, rotation (Euler degrees,
// applied about z, then x, then y) and scale relative to its parent, and the
// world values composed through the parents. Every object has exactly one.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/Math.h"

namespace platform::engine {

class SceneObject;

class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return *owner_; }
    // The parent's transform, or null at the root.
    Transform* Parent() const;
    std::size_t ChildCount() const;
    Transform* GetChild(std::size_t index) const;
    // Descendant by path "A/B/C", inactive ones included; null when absent.
    Transform* Find(std::string_view path) const;

    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { Assign(localPosition_, p); }
    Vector3 LocalEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vector3 e) { Assign(localEuler_, e); }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { Assign(localScale_, s); }

    // Stamped from one counter whenever the local values or the parent
    // change: a chain of transforms whose stamps are all at most a value read
    // from Stamp() has not moved since.
    std::uint64_t Version() const { return version_; }
    static std::uint64_t Stamp() { return counter_; }
    void Touch() { version_ = bits_ = ++counter_; }

    Matrix4x4 LocalMatrix() const {
        return Matrix4x4::TRS(localPosition_, localEuler_, localScale_);
    }
    Matrix4x4 LocalToWorld() const;
    Matrix4x4 WorldToLocal() const { return LocalToWorld().InverseAffine(); }

    // World position.
    Vector3 Position() const;
    void SetPosition(Vector3 world);
    // World scale as the product of the local scales up the chain.
    Vector3 LossyScale() const;
    // World rotation as the sum of the Euler angles up the chain (exact for
    // rotations about z, which is all the 2D scenes use).
    Vector3 EulerAngles() const;

    Vector3 TransformPoint(Vector3 local) const { return LocalToWorld().MultiplyPoint(local); }
    Vector3 InverseTransformPoint(Vector3 world) const {
        return WorldToLocal().MultiplyPoint(world);
    }

    void Reset() {
        Assign(localPosition_, Vector3::Zero());
        Assign(localEuler_, Vector3::Zero());
        Assign(localScale_, Vector3::One());
    }

  private:
    void Assign(Vector3& field, Vector3 value) {
        if (field != value)
            Touch();
        else if (!SameBits(field, value))
            bits_ = ++counter_;  // a zero's sign: the same place, other bits
        field = value;
    }
    static bool SameBits(const Vector3& a, const Vector3& b) {
        return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
               std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
               std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
    }

    static inline std::uint64_t counter_ = 0;
    std::uint64_t version_ = ++counter_;
    // Stamped with version_, and also when the values keep their place but
    // not their bits.
    std::uint64_t bits_ = version_;
    SceneObject* owner_;
    // The last LocalToWorld and the counter then (0: none): it holds while no
    // transform up the chain has a later bits_ stamp.
    mutable Matrix4x4 world_;
    mutable std::uint64_t worldAt_ = 0;
    Vector3 localPosition_ = Vector3::Zero();
    Vector3 localEuler_ = Vector3::Zero();
    Vector3 localScale_ = Vector3::One();
};

}  // namespace platform::engine
