// Tests of object user lists: mutual links and one-sided entries through removal, and the walk of
// a change message from a clip to the objects linked with it, with receivers that drop their
// own links during the walk.
#include <gtest/gtest.h>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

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

TEST(ObjectUserListTest, AddingAnEntryFromAnotherListMovesItAndFixesTheMovedLinksCounterpart)
{
    // {the last link of the old list is an entry (else a mutual link)}
    for (bool lastIsEntry : {true, false})
    {
        SCOPED_TRACE(lastIsEntry ? "entry moves into the gap" : "mutual link moves into the gap");
        ObjectUserList old(nullptr), other(nullptr), target(nullptr);
        ObjectUserListEntry moving, staying;
        old.AddEntry(moving);
        if (lastIsEntry)
        {
            ObjectUserList::AddMutualLink(old, other);
            old.AddEntry(staying);
        }
        else
        {
            old.AddEntry(staying);
            ObjectUserList::AddMutualLink(old, other);
        }
        target.AddEntry(moving);
        EXPECT_EQ(moving.list, &target);
        EXPECT_EQ(moving.index, 0);
        EXPECT_EQ(old.GetLinkCount(), 2u);
        EXPECT_EQ(staying.index, lastIsEntry ? 0 : 1);
        // The mutual link's twin index was kept right: clearing the other side finds it.
        other.Clear();
        EXPECT_EQ(old.GetLinkCount(), 1u);
        EXPECT_EQ(staying.list, &old);
        EXPECT_EQ(staying.index, 0);
        old.Clear();
        EXPECT_EQ(old.GetLinkCapacity(), 0u);
        EXPECT_EQ(staying.list, nullptr);
        target.Clear();
    }
}

TEST(ObjectUserListTest, AReceiverThatRemovesItsOwnLinkDuringTheWalkSkipsNoOneAndHearsOnce)
{
    // Links: entry, mutual link to a list, entry, entry. Each receiver in turn drops its own link.
    for (int dropping = 0; dropping < 4; ++dropping)
    {
        SCOPED_TRACE(testing::Message() << "receiver " << dropping << " drops its link");
        GameObject* owners[4];
        for (GameObject*& owner : owners)
            owner = Object::Produce<GameObject>();
        ObjectUserList list(nullptr), linked(owners[1]);
        ObjectUserListEntry entries[4];
        for (int i : {0, 2, 3})
            entries[i].owner = owners[i];
        list.AddEntry(entries[0]);
        ObjectUserList::AddMutualLink(list, linked);
        list.AddEntry(entries[2]);
        list.AddEntry(entries[3]);

        animtest::UserMessageHook() = [&](Object* receiver) {
            if (receiver != owners[dropping])
                return;
            if (dropping == 1)
                linked.Clear();
            else
                ObjectUserList::RemoveEntry(entries[dropping]);
        };
        HeardUserMessages().clear();
        list.SendMessage(kOnDidModifyMotion);
        animtest::UserMessageHook() = nullptr;

        std::vector<Object*> heard;
        for (const animtest::HeardMessage& message : HeardUserMessages())
            heard.push_back(message.receiver);
        EXPECT_EQ(heard, (std::vector<Object*>{owners[3], owners[2], owners[1], owners[0]}));
        EXPECT_EQ(list.GetLinkCount(), 3u);
        list.Clear();
        linked.Clear();
        for (GameObject* owner : owners)
            DeleteObject(owner);
    }
}
