#pragma once
// The value of a notification that carries no data (`Subject<Unit>`).

namespace platform::rx {

struct Unit {
    constexpr bool operator==(const Unit&) const { return true; }
};

inline constexpr Unit kUnit{};

}  // namespace platform::rx
