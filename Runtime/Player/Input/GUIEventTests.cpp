// The native input event's copies and its queue.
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
    // Assigned to itself (through a second name), the record stays as it was.
    const GUIEvent& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.type, GUIEvent::kIgnore);

    GUIEventManager queue;
    queue.QueueEvent(copy);
    // A fresh record is an Ignore event, which is never queued.
    queue.QueueEvent(fresh);
    EXPECT_EQ(queue.GetEventCount(), 1u);
    EXPECT_STREQ(queue.PopEvent().GetCommandName(), "Copy");
    EXPECT_EQ(queue.GetEventCount(), 0u);
}
