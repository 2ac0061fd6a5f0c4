// The tools (records tool, server) install only the serialiser's registry; the
// client adds its layers' entries on top. A record one side writes reads the
// same on the other, and the registry takes a layer's entries in either order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/RecordCodec.h"
#include "data/player/User.h"
#include "serialization/GeneratedResolver.h"
#include "tools/records/RecordsTool.h"

namespace coretest {
namespace {

using Json = nlohmann::ordered_json;

std::string Tool(const std::vector<std::string>& args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    EXPECT_EQ(Tarvel::Tools::RunRecordsTool(args, in, out, err), 0) << err.str();
    return out.str();
}

TEST(ToolRecords, APlayerRecordTheToolWritesDecodesInTheClientToTheSameBytes) {
    Json user = Json::parse(Tool({"decode", "User"}, Tool({"encode", "User"}, "{}")));
    user["Id"] = 7;
    user["Name"] = "ファーマー";
    user["Item"] = {{"egg",
                     {{"Id", "i9"},
                      {"Code", "egg"},
                      {"Count", 3},
                      {"Limit", 0},
                      {"Position", nullptr},
                      {"FixTime", 0},
                      {"OperationCount", 0},
                      {"State", 0},
                      {"IsDeleted", false},
                      {"Craftings", nullptr},
                      {"SaveCategory", 1}}}};
    for (const bool lz4 : {false, true}) {
        std::vector<std::string> args = {"encode", "User"};
        if (lz4) args.push_back("--lz4");
        const std::string wire = Tool(args, user.dump());
        const platform::codec::Bytes bytes(wire.begin(), wire.end());

        const auto codec = Tarvel::RecordCodec::Get();
        const auto record = codec->DecodeUser(bytes, lz4);
        ASSERT_TRUE(record) << "lz4 " << lz4;
        EXPECT_EQ(record->Id(), 7);
        EXPECT_EQ(record->Name(), "ファーマー");
        ASSERT_TRUE(record->Item());
        EXPECT_EQ(record->Item()->Count(), 1);
        EXPECT_EQ(codec->EncodeUser(*record, lz4), bytes) << "lz4 " << lz4;
    }
}

bool lateEntriesRan = false;

TEST(ToolRecords, ALayerAddingEntriesAfterTheTableIsInUseIsServedAtOnce) {
    // The server reads its tables before the client installs its layers.
    ASSERT_GT(Tarvel::Resolvers::GeneratedResolverGetFormatterHelper::Table().Count(), 0u);
    Tarvel::Resolvers::AddTableEntries(
        [](Tarvel::Resolvers::RegistryTable&) { lateEntriesRan = true; });
    EXPECT_TRUE(lateEntriesRan);
}

}  // namespace
}  // namespace coretest
