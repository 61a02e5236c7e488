// The native input event's copies and vertex welding.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Player/Input/GUIEvent.h"

TEST(GUIEvent, ConstructionAndIndependentCopies)
{
    GUIEvent fresh;
    EXPECT_EQ(fresh.type, GUIEvent::kIgnore);
    EXPECT_EQ(fresh.clickCount, 0);
    EXPECT_EQ(fresh.GetCommandName(), nullptr);

    GUIEvent* original = new GUIEvent;
    original->type = GUIEvent::kMouseDown;
    original->mousePosition = Vector2f(3, 4);
    original->SetCommandName("Copy");
    GUIEvent copy(*original);
    GUIEvent assigned;
    assigned.SetCommandName("Old");
    assigned = *original;
    EXPECT_NE(copy.GetCommandName(), original->GetCommandName());
    delete original;
    EXPECT_STREQ(copy.GetCommandName(), "Copy");
    EXPECT_STREQ(assigned.GetCommandName(), "Copy");
    EXPECT_EQ(copy.type, GUIEvent::kMouseDown);
    EXPECT_FLOAT_EQ(assigned.mousePosition.y, 4.0f);
    assigned = fresh;
    EXPECT_EQ(assigned.GetCommandName(), nullptr);
    assigned = assigned;
    EXPECT_EQ(assigned.type, GUIEvent::kIgnore);

    GUIEventManager queue;
    queue.QueueEvent(copy);
    queue.QueueEvent(fresh);
    EXPECT_STREQ(queue.PopEvent().GetCommandName(), "Copy");
    EXPECT_EQ(queue.GetEventCount(), 1u);
}

TEST(WeldVertices, AQuadOfTwoTrianglesWeldsToFourVertices)
{
    std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<uint16_t> indices = {0, 1, 2, 3, 4, 5};
    std::vector<uint16_t> remap;
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_FLOAT_EQ(positions[3].y, 1.0f);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(remap, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST(WeldVertices, DistinctVerticesChangeNothing)
{
    std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    std::vector<uint16_t> indices = {0, 1, 2, 2};
    std::vector<uint16_t> remap;
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2}));

    std::vector<Vector3f> none;
    std::vector<uint16_t> noIndices;
    EXPECT_FALSE(WeldVertices(none, noIndices, remap));
}
