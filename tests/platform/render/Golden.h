#pragma once
// Golden-image checks for drawing tests. An image is compared with the
// committed PNG tests/platform/render/golden/<name>.png channel by channel
// within a tolerance; on a mismatch the drawn image is written beside it as
// <name>.actual.png. With TARVEL_UPDATE_GOLDEN=1 in the environment the golden
// file is (re)written instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/engine/Texture.h"

namespace tarvel_test {

::testing::AssertionResult MatchesGolden(const platform::engine::Texture& actual,
                                         const std::string& name, int tolerance = 2);

}  // namespace tarvel_test
