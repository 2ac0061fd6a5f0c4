// The start-up call that installs the formatter chain.
#include <gtest/gtest.h>

#include "data/records/Item.h"
#include "foundation/Util.h"
#include "serialization/Serializer.h"
#include "serialization/layouts/RowLayouts.h"

namespace {

TEST(StartupChain, RegistrationIsOfferedAndALateOneIsIgnored) {
    // The first call installs the chain or, once the serialiser has served a
    // lookup, keeps the chain in place; neither fails.
    EXPECT_NO_THROW(Tarvel::Util::MessagePackResolvers());
    Data::Item item;
    item.Code = "wheat";
    const auto bytes = Tarvel::Formatters::MessagePackSerializer::Serialize(item);
    EXPECT_NO_THROW(Tarvel::Util::MessagePackResolvers());
    EXPECT_EQ(Tarvel::Formatters::MessagePackSerializer::Deserialize<Data::Item>(bytes).Code,
              "wheat");
}

}  // namespace
