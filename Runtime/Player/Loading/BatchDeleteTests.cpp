// Tests of batch deletion: chunks of 256, missing identifiers, nothing to delete, and shutdown
// with batches still pending on the deletion thread.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Player/Loading/BatchDelete.h"

// Runs batch deletion against a test class whose destructor bumps this counter. The fixture starts
// the deletion thread and installs an observer that records the size of each committed batch, so
// tests can check both the chunking and the number of destructions. The counter is atomic because
// destructors run on the deletion thread while the test reads it.
std::atomic<int> g_BatchDestroyed{0};

// An asset that counts its destructions.
class TDoomed : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TDoomed, 287, NamedObject)
public:
    explicit TDoomed(MemoryLabel label) : NamedObject(label) {}
    ~TDoomed() override { g_BatchDestroyed.fetch_add(1); }
};

VELTO_IMPLEMENT_CLASS(TDoomed)

namespace
{
// A plain vector is enough, since the observer is called inside CommitBatchDelete on the thread
// that runs the test.
std::vector<uint32_t> g_Counts;
void RecordCount(uint32_t count, uint32_t)
{
    g_Counts.push_back(count);
}

class BatchDeleteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Class registration outlives a single test, so it is done by the first SetUp and skipped
        // by later ones.
        if (Object::GetClassInfo(TDoomed::kClassID) == nullptr)
        {
            TDoomed::RegisterClass();
            RegisterAllClasses();
        }
        g_Counts.clear();
        g_BatchDestroyed = 0;
        SetBatchCommitObserver(&RecordCount);
        InitializeBatchDelete();
    }
    void TearDown() override
    {
        // Does nothing when the test body has already stopped the thread, as two of the tests do.
        CleanupBatchDelete();
        SetBatchCommitObserver(nullptr);
    }

    static std::vector<int32_t> MakeObjects(int count)
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(Object::Produce<TDoomed>()->GetInstanceID());
        return ids;
    }
};

TEST_F(BatchDeleteTest, ObjectsLeaveTheRegistryAtOnceAndAreDestroyedOnTheThread)
{
    std::vector<int32_t> ids = MakeObjects(600);
    BatchDeleteObjectsByInstanceID(ids.data(), ids.size());
    EXPECT_EQ((std::vector<uint32_t>{256, 256, 88}), g_Counts);
    // Checked before the wait, because objects must be gone from the registry once the commit
    // returns, even if their memory is still pending.
    for (int32_t instanceID : ids)
        EXPECT_EQ(nullptr, PPtrToObject(instanceID));
    WaitForBatchDeleteIdle();
    EXPECT_EQ(600, g_BatchDestroyed.load());
}

TEST_F(BatchDeleteTest, MissingIdentifiersLeaveEmptySlotsAndNothingWritesNoBatch)
{
    BatchDeleteObjectsByInstanceID(nullptr, 0);
    EXPECT_TRUE(g_Counts.empty());

    std::vector<int32_t> ids = MakeObjects(3);
    // The unknown identifier goes between valid ones, so its null slot is in the middle of the
    // batch: four slots are committed but three objects destroyed.
    ids.insert(ids.begin() + 1, 123456789);
    BatchDeleteObjectsByInstanceID(ids.data(), ids.size());
    EXPECT_EQ((std::vector<uint32_t>{4}), g_Counts);
    WaitForBatchDeleteIdle();
    EXPECT_EQ(3, g_BatchDestroyed.load());
}

TEST_F(BatchDeleteTest, ShutdownDestroysEveryPendingObjectFirst)
{
    // Each round commits batches of 256 and 44, so 20 rounds queue 40 batches and 6000 objects
    // with no wait before the shutdown.
    for (int round = 0; round < 20; ++round)
    {
        std::vector<int32_t> ids = MakeObjects(300);
        BatchDeleteObjectsByInstanceID(ids.data(), ids.size());
    }
    CleanupBatchDelete();
    EXPECT_FALSE(IsBatchDeleteRunning());
    EXPECT_EQ(6000, g_BatchDestroyed.load());
}

TEST_F(BatchDeleteTest, WithoutTheThreadABatchIsDeletedAtCommit)
{
    CleanupBatchDelete();
    std::vector<int32_t> ids = MakeObjects(5);
    BatchDeleteObjectsByInstanceID(ids.data(), ids.size());
    // No wait is needed here: with the thread stopped, the commit frees the objects itself before
    // returning.
    EXPECT_EQ(5, g_BatchDestroyed.load());
}
} // namespace
