// Tests of object user lists: mutual links and one-sided entries through removal, and the walk of
// a change message from a clip to the objects linked with it.
#include <gtest/gtest.h>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"

using animtest::HeardUserMessages;

TEST(ObjectUserListTest, ClearingALinkRemovesItsTwinAndKeepsTheOthersFindable)
{
    ObjectUserList a(nullptr), b(nullptr), c(nullptr);
    ObjectUserList::AddMutualLink(a, b);
    ObjectUserList::AddMutualLink(c, b);
    ObjectUserList::AddMutualLink(a, c);
    ObjectUserListEntry entry;
    b.AddEntry(entry);
    EXPECT_EQ(b.GetLinkCount(), 3u);
    EXPECT_EQ(entry.index, 2);

    // Removing a's twin from b moves b's last link (the entry) into its place.
    a.Clear();
    EXPECT_EQ(a.GetLinkCount(), 0u);
    EXPECT_EQ(b.GetLinkCount(), 2u);
    EXPECT_EQ(c.GetLinkCount(), 1u);
    EXPECT_EQ(entry.list, &b);
    EXPECT_EQ(entry.index, 0);

    // An entry moved to another list leaves the first.
    c.AddEntry(entry);
    EXPECT_EQ(b.GetLinkCount(), 1u);
    EXPECT_EQ(c.GetLinkCount(), 2u);
    c.Clear();
    EXPECT_EQ(entry.list, nullptr);
    EXPECT_EQ(entry.index, -1);
    EXPECT_EQ(b.GetLinkCount(), 0u);
}

TEST(ObjectUserListTest, AClipTellsItsUsersOfRenamesAndDestructionLastLinkFirst)
{
    GameObject* first = Object::Produce<GameObject>();
    GameObject* second = Object::Produce<GameObject>();
    ObjectUserListEntry firstEntry, secondEntry;
    firstEntry.owner = first;
    secondEntry.owner = second;
    AnimationClip* clip = Object::Produce<AnimationClip>();
    clip->SetName("Idle");
    clip->GetUserList().AddEntry(firstEntry);
    clip->GetUserList().AddEntry(secondEntry);

    HeardUserMessages().clear();
    clip->SetName("Idle");
    EXPECT_TRUE(HeardUserMessages().empty());
    clip->SetName("Swing");
    ASSERT_EQ(HeardUserMessages().size(), 2u);
    EXPECT_EQ(HeardUserMessages()[0].receiver, second);
    EXPECT_EQ(HeardUserMessages()[1].receiver, first);
    EXPECT_EQ(HeardUserMessages()[0].message, "OnDidModifyMotion");

    HeardUserMessages().clear();
    DeleteObject(clip);
    EXPECT_EQ(HeardUserMessages().size(), 2u);
    EXPECT_EQ(firstEntry.list, nullptr);
    DeleteObject(first);
    DeleteObject(second);
}
