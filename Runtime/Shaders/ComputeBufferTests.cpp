/*
 * These tests install two separate recording devices, one as the real device and one as the
 * current one, so each recorded call shows which of them received it. Buffers are then created,
 * filled, copied from and destroyed, and the recorded lists are compared with exact values. The
 * buffers must be gone before TearDown takes the devices away, which holds because each is a local
 * or is deleted in its test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Shaders/ComputeBuffer.h"

namespace
{
// Records the compute-buffer calls and which device received them.
class ComputeRecordingDevice : public RecordingGfxDevice
{
public:
    ComputeBufferID CreateComputeBufferID() override
    {
        calls.push_back("id");
        // Counts up before returning, so the first handle is 101. That is easy to tell apart from
        // the small counts and strides in the same records.
        return ++lastID;
    }
    void FreeComputeBufferID(ComputeBufferID id) override { freed.push_back(id); }
    void CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t type) override
    {
        calls.push_back("create");
        // The values become ints so that a whole call can be compared with one braced list.
        created.push_back({int(id), int(count), int(stride), int(type)});
    }
    void DestroyComputeBuffer(ComputeBufferID id) override { destroyed.push_back(id); }
    void SetComputeBufferData(ComputeBufferID, const void*, uint32_t size) override { uploads.push_back(size); }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override
    {
        copies.push_back({int(source), int(destination), int(offset)});
    }
    ComputeBufferID lastID = 100;
    std::vector<const char*> calls;
    std::vector<ComputeBufferID> freed, destroyed;
    std::vector<uint32_t> uploads;
    std::vector<std::vector<int>> created, copies;
};

class ComputeBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRealGfxDevice(&m_Real);
        SetGfxDevice(&m_Current);
    }
    void TearDown() override
    {
        // The devices are members of the fixture, so the global pointers are cleared before the
        // members are destroyed.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    ComputeRecordingDevice m_Real, m_Current;
};
} // namespace

TEST_F(ComputeBufferTest, TheHandleComesFromTheRealDeviceAndTheBufferFromTheCurrentOne)
{
    // The list is global and may already hold buffers, so the test compares against this starting
    // count and not against zero.
    const int before = ComputeBuffer::GetLiveCount();
    ComputeBuffer* a = new ComputeBuffer(4, 16, 0);
    ComputeBuffer* b = new ComputeBuffer(2, 8, 2);
    EXPECT_EQ(ComputeBuffer::GetLiveCount(), before + 2);
    EXPECT_EQ(ComputeBuffer::GetListFront(), b);
    EXPECT_EQ(b->GetNextInList(), a);
    // Two entries for two buffers: the real device handed out the handles and received no create
    // call, which would have been recorded here as well.
    EXPECT_EQ(m_Real.calls.size(), 2u);
    EXPECT_TRUE(m_Current.calls.size() == 2 && m_Current.created[0] == (std::vector<int>{101, 4, 16, 0}));
    EXPECT_EQ(m_Current.created[1], (std::vector<int>{102, 2, 8, 2}));

    // Deletes the older buffer, which sits behind b in the list, so this takes the unlink path
    // that leaves the front alone; deleting b later moves the front.
    delete a;
    EXPECT_EQ(m_Current.destroyed, std::vector<ComputeBufferID>{101});
    EXPECT_EQ(m_Real.freed, std::vector<ComputeBufferID>{101});
    EXPECT_TRUE(m_Current.freed.empty());
    EXPECT_EQ(ComputeBuffer::GetLiveCount(), before + 1);
    EXPECT_EQ(b->GetNextInList(), nullptr);
    delete b;
    EXPECT_EQ(ComputeBuffer::GetLiveCount(), before);
}

TEST_F(ComputeBufferTest, UploadsAreWholeStridesWithinTheBuffer)
{
    ComputeBuffer buffer(4, 16, 0);
    const std::vector<uint8_t> data(256);
    // The buffer holds 4 x 16 = 64 bytes. Size 40 is cut to two strides, 256 is clamped to 64, and
    // 15 is less than one stride, so no call reaches the device.
    struct Case
    {
        uint64_t size;
        std::vector<uint32_t> uploads;
    } cases[] = {{40, {32}}, {256, {64}}, {64, {64}}, {15, {}}, {0, {}}};
    for (const Case& c : cases)
    {
        m_Current.uploads.clear();
        buffer.SetData(data.data(), c.size);
        EXPECT_EQ(m_Current.uploads, c.uploads) << c.size;
    }
    m_Current.uploads.clear();
    buffer.SetData(nullptr, 64);
    // This buffer does get a handle, as zero bytes are within the limit, but it has no whole
    // stride to upload.
    ComputeBuffer zeroStride(4, 0, 0);
    zeroStride.SetData(data.data(), 64);
    EXPECT_TRUE(m_Current.uploads.empty());
}

TEST_F(ComputeBufferTest, CountsCopyOnlyFromBuffersWithACounter)
{
    // Type 2 or 4 alone is enough for a counter. The type 1 | 8 has other bits set but neither of
    // these, so it must be refused like type 0.
    ComputeBuffer plain(4, 4, 0), append(4, 4, 2), counter(4, 4, 4), other(4, 4, 1 | 8), target(4, 4, 0);
    ComputeBuffer::CopyCount(&plain, &target, 4);
    ComputeBuffer::CopyCount(&other, &target, 4);
    ComputeBuffer::CopyCount(&append, nullptr, 4);
    ComputeBuffer::CopyCount(nullptr, &target, 4);
    EXPECT_TRUE(m_Current.copies.empty());
    // Different offsets for the two copies show that each one is passed through unchanged.
    ComputeBuffer::CopyCount(&append, &target, 8);
    ComputeBuffer::CopyCount(&counter, &target, 12);
    EXPECT_EQ(m_Current.copies, (std::vector<std::vector<int>>{{int(append.GetBufferHandle()), int(target.GetBufferHandle()), 8},
                                                                {int(counter.GetBufferHandle()), int(target.GetBufferHandle()), 12}}));
}

TEST_F(ComputeBufferTest, ABufferTheDeviceCannotHoldGetsNoHandle)
{
    TestConsoleCapture console;
    // 2^33 elements exceed the 32-bit limit by count alone, before the stride matters.
    ComputeBuffer huge(uint64_t(1) << 33, 4, 0);
    EXPECT_TRUE(console.Contains("larger than the device can create"));
    EXPECT_EQ(huge.GetBufferHandle(), 0);
    EXPECT_EQ(huge.GetCount(), uint64_t(1) << 33);
    const uint8_t data[16] = {};
    huge.SetData(data, 16);
    // No create call arrived, and the SetData call above stopped at the zero handle.
    EXPECT_TRUE(m_Current.calls.empty());
    EXPECT_TRUE(m_Current.uploads.empty());
}
