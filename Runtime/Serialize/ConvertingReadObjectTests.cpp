// Tests of whole objects: the "Base" root of their type tree and their converting read under the class name.
#include <gtest/gtest.h>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
enum { kProbeClassID = 290 };

class Probe : public Object
{
public:
    explicit Probe(MemoryLabel label = MemoryLabel::BaseObject) : Object(label) {}
    // The ID ties the object to its registry entry, so the class name that the type tree and the
    // converting read work with is whichever name was registered for this ID.
    int GetClassIDVirtual() const override { return kProbeClassID; }
    VELTO_DECLARE_OBJECT_TRANSFER()

    int32_t m_Count = 0;
    EngineString m_Label;
    PPtr<Object> m_Target;
};

template<class TransferFunction>
void Probe::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Label, "m_Label");
    transfer.Transfer(m_Target, "m_Target");
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Probe)

Object* ProduceProbe(MemoryLabel label, ObjectCreationMode)
{
    return VELTO_NEW(Probe, label)(label);
}

class ObjectTransferTest : public ::testing::Test
{
protected:
    // The registry can survive from one test to the next, or be gone because a test destroyed it,
    // so each part is made only when its lookup finds nothing. Object comes first because the
    // probe's registration refers to class 0, the ID looked up for Object.
    void SetUp() override
    {
        if (Object::GetClassInfo(0) == nullptr)
        {
            CreateObjectRegistry();
            Object::RegisterClass();
        }
        if (Object::GetClassInfo(kProbeClassID) == nullptr)
        {
            Object::RegisterClass(kProbeClassID, 0, "Probe", int(sizeof(Probe)), &ProduceProbe, false);
            RegisterAllClasses();
        }
        RegisterBasicConversions();
    }
};

Bytes WriteObject(Probe& probe)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite writer;
    writer.GetCachedWriter().InitWrite(blocks);
    // Going through Object& picks the Transfer that Object declares; on a Probe the name would
    // find the class's own member template instead.
    static_cast<Object&>(probe).Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    Bytes bytes(MemoryLabel::TempAlloc);
    // The whole file length is copied starting at the first block, so a probe has to fit in that
    // one block.
    bytes.assign(blocks.GetCacheBlocks()[0], blocks.GetCacheBlocks()[0] + blocks.GetFileLength());
    return bytes;
}
} // namespace

TEST_F(ObjectTransferTest, TreeOfAnObjectHasABaseRootNamedAfterItsClass)
{
    Probe probe;
    TypeTree tree;
    GenerateTypeTreeOfObject(probe, tree, 0);
    EXPECT_STREQ("Base", tree.Root().Name());
    EXPECT_STREQ("Probe", tree.Root().Type());
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    TypeTreeIterator count = tree.Root().Children();
    EXPECT_STREQ("m_Count", count.Name());
    // The node's byte offset is the field's distance from the start of the object, measured here
    // by subtracting the two addresses.
    EXPECT_EQ(int32_t(reinterpret_cast<char*>(&probe.m_Count) - reinterpret_cast<char*>(&probe)), count.ByteOffset());
    TypeTreeIterator target = FindTypeTreeNodeByPath(tree.Root(), "m_Target");
    EXPECT_STREQ("PPtr<Object>", target.Type());
    EXPECT_STREQ("m_FileID", target.Children().Name());
    EXPECT_STREQ("SInt64", target.Children().Next().Type());
    // The SInt64 takes 8 bytes and m_FileID before it the other 4, with no padding between them.
    EXPECT_EQ(12, target.GetNode().m_ByteSize);
}

namespace
{
// A probe stored with m_Count under its old name "m_OldCount", which is registered as renamed
// for "Probe" while the record lives.
struct StoredUnderOldName
{
    TypeTree tree;
    Bytes bytes;

    explicit StoredUnderOldName(Probe& stored) : bytes(WriteObject(stored))
    {
        GenerateTypeTreeOfObject(stored, tree, 0);
        // Node 1 is the root's first child, m_Count, since Transfer hands it over first. The name
        // changes in the tree alone; the bytes stay as written.
        tree.SetNameString(1, "m_OldCount");
        RegisterRenamedField("Probe", "m_OldCount", "m_Count");
    }
    // Without this the rename would stay in the global table and reach later tests.
    ~StoredUnderOldName() { UnregisterRenamedField("Probe", "m_OldCount", "m_Count"); }

    // Reads the object into read; where the read ended.
    uint64_t Read(Probe& read, ConvertingReadPlan* plan = nullptr) const
    {
        BlockedByteStream stream(bytes);
        ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
        transfer.SetPlan(plan);
        transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
        ConvertingReadObject(read, transfer);
        return transfer.GetCachedReader().End();
    }
};
} // namespace

TEST_F(ObjectTransferTest, ConvertingReadLooksUpRenamesUnderTheClassNameAndEndsAfterTheStoredData)
{
    Probe stored;
    stored.m_Count = 41;
    stored.m_Label = "label";
    stored.m_Target = PPtr<Object>(-88);
    {
        const StoredUnderOldName file(stored);
        Probe read;
        EXPECT_EQ(file.bytes.size(), file.Read(read));
        EXPECT_EQ(41, read.m_Count);
        EXPECT_EQ("label", read.m_Label);
        EXPECT_EQ(-88, read.m_Target.GetInstanceID());
    }
    // The record's scope has ended, so its destructor has taken the rename back, and the entry
    // went with its last old name.
    EXPECT_EQ(nullptr, FindRenamedField("Probe", "m_Count"));
}

TEST_F(ObjectTransferTest, APlanTakesTheClassNameAgainOnceTheRegistryChanged)
{
    Probe stored;
    stored.m_Count = 41;
    const StoredUnderOldName file(stored);
    ConvertingReadPlan plan;
    auto readCount = [&] {
        Probe read;
        // -1 is neither the stored 41 nor the default 0, so it shows a field that was not found.
        read.m_Count = -1;
        file.Read(read, &plan);
        return read.m_Count;
    };
    EXPECT_EQ(41, readCount());
    // The first read fills the plan and this one can follow it; both must give the same count.
    EXPECT_EQ(41, readCount());

    // The same class under another name: the rename registered for "Probe" no longer applies,
    // and the name the plan kept from the old registry is gone with it.
    DestroyObjectRegistry();
    CreateObjectRegistry();
    Object::RegisterClass();
    Object::RegisterClass(kProbeClassID, 0, "Renamed", int(sizeof(Probe)), &ProduceProbe, false);
    RegisterAllClasses();
    EXPECT_EQ(-1, readCount());

    // The next test builds the registry with "Probe" again.
    DestroyObjectRegistry();
}
