/*
 * Checks the order in which queued draws, world matrices and pending values reach the device. A
 * recording device and fake renderers write short text lines into one shared log; a test adds
 * draws, takes the log and compares it with the lines it expects, and an empty log shows that the
 * draws are still waiting. Taking the log also empties it, so a comparison covers just what
 * happened since the one before. The closing test uses real sprite renderers instead and compares
 * index totals per batch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Filters/Renderer/MeshBatchRendering.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
// Shared by the device and the renderers, so that lines from both stand in the order the calls
// came.
std::vector<std::string> g_Log;

class LoggingDevice : public RecordingGfxDevice
{
public:
    void SetShaderProperties(const ShaderPropertyBlock& block) override
    {
        g_Log.push_back("props " + std::to_string(block.GetEntries().size()));
    }
    void SetWorldMatrix(const float m[16]) override
    {
        RecordingGfxDevice::SetWorldMatrix(m);
        // Element 12 is the x translation of a column-major matrix, the number given to At, so
        // "world 4" points to the instance placed with At(4).
        g_Log.push_back("world " + std::to_string(int(m[12])));
    }
};

// A single draw logs "draw" with its subset and a multi-instance draw logs "multi" with its count,
// under the name of the renderer that received the call, so the log shows which of several queued
// renderers was asked.
struct FakeRenderer : BaseRenderer
{
    FakeRenderer(const char* name, RendererType type, bool canBatch = true)
        : BaseRenderer(type), m_Name(name), m_CanBatch(canBatch)
    {
    }
    void Render(int subset, const ShaderChannelBindings&) override
    {
        g_Log.push_back("draw " + m_Name + " " + std::to_string(subset));
    }
    bool CanJoinDynamicBatch() const override { return m_CanBatch; }
    void RenderMultiple(const RenderNode* nodes, int count, const ShaderChannelBindings&) override
    {
        // Copied, because the batch clears its queue once this call returns.
        lastList.assign(nodes, nodes + count);
        g_Log.push_back("multi " + m_Name + " " + std::to_string(count));
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int) const override { return 0; }
    void UpdateTransformInfo() override {}

    std::string m_Name;
    bool m_CanBatch;
    std::vector<RenderNode> lastList;
};

// Tests pass whole numbers for x, as the device logs the translation cut to an int.
TransformInfo At(float x, uint32_t transformType = 0)
{
    TransformInfo info;
    info.worldMatrix.SetTranslate(Vector3f(x, 0, 0));
    info.transformType = transformType;
    return info;
}

ShaderChannelBindings Channels()
{
    ShaderChannelBindings c;
    c.Init();
    return c;
}

class BatchRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Log.clear();
        // There may be no device yet; the null is then kept and put back by TearDown, so a test
        // leaves the global device as it found it.
        m_Previous = IsGfxDevice() ? GetGfxDevice() : nullptr;
        SetGfxDevice(&m_Device);
    }
    void TearDown() override { SetGfxDevice(m_Previous); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> log;
        log.swap(g_Log);
        return log;
    }

    LoggingDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    ShaderChannelBindings m_PassA = Channels(), m_PassB = Channels();
    FakeRenderer m_MeshA{"meshA", kRendererMesh}, m_MeshB{"meshB", kRendererMesh};
    FakeRenderer m_Sprite{"sprite", kRendererSprite};
    // Refuses dynamic batches, so its draws must go out at once.
    FakeRenderer m_Line{"line", kRendererLine, false};
};

using Log = std::vector<std::string>;

// Meshes A, B and A again share pass and kind, so all three wait, and the renderer of the first
// receives the whole list, B's node included.
TEST_F(BatchRendererTest, QueueOfOneKindAndPassGoesToTheMultiDrawWithCopiedPlacement)
{
    BatchRenderer batch;
    EXPECT_EQ(batch.GetDevice(), &m_Device);
    batch.Add(&m_MeshA, At(1), 0, &m_PassA);
    batch.Add(&m_MeshB, At(2, kOddNegativeScaleTransform), 3, &m_PassA);
    TransformInfo moved = At(3);
    batch.Add(&m_MeshA, moved, 1, &m_PassA);
    moved.worldMatrix.SetTranslate(Vector3f(99, 0, 0));  // the queue holds a copy
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(batch.GetQueuedCount(), 3);

    batch.Flush();
    EXPECT_EQ(Take(), (Log{"multi meshA 3"}));
    ASSERT_EQ(m_MeshA.lastList.size(), 3u);
    const std::vector<RenderNode>& list = m_MeshA.lastList;
    EXPECT_EQ(list[1].renderer, &m_MeshB);
    EXPECT_EQ(list[1].subMeshIndex, 3u);
    EXPECT_EQ(list[1].transformType, int32_t(kOddNegativeScaleTransform));
    EXPECT_FLOAT_EQ(list[2].worldMatrix.Get(0, 3), 3.0f);
    for (const RenderNode& n : list)
        EXPECT_EQ(n.flags & kRenderNodeNoBatching, 0u);
    // The queue is empty; the pass and kind stay current.
    EXPECT_EQ(batch.GetQueuedCount(), 0);
    EXPECT_EQ(batch.GetCurrentChannels(), &m_PassA);
    EXPECT_EQ(batch.GetCurrentRendererType(), kRendererMesh);
    batch.Flush();
    EXPECT_TRUE(Take().empty());
}

// A queue of one goes through Render, so its matrix and odd negative scale have to reach the
// device from Flush itself.
TEST_F(BatchRendererTest, ASingleQueuedInstanceUsesThePerInstanceDrawWithItsPlacement)
{
    BatchRenderer batch;
    batch.Add(&m_MeshA, At(4, kOddNegativeScaleTransform), 2, &m_PassA);
    batch.Flush();
    EXPECT_EQ(Take(), (Log{"world 4", "draw meshA 2"}));
    EXPECT_TRUE(m_Device.oddNegativeScale);
}

// A queued instance shows up in the log of the step that closes its queue: the sprite at 3 is
// drawn when the sprite at 4 arrives in pass B, and the sprite at 4 when the line arrives.
TEST_F(BatchRendererTest, QueueClosesAtEveryChangeOfPassKindOrBatchability)
{
    BatchRenderer batch;
    // Same pass, different kinds: never one queue.
    batch.Add(&m_MeshA, At(1), 0, &m_PassA);
    batch.Add(&m_MeshB, At(2), 0, &m_PassA);
    batch.Add(&m_Sprite, At(3), 0, &m_PassA);
    EXPECT_EQ(Take(), (Log{"multi meshA 2"}));
    // Another pass closes the sprite queue.
    batch.Add(&m_Sprite, At(4), 0, &m_PassB);
    EXPECT_EQ(Take(), (Log{"world 3", "draw sprite 0"}));
    // A renderer that cannot batch draws at once, after what was queued.
    batch.Add(&m_Line, At(5), 1, &m_PassB);
    EXPECT_EQ(Take(), (Log{"world 4", "draw sprite 0", "world 5", "draw line 1"}));
    // So does a batchable renderer in a pass that forbids batching.
    batch.Add(&m_MeshA, At(6), 0, &m_PassB);
    batch.Add(&m_MeshA, At(7), 0, &m_PassB, 0);
    EXPECT_EQ(Take(), (Log{"world 6", "draw meshA 0", "world 7", "draw meshA 0"}));
    EXPECT_EQ(batch.GetQueuedCount(), 0);
    // Missing renderer or pass: nothing queued, nothing drawn.
    batch.Add(nullptr, At(8), 0, &m_PassA);
    batch.Add(&m_MeshA, At(8), 0, nullptr);
    batch.Flush();
    EXPECT_TRUE(Take().empty());
}

// Turning batching off just marks the nodes. Both still arrive in one call, and it is up to the
// renderer to honour the mark.
TEST_F(BatchRendererTest, WithDynamicBatchingOffAQueueStillGoesToTheMultiDrawUnmerged)
{
    BatchRenderer batch;
    batch.SetDynamicBatchingAllowed(false);
    batch.Add(&m_MeshA, At(1), 0, &m_PassA);
    batch.Add(&m_MeshA, At(2), 0, &m_PassA);
    batch.Flush();
    EXPECT_EQ(Take(), (Log{"multi meshA 2"}));
    ASSERT_EQ(m_MeshA.lastList.size(), 2u);
    for (const RenderNode& n : m_MeshA.lastList)
        EXPECT_NE(n.flags & kRenderNodeNoBatching, 0u);
}

// A value set between draws must affect later draws alone: the queue goes out before the value
// changes, and the value goes out before the next instance is queued.
TEST_F(BatchRendererTest, PendingValuesAreSentBeforeTheNextDrawNeverInsideAQueue)
{
    BatchRenderer batch;
    FastPropertyName builtin;
    // A built-in name is made of its kind bits and its slot number, so setting it also writes the
    // device table, which the test reads back.
    builtin.index = int32_t(kPropertyNameBuiltinVector | uint32_t(kShaderVecLightmapST));
    const FastPropertyName custom("_BatchTestValue");

    batch.Add(&m_MeshA, At(1), 0, &m_PassA);
    batch.Add(&m_MeshA, At(2), 0, &m_PassA);
    // A per-draw value closes the queue before it changes anything.
    batch.SetVectorProperty(builtin, Vector4f(2, 3, 4, 5));
    EXPECT_EQ(Take(), (Log{"multi meshA 2"}));
    EXPECT_EQ(m_Device.GetBuiltinParamValues().GetVectorParam(kShaderVecLightmapST), Vector4f(2, 3, 4, 5));
    batch.SetVectorProperty(custom, Vector4f(1, 1, 1, 1));
    batch.SetVectorProperty(custom, Vector4f(2, 2, 2, 2));
    EXPECT_TRUE(batch.HasPendingProperties());

    // Sent before the first instance is queued, once.
    batch.Add(&m_MeshA, At(3), 0, &m_PassA);
    batch.Add(&m_MeshA, At(4), 0, &m_PassA);
    // Two entries for three calls: the built-in name and the custom one, whose second value
    // replaced the first.
    EXPECT_EQ(Take(), (Log{"props 2"}));
    EXPECT_FALSE(batch.HasPendingProperties());

    // Before an immediate draw; the queue is left alone.
    batch.SetMatrixProperty(FastPropertyName("_BatchTestMatrix"), Matrix4x4f::identity);
    // The meshes at 3 and 4 go out first; the matrix itself stays pending until the next Add.
    EXPECT_EQ(Take(), (Log{"multi meshA 2"}));
    batch.Add(&m_MeshA, At(5), 0, &m_PassA);
    batch.RenderSingle(&m_Sprite, At(6), 1, m_PassB);
    // The Add at 5 already sent the matrix, so the single draw at 6 finds nothing pending and
    // overtakes the queued mesh.
    EXPECT_EQ(Take(), (Log{"props 1", "world 6", "draw sprite 1"}));
    EXPECT_EQ(batch.GetQueuedCount(), 1);
    batch.Flush();
    EXPECT_EQ(Take(), (Log{"world 5", "draw meshA 0"}));
}
// Real sprites show whether the mark is obeyed. Each quad has 6 indices, so two merged sprites
// give one batch of 12, and two unmerged ones give batches of 6 and 6.
TEST_F(BatchRendererTest, SpritesQueuedWithBatchingOffAreStillDrawnOneByOne)
{
    Sprite* sprite = Object::Produce<Sprite>();
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.vertices = {SpriteVertex{Vector3f(0, 0, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(1, 0, 0), Vector2f(1, 0)},
                   SpriteVertex{Vector3f(0, 1, 0), Vector2f(0, 1)}, SpriteVertex{Vector3f(1, 1, 0), Vector2f(1, 1)}};
    rd.indices = {0, 1, 2, 2, 1, 3};
    SpriteRenderer* a = Object::Produce<SpriteRenderer>();
    SpriteRenderer* b = Object::Produce<SpriteRenderer>();
    a->SetSprite(sprite);
    b->SetSprite(sprite);
    ShaderChannelBindings pass = Channels();
    pass.sourceMask = 0x0D;
    for (bool allowed : {true, false})
    {
        BatchRenderer batch;
        batch.SetDynamicBatchingAllowed(allowed);
        batch.Add(a, At(1), 0, &pass);
        batch.Add(b, At(2), 0, &pass);
        batch.Flush();
        const std::vector<uint32_t> expected = allowed ? std::vector<uint32_t>{12} : std::vector<uint32_t>{6, 6};
        EXPECT_EQ(SpriteRenderer::GetLastBatchIndexTotals(), expected);
    }
    m_Device.FinishAllAsyncVertexWrites();
    // The renderers go before the sprite they refer to.
    for (Object* o : {static_cast<Object*>(a), static_cast<Object*>(b), static_cast<Object*>(sprite)})
        DeleteObjectFromInstanceID(o->GetInstanceID());
}
} // namespace
