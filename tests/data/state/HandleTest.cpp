// The opaque handles the record passes back to the application core: they open
// only as the type they were made from, and keep what they own alive.
#include <gtest/gtest.h>

#include <memory>

#include "data/Handles.h"
#include "platform/base/Errors.h"

namespace {

struct Node {
    int id = 0;
};
struct Part {
    Node node{7};
    Node& Object() { return node; }
};
struct Other {};

TEST(OpaqueHandle, OpensOnlyAsTheTypeItWasMadeFrom) {
    Node node{3};
    const Tarvel::SceneHandle handle(&node);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle.Get<Node>(), &node);
    EXPECT_EQ(handle.Get<const Node>(), &node);
    EXPECT_THROW(handle.Get<Other>(), platform::InvalidOperationException);

    // Made from a const object, it does not open as a mutable one.
    const Tarvel::TemplateHandle owned(std::make_shared<const Node>(Node{4}));
    EXPECT_EQ(owned.Get<const Node>()->id, 4);
    EXPECT_THROW(owned.Get<Node>(), platform::InvalidOperationException);
}

TEST(OpaqueHandle, EmptyHandlesOpenAsNull) {
    Node* none = nullptr;
    for (const Tarvel::SceneHandle& empty :
         {Tarvel::SceneHandle(), Tarvel::SceneHandle(nullptr), Tarvel::SceneHandle(none)}) {
        EXPECT_FALSE(empty);
        EXPECT_EQ(empty.Get<Node>(), nullptr);
        EXPECT_EQ(empty.Get<Other>(), nullptr);
    }
}

TEST(OpaqueHandle, AComponentStandsForItsObject) {
    Part part;
    const Tarvel::SceneHandle handle = part;
    EXPECT_EQ(handle.Get<Node>(), &part.node);
}

TEST(OpaqueHandle, SharingKeepsTheOwnedObjectAlive) {
    auto made = std::make_shared<const Node>(Node{5});
    const std::weak_ptr<const Node> watch = made;
    std::shared_ptr<const Node> shared;
    {
        const Tarvel::TemplateHandle handle(std::move(made));
        shared = handle.Share<const Node>();
    }
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(shared->id, 5);
    shared.reset();
    EXPECT_TRUE(watch.expired());

    // A borrowed object is shared without an owner.
    Node node{6};
    Tarvel::AtlasHandle borrowed(node);
    EXPECT_EQ(borrowed.Share<Node>().use_count(), 0);
    EXPECT_EQ(borrowed.Share<Node>().get(), &node);
}

}  // namespace
