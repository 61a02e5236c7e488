// Tests of avatars: the stored form of the avatar constant in every transfer kind against
// hand-made bytes, the upgrades of older versions, the node-table repair, the change messages and
// damaged data.
#include <gtest/gtest.h>

#include "Runtime/Animation/Assets/AnimationSamples.h"
#include "Runtime/Animation/Assets/AnimationTestSupport.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

using namespace animtest;
using namespace movarin;

namespace
{
// Most tests get avatars from NewAvatar; the one on user messages produces its own, because it has
// to delete the avatar partway through and look at what happened.
class AvatarTest : public OwnedObjectsTest
{
protected:
    Avatar& NewAvatar() { return Make<Avatar>(); }
};

// The name, the size of the string table and one node ID are compared between the two avatars. The
// other checks are literals of the sample avatar, so a must have been filled by FillSampleAvatar.
// The function returns void because ASSERT needs that, and a failed ASSERT leaves only this
// function, not the test that called it.
void ExpectSameAvatar(Avatar& a, Avatar& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetTOS().size(), b.GetTOS().size());
    const AvatarConstant* x = a.GetConstant();
    const AvatarConstant* y = b.GetConstant();
    ASSERT_NE(y, nullptr);
    const Skeleton& skeleton = *y->m_AvatarSkeleton.Get();
    // The checks below index nodes and xforms up to 4, so a wrong node count has to stop here.
    ASSERT_EQ(skeleton.m_NodeCount, 5u);
    EXPECT_EQ(skeleton.m_Node[4].m_ParentId, 0);
    EXPECT_EQ(skeleton.m_Node[1].m_AxesId, 0);
    EXPECT_EQ(skeleton.m_ID[3], x->m_AvatarSkeleton->m_ID[3]);
    ASSERT_EQ(skeleton.m_AxesArrayCount, 1u);
    EXPECT_EQ(skeleton.m_AxesArray[0].m_Length, 0.25f);
    EXPECT_EQ(skeleton.m_AxesArray[0].m_Type, 3u);
    EXPECT_EQ(y->m_DefaultPose->m_X[4].t, float4(4, 1, 0, 0));
    EXPECT_EQ(y->m_SkeletonNameIDArray[0], StringToHash("Model"));
    const Human& human = *y->m_Human.Get();
    EXPECT_EQ(human.m_Skeleton->m_NodeCount, 3u);
    EXPECT_EQ(human.m_LeftHand->m_HandBoneIndex[0], 2);
    EXPECT_EQ(human.m_RightHand->m_HandBoneIndex[0], -1);
    EXPECT_EQ(human.m_Handles[0].m_ID, 7u);
    EXPECT_EQ(human.m_ColliderArray[0].m_MaxLimitZ, 30.0f);
    // Human bone 10 sits on human node 2, and the index table further down takes human node 2 to
    // avatar node 3.
    EXPECT_EQ(human.m_HumanBoneIndex[10], 2);
    // Bone 8 keeps its default mass, weight 24 over the sum 82.5, about 0.291. The quotient is
    // rounded, hence the comparison with float tolerance.
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[8], 24.0f / 82.5f);
    EXPECT_EQ(human.m_Scale, 1.5f);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);
    EXPECT_TRUE(human.m_HasLeftHand);
    EXPECT_FALSE(human.m_HasRightHand);
    EXPECT_EQ(y->m_HumanSkeletonIndexArray[2], 3);
    // The reverse table runs from avatar node to human node; avatar node 4 has no human node and
    // so holds -1.
    EXPECT_EQ(y->m_HumanSkeletonReverseIndexArray[4], -1);
    EXPECT_EQ(y->m_RootMotionBoneIndex, 1);
    EXPECT_EQ(y->m_RootMotionBoneX.t, float4(0, 1, 0, 0));
    EXPECT_EQ(y->m_RootMotionSkeleton->m_NodeCount, 5u);
    EXPECT_EQ(y->m_RootMotionSkeletonIndexArray[4], 4);
}

// The stored bytes of an empty skeleton and of a default human, from the layout tables.
void EmptySkeleton(Fixture& f) { f.I32(0).I32(0).I32(0); }
// The order must follow Human::Transfer member by member. Pointed-to records are stored inline
// without a null marker, so an unset skeleton appears as three zero counts (nodes, IDs, axes) and
// an unset pose as one.
void DefaultHuman(Fixture& f)
{
    f.Identity();
    EmptySkeleton(f);
    f.I32(0); // pose
    for (int hand = 0; hand < 2; ++hand)
    {
        // Fixed-size arrays are stored with their length in front too, so each hand is 15 followed
        // by fifteen unset bones.
        f.I32(15);
        for (int i = 0; i < 15; ++i)
            f.I32(-1);
    }
    f.I32(0).I32(0); // handles, colliders
    // Three tables of 24 follow, in the order of the transfer: bone indices, masses, collider
    // indices.
    f.I32(24);
    for (int i = 0; i < 24; ++i)
        f.I32(-1);
    f.I32(24);
    // The Human constructor takes its masses from the same function, so the floats agree bit for
    // bit in the byte comparison.
    for (int i = 0; i < 24; ++i)
        f.F32(GetDefaultHumanBoneMass(i));
    f.I32(24);
    for (int i = 0; i < 24; ++i)
        f.I32(-1);
    // In order: scale 1, the four twists 0.5, the two stretches 0.05, feet spacing 0.
    f.Floats({1, 0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.05f, 0});
    // The two flags take one byte each; the padding after them matches the Align that ends
    // Human::Transfer.
    f.U8(0).U8(0).Align();
}

// An avatar with a default constant and the given table of strings, as stored.
Fixture HandMadeAvatar(std::initializer_list<std::pair<uint32_t, const char*>> strings)
{
    // The strings arrive as a plain list of pairs, not a map, so a test can store the same key
    // twice.
    Fixture f;
    // The zero after the name is m_AvatarSize. Written avatars are compared with these bytes
    // whole, so they must hold 0 there as well.
    f.String("Plain").U32(0);
    EmptySkeleton(f);
    f.I32(0).I32(0).I32(0); // avatar pose, default pose, name IDs
    DefaultHuman(f);
    f.I32(0).I32(0);        // human and reverse tables
    // No root-motion bone, then its xform, which is stored even when the index is -1.
    f.I32(-1).Identity();
    EmptySkeleton(f);
    // Counts of the root-motion pose and of its index table, then the Align at the end of the
    // constant. The string table follows outside the constant.
    f.I32(0).I32(0).Align();
    f.I32(int32_t(strings.size()));
    for (const auto& entry : strings)
        f.U32(entry.first).String(entry.second);
    return f;
}

// An older avatar constant: the version and the members a test chooses.
struct OldAvatarLayout
{
    // Set on the nested Root rather than on the avatar, because the upgrade looks at the version
    // stored with the constant's own node.
    int32_t version = 1;
    // A test can store the skeleton under another member name to check that the reader still finds
    // it.
    const char* skeletonName = "m_AvatarSkeleton";
    memory::ChainedAllocator allocator{4096};
    // Must be set before any transfer, since Root dereferences it without a check. The tests build
    // its records in the allocator above.
    AvatarConstant* constant = nullptr;

    // Stands in the type tree as an AvatarConstant but lists fewer members. What it leaves out,
    // such as the default pose and the reverse table, is absent from both the tree and the bytes.
    struct Root
    {
        OldAvatarLayout& layout;
        static const char* GetTypeString() { return "AvatarConstant"; }
        template<class TF>
        void Transfer(TF& transfer)
        {
            AvatarConstant& c = *layout.constant;
            transfer.SetVersion(layout.version);
            transfer.Transfer(c.m_AvatarSkeleton, layout.skeletonName);
            transfer.Transfer(c.m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
            transfer.Transfer(c.m_Human, "m_Human");
            TransferBlobArray(c.m_HumanSkeletonIndexCount, c.m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray",
                              transfer);
            transfer.Transfer(c.m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        }
    };
    static const char* GetTypeString() { return "Avatar"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        EngineString name = "Old";
        uint32_t size = 0;
        // The context carries the allocator for the blob members and lives only for this call, so
        // it is handed over before the nested constant is transferred.
        BlobTransferContext context(&allocator);
        transfer.SetUserData(&context);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(size, "m_AvatarSize");
        Root root{*this};
        transfer.Transfer(root, "m_Avatar");
    }
};

// Bytes and type tree come from the same Transfer of the same layout, so they agree on order,
// names and version. The conversion then matches that old tree against the current Avatar.
void ConvertOld(Avatar& avatar, OldAvatarLayout& layout)
{
    Bytes bytes = WriteToBytes(layout);
    TypeTree tree;
    GenerateTypeTree generate(tree, 0);
    generate.Transfer(layout, "Base");
    ConvertObject(avatar, tree, bytes);
}
} // namespace

TEST_F(AvatarTest, ANewAvatarHasNoConstantAndAGenericOneNoHumanSkeleton)
{
    Avatar& avatar = NewAvatar();
    EXPECT_EQ(avatar.GetConstant(), nullptr);
    EXPECT_FALSE(avatar.HasHumanSkeleton());
    EXPECT_EQ(avatar.GetClassIDVirtual(), 90);
    // The human and its skeleton are allocated from the avatar's own allocator, where the constant
    // lives as well.
    AvatarConstant& constant = avatar.GetOrCreateConstant(0);
    constant.m_Human.Set(NewBlobRecord<Human>(avatar.GetAllocator()));
    // A human whose skeleton has zero nodes must still count as having no human skeleton; the
    // pointer being set is not enough.
    constant.m_Human->m_Skeleton.Set(NewSkeleton(0, 0, avatar.GetAllocator()));
    EXPECT_FALSE(avatar.HasHumanSkeleton());
}

TEST_F(AvatarTest, HandMadeBytesReadAndWriteBackTheSame)
{
    const Fixture stored = HandMadeAvatar({{1, "one"}, {7, "seven"}});
    Avatar& avatar = NewAvatar();
    TestConsoleCapture console;
    ReadObject<StreamRead>(avatar, stored.bytes);
    EXPECT_TRUE(console.Empty()) << console.Text();
    ASSERT_NE(avatar.GetConstant(), nullptr);
    EXPECT_EQ(avatar.GetConstant()->m_RootMotionBoneIndex, -1);
    EXPECT_FALSE(avatar.GetConstant()->m_Human.IsNull());
    EXPECT_EQ(avatar.GetConstant()->m_Human->m_LegTwist, 0.5f);
    EXPECT_EQ(avatar.GetTOS().at(7), "seven");
    const Bytes written = WriteObject(avatar);
    // The sizes must be equal before memcmp, which would otherwise read past the shorter buffer.
    ASSERT_EQ(written.size(), stored.bytes.size());
    EXPECT_EQ(memcmp(written.data(), stored.bytes.data(), written.size()), 0);

    // A writer without a constant writes a complete default one and keeps it.
    Avatar& empty = NewAvatar();
    // The name is part of the compared bytes, so it has to be the one HandMadeAvatar writes.
    empty.SetName("Plain");
    const Bytes defaults = WriteObject(empty);
    ASSERT_NE(empty.GetConstant(), nullptr);
    EXPECT_FALSE(empty.GetConstant()->m_RootMotionSkeleton.IsNull());
    const Fixture expected = HandMadeAvatar({});
    ASSERT_EQ(defaults.size(), expected.bytes.size());
    EXPECT_EQ(memcmp(defaults.data(), expected.bytes.data(), defaults.size()), 0);

    // A key stored twice keeps its first string.
    Avatar& twice = NewAvatar();
    ReadObject<StreamRead>(twice, HandMadeAvatar({{3, "first"}, {3, "second"}}).bytes);
    ASSERT_EQ(twice.GetTOS().size(), 1u);
    EXPECT_EQ(twice.GetTOS().at(3), "first");
}

TEST_F(AvatarTest, EveryReadingKindRebuildsTheWholeConstant)
{
    Avatar& source = NewAvatar();
    animsamples::FillSampleAvatar(source);
    const Bytes bytes = WriteObject(source);
    TypeTree tree;
    TreeOf(source, tree);
    // This is the number the converting read passes to UpgradeAvatarConstant, so it has to follow
    // SetVersion in AvatarConstant::Transfer.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "m_Avatar").GetNode().m_Version, 3);
    // A blob pointer shows up in the tree as a node with a child named data, hence the extra step
    // in the path. The flag sits on the last member of Human because Align is called right after
    // it.
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), "m_Avatar.m_Human.data.m_HasRightHand").GetNode().m_MetaFlag &
                AlignAfter);
    EXPECT_STREQ(FindTypeTreeNodeByPath(tree.Root(), "m_TOS").Type(), "map");

    Avatar& plain = NewAvatar();
    ReadObject<StreamRead>(plain, bytes);
    ExpectSameAvatar(source, plain);
    Avatar& swapped = NewAvatar();
    // Swapping needs the tree, since the raw bytes do not tell how wide each value is.
    ReadObject<StreamReadSwapped>(swapped, SwappedCopy(tree, bytes));
    ExpectSameAvatar(source, swapped);
    Avatar& converted = NewAvatar();
    ConvertObject(converted, tree, bytes);
    ExpectSameAvatar(source, converted);
    EXPECT_TRUE(converted.HasHumanSkeleton());
}

TEST_F(AvatarTest, OlderVersionsGainTheRootMotionSkeletonAndTheReverseTable)
{
    // Without a root-motion bone the upgrade has nothing to build; with bone 1 it must build the
    // skeleton, its pose and the index table.
    for (int32_t rootBone : {-1, 1})
    {
        OldAvatarLayout layout;
        layout.version = 1;
        layout.skeletonName = "m_Skeleton";
        layout.constant = NewBlobRecord<AvatarConstant>(layout.allocator);
        layout.constant->m_AvatarSkeleton.Set(NewSkeleton(3, 0, layout.allocator));
        for (uint32_t i = 0; i < 3; ++i)
        {
            // A chain with parents -1, 0, 1, which keeps parents before their children.
            layout.constant->m_AvatarSkeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
            layout.constant->m_AvatarSkeleton->m_ID[i] = 100 + i;
        }
        layout.constant->m_RootMotionBoneIndex = rootBone;
        Avatar& avatar = NewAvatar();
        ConvertOld(avatar, layout);
        const AvatarConstant& c = *avatar.GetConstant();
        EXPECT_EQ(c.m_AvatarSkeleton->m_ID[2], 102u) << "the old name m_Skeleton is read";
        // Either a null pointer or an empty skeleton is accepted as having none.
        if (rootBone == -1)
            EXPECT_TRUE(c.m_RootMotionSkeleton.IsNull() || c.m_RootMotionSkeleton->m_NodeCount == 0);
        else
        {
            ASSERT_FALSE(c.m_RootMotionSkeleton.IsNull());
            // The new skeleton covers the three avatar nodes, not just those up to bone 1, so its
            // index table maps each node to itself.
            EXPECT_EQ(c.m_RootMotionSkeleton->m_NodeCount, 3u);
            EXPECT_EQ(c.m_RootMotionSkeleton->m_ID[1], 101u);
            EXPECT_EQ(c.m_RootMotionSkeletonPose->m_XCount, 3u);
            ASSERT_EQ(c.m_RootMotionSkeletonIndexCount, 3u);
            EXPECT_EQ(c.m_RootMotionSkeletonIndexArray[2], 2);
        }
    }

    // Version 2 of a human: avatar nodes the human does not use map to -1.
    OldAvatarLayout human;
    human.version = 2;
    human.constant = NewBlobRecord<AvatarConstant>(human.allocator);
    human.constant->m_AvatarSkeleton.Set(NewSkeleton(4, 0, human.allocator));
    for (uint32_t i = 0; i < 4; ++i)
        human.constant->m_AvatarSkeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
    Human* body = NewBlobRecord<Human>(human.allocator);
    body->m_Skeleton.Set(NewSkeleton(2, 0, human.allocator));
    // NewSkeleton leaves parents at -1, so node 1 has to be linked to the root by hand.
    body->m_Skeleton->m_Node[1].m_ParentId = 0;
    human.constant->m_Human.Set(body);
    human.constant->m_HumanSkeletonIndexCount = 2;
    human.constant->m_HumanSkeletonIndexArray.Set(NewBlobArray<int32_t>(human.allocator, 2));
    // Human node 0 is avatar node 1 and human node 1 is avatar node 3. Inverted over four avatar
    // nodes this gives -1, 0, -1, 1, as checked below.
    human.constant->m_HumanSkeletonIndexArray[0] = 1;
    human.constant->m_HumanSkeletonIndexArray[1] = 3;
    Avatar& avatar = NewAvatar();
    ConvertOld(avatar, human);
    const AvatarConstant& c = *avatar.GetConstant();
    ASSERT_EQ(c.m_HumanSkeletonReverseIndexCount, 4u);
    EXPECT_EQ(c.m_HumanSkeletonReverseIndexArray[0], -1);
    EXPECT_EQ(c.m_HumanSkeletonReverseIndexArray[1], 0);
    EXPECT_EQ(c.m_HumanSkeletonReverseIndexArray[2], -1);
    EXPECT_EQ(c.m_HumanSkeletonReverseIndexArray[3], 1);
}

TEST_F(AvatarTest, ConsistencyCheckRebuildsAMismatchedNodeTable)
{
    Avatar& avatar = NewAvatar();
    animsamples::FillSampleAvatar(avatar);
    AvatarConstant& c = *avatar.GetConstant();
    // The address is kept because a rebuilt table with equal values could not be told from an
    // untouched one by its contents.
    const int32_t* before = c.m_HumanSkeletonIndexArray.Get();
    avatar.CheckConsistency();
    EXPECT_EQ(c.m_HumanSkeletonIndexArray.Get(), before) << "a matching table is kept";

    // One entry against three human nodes is the mismatch that sets off the rebuild.
    c.m_HumanSkeletonIndexCount = 1;
    // No avatar node has this ID, so the rebuilt entry 2 must become -1 instead of the 3 the
    // sample had.
    c.m_Human->m_Skeleton->m_ID[2] = 0xDEAD;
    avatar.CheckConsistency();
    ASSERT_EQ(c.m_HumanSkeletonIndexCount, 3u);
    EXPECT_EQ(c.m_HumanSkeletonIndexArray[0], 1);
    EXPECT_EQ(c.m_HumanSkeletonIndexArray[1], 2);
    EXPECT_EQ(c.m_HumanSkeletonIndexArray[2], -1);
}

TEST_F(AvatarTest, WakeAndDestructionTellTheUsersLastLinkedFirst)
{
    GameObject* first = Object::Produce<GameObject>();
    GameObject* second = Object::Produce<GameObject>();
    // The entries are linked into the avatar's list by address, so they must stay alive while they
    // are linked.
    ObjectUserListEntry a, b;
    a.owner = first;
    b.owner = second;
    Avatar* avatar = Object::Produce<Avatar>();
    avatar->GetUserList().AddEntry(a);
    avatar->GetUserList().AddEntry(b);
    // The record of messages is shared, so anything heard earlier has to go before counting.
    HeardUserMessages().clear();
    avatar->Awake(kDidLoadFromDisk);
    ASSERT_EQ(HeardUserMessages().size(), 2u);
    EXPECT_EQ(HeardUserMessages()[0].receiver, second);
    EXPECT_EQ(HeardUserMessages()[0].message, "OnDidModifyAvatar");
    DeleteObject(avatar);
    // Two messages from the wake and two more from the destruction. The owners are deleted only
    // afterwards, because they are the receivers.
    EXPECT_EQ(HeardUserMessages().size(), 4u);
    // Destroying the avatar also unlinks the entries, so none is left pointing at a dead list.
    EXPECT_EQ(a.list, nullptr);
    DeleteObject(first);
    DeleteObject(second);

    HeardUserMessages().clear();
    NewAvatar().Awake(kDidLoadFromDisk);
    EXPECT_TRUE(HeardUserMessages().empty());
}

TEST_F(AvatarTest, DamagedConstantsReadAsEmptyAndUnevenNodeCountsKeepTheSmaller)
{
    // Each case breaks one value of the sample, which has five avatar nodes and three human nodes.
    // Bone index 3 is just past the human nodes 0 to 2, and root-motion bone 5 just past the
    // avatar nodes 0 to 4.
    struct Case
    {
        const char* what;
        void (*damage)(AvatarConstant&);
    } cases[] = {
        {"a parent after its node", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[1].m_ParentId = 3; }},
        {"a human bone past the human skeleton", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[3] = 3; }},
        {"a root-motion bone past the skeleton", [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 5; }},
        {"a hand bone past the human skeleton",
         [](AvatarConstant& c) { c.m_Human->m_LeftHand->m_HandBoneIndex[4] = 9; }},
        {"a short pose", [](AvatarConstant& c) { c.m_DefaultPose->m_XCount = 2; }},
    };
    for (const Case& c : cases)
    {
        Avatar& source = NewAvatar();
        animsamples::FillSampleAvatar(source);
        // The damage is done in memory and then written out as it is, so it is the read that must
        // notice it.
        c.damage(*source.GetConstant());
        const Bytes bytes = WriteObject(source);
        Avatar& read = NewAvatar();
        TestConsoleCapture console;
        ReadObject<StreamRead>(read, bytes);
        EXPECT_TRUE(console.Contains("holds damaged data")) << c.what << ": " << console.Text();
        // One bad index drops the whole constant, and the string table goes with it.
        EXPECT_EQ(read.GetConstant(), nullptr) << c.what;
        EXPECT_TRUE(read.GetTOS().empty()) << c.what;
    }

    // m_Node stored with 5 entries and m_ID with 2: the skeleton keeps 2 nodes.
    Fixture f;
    f.String("Uneven").U32(0);
    // Five nodes in a chain, each stored as its parent and an axes index of -1.
    f.I32(5);
    for (int i = 0; i < 5; ++i)
        f.I32(i - 1).I32(-1);
    // Two IDs, 10 and 11, then an empty axes array.
    f.I32(2).U32(10).U32(11).I32(0);
    f.I32(0).I32(0).I32(0);
    DefaultHuman(f);
    f.I32(0).I32(0).I32(-1).Identity();
    EmptySkeleton(f);
    f.I32(0).I32(0).Align().I32(0);
    Avatar& uneven = NewAvatar();
    TestConsoleCapture console;
    ReadObject<StreamRead>(uneven, f.bytes);
    // Uneven counts are not treated as damage, so nothing may be logged.
    EXPECT_TRUE(console.Empty()) << console.Text();
    ASSERT_NE(uneven.GetConstant(), nullptr);
    // The smaller of 5 and 2. Cutting the tail is harmless to the hierarchy because parents come
    // first: nodes 0 and 1 keep parents -1 and 0.
    EXPECT_EQ(uneven.GetConstant()->m_AvatarSkeleton->m_NodeCount, 2u);
    EXPECT_EQ(uneven.GetConstant()->m_AvatarSkeleton->m_ID[1], 11u);
}
