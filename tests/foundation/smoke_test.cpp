/*
 * Checks that a null String differs from an empty one though its text is empty.
 */
#include <gtest/gtest.h>

#include "foundation/Types.h"
#include "platform/base/Format.h"

TEST(Types, StringKeepsAbsentApartFromEmpty) {
    Tarvel::String absent, empty("");
    EXPECT_TRUE(absent.IsNull());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_NE(absent, empty);
    EXPECT_EQ(absent.str(), "");
}
