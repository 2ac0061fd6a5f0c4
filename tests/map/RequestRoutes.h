#pragma once
// The map tests' fakes of the farm screen record the requests they care about
// (Route) and leave the rest to the neutral screen.
#include <type_traits>
#include <variant>

#include "map/MapScreen.h"

namespace TarvelTest {

template <class... F>
struct Routes : F... {
    using F::operator()...;
};
template <class... F>
Routes(F...) -> Routes<F...>;

// Runs the route of the request's kind; false when the routes have none.
template <class R>
bool Route(Tarvel::Map::MapRequest& request, R&& routes) {
    return std::visit(
        [&](auto& r) {
            if constexpr (std::is_invocable_v<R&, decltype(r)>) {
                routes(r);
                return true;
            } else {
                return false;
            }
        },
        request);
}

}  // namespace TarvelTest
