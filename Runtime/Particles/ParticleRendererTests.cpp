// The particle renderer: billboard vertices, chunks and shared batches on a recording device,
// the renderer-less child walk, sorting, cached meshes and mesh particles, and the stored
// settings' checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Particles/ParticleRenderPass.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleTestSupport.h"

namespace
{
// Checks the draw code by its recorded numbers instead of by pixels. The fixture installs a device
// that keeps what is written to it, and its helpers attach renderers, write particle data straight
// into a system and build small meshes. Most tests then draw and compare the chunk log, the
// device's vertex record or its frame counters, while the billboard and sorting tests call the
// free functions on particle data of their own. The log and the records add up within a test, so a
// test that draws again clears what it is about to compare. Meshes are owned through m_Assets and
// deleted at tear-down.
class ParticleRendererTest : public ParticleTest
{
protected:
    // The chunk log is reached through a free function and is not part of the fixture, so entries
    // of an earlier test would still be in it without the clear.
    void SetUp() override
    {
        ParticleTest::SetUp();
        SetGfxDevice(&m_Device);
        GetParticleChunkLog().clear();
    }
    // Undoes SetUp in reverse: the device pointer goes first because m_Device dies with the
    // fixture, then the meshes, then the base fixture. A test that deletes a mesh itself must take
    // its id out of m_Assets first.
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        for (int32_t id : m_Assets)
            DeleteObjectFromInstanceID(id);
        ParticleTest::TearDown();
    }

    // Returns the existing renderer or adds one, so repeated calls give the same component. The
    // call can change the system: once it has a renderer, a parent no longer draws it.
    ParticleSystemRenderer& RendererOf(ParticleSystem& system)
    {
        Component* c = system.GetGameObject().FindComponentExact(ParticleSystemRenderer::kClassID);
        if (c == nullptr)
            c = GameObject::AddComponentByClassID(system.GetGameObject(), ParticleSystemRenderer::kClassID, nullptr);
        return *static_cast<ParticleSystemRenderer*>(c);
    }

    // n live particles in a row in front of the default view.
    static void Fill(ParticleSystem& system, size_t n)
    {
        ParticleSystemParticles& p = system.GetParticles();
        // The count is set before the loop so that the indices 0 to n - 1 exist. Emission is
        // bypassed, which makes the count exact without running a frame.
        p.SetParticleCount(n);
        for (size_t i = 0; i < n; ++i)
        {
            // The spacing is tiny but makes each position distinct: particle 1000 sits at (1, 0,
            // -10).
            p.position[i] = Vector3f(float(i) * 0.001f, 0, -10);
            p.velocity[i] = p.moduleVelocity[i] = Vector3f(0, 0, 0);
            p.rotation[i] = 0.0f;
            p.size[i] = 1.0f;
            p.color[i] = Color32(255, 255, 255, 255);
            p.particleSeed[i] = uint32_t(i);
            p.startLifetime[i] = 5.0f;
            p.lifetime[i] = 5.0f - float(i) * 0.001f;
        }
    }

    // Lays the vertices out in rows of seven, so vertex 9 is at (2, 1, 0), and gives each submesh
    // the same index list. Vertices left over after the last full group of three are not indexed:
    // 6 vertices give 6 indices, 4 give 3. The list stops at 60000 vertices, so the largest index
    // is 59999 and fits in 16 bits.
    Mesh& MakeMesh(uint32_t vertexCount, int subMeshes = 1, MeshTopology topology = kPrimitiveTriangles)
    {
        Mesh* m = Object::Produce<Mesh>();
        m_Assets.push_back(m->GetInstanceID());
        std::vector<Vector3f> v(vertexCount, Vector3f(0, 0, 0));
        for (uint32_t i = 0; i < vertexCount; ++i)
            v[i] = Vector3f(float(i % 7), float(i / 7), 0);
        m->SetVertices(v.data(), vertexCount);
        std::vector<int32_t> indices;
        for (uint32_t i = 0; i + 2 < std::min<uint32_t>(vertexCount, 60000); i += 3)
            indices.insert(indices.end(), {int32_t(i), int32_t(i + 1), int32_t(i + 2)});
        m->SetSubMeshCount(subMeshes, false);
        for (int s = 0; s < subMeshes; ++s)
            m->SetTriangles(indices.data(), uint32_t(indices.size()), s, topology);
        return *m;
    }

    // Starts with an empty source mask; a test that wants normals or tangents in the mesh layout
    // sets their bits before drawing.
    ShaderChannelBindings m_Channels{};
    RecordingGfxDevice m_Device;
    // Instance ids instead of pointers, as deletion at tear-down goes by id.
    std::vector<int32_t> m_Assets;
};
} // namespace

// One render data object is carried through the whole test, so each section changes only what it
// needs and must undo what would disturb the next one.
TEST_F(ParticleRendererTest, BillboardCornersSheetFramesAndSizeLimit)
{
    ParticleSystemParticles p;
    p.SetParticleCount(1);
    p.position[0] = Vector3f(0, 0, -10);
    p.velocity[0] = p.moduleVelocity[0] = Vector3f(0, 0, 0);
    p.rotation[0] = 0.0f;
    ParticleRenderArrays arrays;
    arrays.color.push_back(Color32(1, 2, 3, 4));
    arrays.size.push_back(2.0f);
    ParticleRenderData d;
    d.renderMode = kParticleRenderBillboard;
    d.baseNormal = Vector3f(0, 0, 1);
    const Matrix4x4f identity;
    ParticleVertex v[4];
    WriteBillboardVertices(v, d, p, arrays, 0, 1, identity, identity);
    // Size 2 gives a half width of 1 around (0, 0, -10). The order is top left, top right, bottom
    // right, bottom left, with v = 1 at the top edge.
    const Vector3f corners[4] = {Vector3f(-1, 1, -10), Vector3f(1, 1, -10), Vector3f(1, -1, -10), Vector3f(-1, -1, -10)};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(v[k].position.x, corners[k].x, 1e-5f) << k;
        EXPECT_NEAR(v[k].position.y, corners[k].y, 1e-5f) << k;
        EXPECT_FLOAT_EQ(v[k].position.z, -10.0f);
        EXPECT_FLOAT_EQ(v[k].uv[0], uv[k][0]);
        EXPECT_FLOAT_EQ(v[k].uv[1], uv[k][1]);
        EXPECT_EQ(v[k].color.GetUInt32(), Color32(1, 2, 3, 4).GetUInt32());
        // normalBend is still at its default of 0, so baseNormal arrives unchanged.
        EXPECT_FLOAT_EQ(v[k].normal.z, 1.0f) << "normal direction 1: the base normal";
    }

    // A 2 x 2 sheet at frame 0.6: frame 2 (row 1, column 0), the next frame 3, blend 0.4.
    arrays.frame.push_back(0.6f);
    // 0.6 of 4 frames is 2.4: the whole part selects the frame and the fraction is the blend.
    // Frame 2 is column 2 % 2 = 0 and row 2 / 2 = 1. Rows count from the top while v grows
    // upwards, so row 1 covers v from 0 to 0.5 and the top corners get 0.5.
    d.hasFrames = true;
    d.tilesX = d.tilesY = 2;
    d.frameCount = 4;
    d.tileWidth = d.tileHeight = 0.5f;
    WriteBillboardVertices(v, d, p, arrays, 0, 1, identity, identity);
    EXPECT_FLOAT_EQ(v[0].uv[0], 0.0f);
    EXPECT_FLOAT_EQ(v[1].uv[0], 0.5f);
    EXPECT_FLOAT_EQ(v[2].uv[1], 0.0f);
    EXPECT_FLOAT_EQ(v[0].uv[1], 0.5f);
    // Frame 3 is one column to the right in the same row: its u runs from 0.5 to 1 and its top v
    // is again 0.5.
    EXPECT_FLOAT_EQ(v[0].uv2[0], 0.5f);
    EXPECT_FLOAT_EQ(v[1].uv2[0], 1.0f);
    EXPECT_FLOAT_EQ(v[0].uv2[1], 0.5f);
    EXPECT_NEAR(v[0].uv2[2], 0.4f, 1e-5f);

    // Size limit 0.3 at this depth: drawn 0.3 wide; a negative limit leaves the size.
    d.hasFrames = false;
    d.maxSizeOffset = 0.3f;
    // With a slope of 0 the limit is the offset alone, whatever the depth, and the particle of
    // size 2 shrinks to 0.3.
    d.maxSizeSlope = 0.0f;
    WriteBillboardVertices(v, d, p, arrays, 0, 1, identity, identity);
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 0.3f, 1e-5f);
    d.maxSizeOffset = -1.0f;
    WriteBillboardVertices(v, d, p, arrays, 0, 1, identity, identity);
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 2.0f, 1e-5f);

    // Stretch without velocity: a segment of width s along camera x at the particle.
    d.maxSizeOffset = 3.4e38f;
    d.renderMode = kParticleRenderStretch;
    WriteBillboardVertices(v, d, p, arrays, 0, 1, identity, identity);
    // Corners 0 and 1 were the two ends of the top edge in billboard mode; here they share one x,
    // and the width of 2 lies between corners 0 and 3.
    EXPECT_FLOAT_EQ(v[0].position.x, v[1].position.x);
    EXPECT_FLOAT_EQ(v[0].position.x - v[3].position.x, 2.0f);
}

// Covers both ways particles are divided: one system too large for a chunk is split, and several
// small ones are gathered until the next would not fit.
TEST_F(ParticleRendererTest, LargeSystemDrawsInChunksAndRunsShareOne)
{
    ParticleSystem& big = MakeSystem("big");
    ParticleSystemRenderer& renderer = RendererOf(big);
    Fill(big, 6000);
    renderer.Render(0, m_Channels);
    EXPECT_EQ(std::vector<uint32_t>(GetParticleChunkLog().begin(), GetParticleChunkLog().end()),
              (std::vector<uint32_t>{5333, 667}));
    // Four vertices a particle: 21332 for the full chunk and 2668 for the 667 particles left over.
    EXPECT_EQ(m_Device.GetRecordingVBO()->releasedVertices, (std::vector<uint32_t>{4 * 5333, 4 * 667}));

    ParticleSystem* systems[3] = {&MakeSystem("a"), &MakeSystem("b"), &MakeSystem("c")};
    const size_t counts[3] = {3000, 2000, 1000};
    RenderNode nodes[3];
    for (int i = 0; i < 3; ++i)
    {
        Fill(*systems[i], counts[i]);
        nodes[i].renderer = &RendererOf(*systems[i]);
    }
    // The log still holds the two chunks of the large system, and its draw may have touched the
    // counters, so both are reset before the run.
    GetParticleChunkLog().clear();
    m_Device.GetFrameStats().batches = GfxBatchCounters();
    // 3000 + 2000 = 5000 fits below 5333. Adding 1000 would make 6000, so the third system starts
    // a chunk of its own.
    RendererOf(*systems[0]).RenderMultiple(nodes, 3, m_Channels);
    EXPECT_EQ(std::vector<uint32_t>(GetParticleChunkLog().begin(), GetParticleChunkLog().end()),
              (std::vector<uint32_t>{5000, 1000}));
    EXPECT_EQ(m_Device.GetFrameStats().batches.batches, 1) << "only the shared draw counts as a batch";
    // The two objects are the systems in the shared chunk; the third, drawn alone, adds nothing.
    EXPECT_EQ(m_Device.GetFrameStats().batches.objects, 2);

    // 8000 inside a run: drawn alone in its own chunks.
    Fill(*systems[1], 8000);
    GetParticleChunkLog().clear();
    // The order of the log shows the flush: the 3000 already gathered are drawn first, then 8000
    // as 5333 + 2667, and the last 1000 follow. Drawing the large system before the flush would
    // change the order of the nodes.
    RendererOf(*systems[0]).RenderMultiple(nodes, 3, m_Channels);
    EXPECT_EQ(std::vector<uint32_t>(GetParticleChunkLog().begin(), GetParticleChunkLog().end()),
              (std::vector<uint32_t>{3000, 5333, 2667, 1000}));
}

TEST_F(ParticleRendererTest, ChildrenWithoutRendererAreDrawnByTheParent)
{
    ParticleSystem& parent = MakeSystem("parent");
    RendererOf(parent);
    ParticleSystem& plain = MakeSystem("plain", &parent.GetGameObject().GetTransform());
    ParticleSystem& own = MakeSystem("own", &parent.GetGameObject().GetTransform());
    ParticleSystem& below = MakeSystem("below", &own.GetGameObject().GetTransform());
    // The walk depends on which systems lack a renderer, so one that is already present on these
    // two is removed. The other two get theirs through RendererOf.
    for (ParticleSystem* s : {&plain, &below})
        if (Component* r = s->GetGameObject().FindComponentExact(ParticleSystemRenderer::kClassID))
            DestroyObjectChecked(r, 1);
    RendererOf(own);
    Fill(parent, 10);
    Fill(plain, 5);
    Fill(own, 7);
    Fill(below, 3);
    // 10 + 5 = 15. The 3 particles of the lowest system are left out although it has no renderer,
    // because its parent has one and counts them: 7 + 3 = 10.
    EXPECT_EQ(CountRenderedParticles(parent), 15u) << "the child with a renderer is skipped with its subtree";
    EXPECT_EQ(CountRenderedParticles(own), 10u);

    // A single log entry of 15 shows that the child's particles go into the parent's chunk and not
    // into a draw of their own.
    RendererOf(parent).Render(0, m_Channels);
    EXPECT_EQ(std::vector<uint32_t>(GetParticleChunkLog().begin(), GetParticleChunkLog().end()),
              (std::vector<uint32_t>{15}));
}

TEST_F(ParticleRendererTest, SortingReordersParticlesAndTheirArrays)
{
    ParticleSystemParticles p;
    p.SetParticleCount(3);
    // The expected order of the original indices is 1, 2, 0. Colour and size hold the original
    // index, so they tell where each particle went.
    const float depth[3] = {-5, -20, -10};
    for (size_t i = 0; i < 3; ++i)
    {
        p.position[i] = Vector3f(float(i), 0, depth[i]);
        p.velocity[i] = p.moduleVelocity[i] = Vector3f(0, 0, 0);
        p.startLifetime[i] = 5.0f;
        p.lifetime[i] = 5.0f - float(i);
        p.size[i] = float(i);
    }
    ParticleRenderArrays arrays;
    for (size_t i = 0; i < 3; ++i)
    {
        arrays.color.push_back(Color32(uint8_t(i), 0, 0, 0));
        arrays.size.push_back(float(i));
    }
    const Matrix4x4f view;
    SortParticles(view, p, kParticleSortDistance, &arrays);
    EXPECT_EQ(p.position[0].z, -20.0f) << "the farthest first";
    EXPECT_EQ(p.position[2].z, -5.0f);
    EXPECT_EQ(arrays.color[0].r, 1);
    EXPECT_EQ(arrays.size[2], 0.0f);
    // Null arrays are allowed: only the particles move, and the arrays filled above no longer
    // match them from here on.
    SortParticles(view, p, kParticleSortOldestInFront, nullptr);
    // Remaining lifetime is 5 - i, so index 0 has lived the shortest. What should appear in front
    // is drawn last, hence the reverse of what the mode's name suggests.
    EXPECT_EQ(p.size[0], 0.0f) << "the youngest first";
    SortParticles(view, p, kParticleSortYoungestInFront, nullptr);
    EXPECT_EQ(p.size[0], 2.0f) << "the oldest first";

    // Many particles on both sides of the camera, with ties: depth order, arrays alongside.
    ParticleSystemParticles many;
    const size_t n = 3000;
    many.SetParticleCount(n);
    ParticleRenderArrays manyArrays;
    uint32_t r = 7;
    for (size_t i = 0; i < n; ++i)
    {
        // A fixed seed and wrapping unsigned arithmetic give the same sequence on each run. The
        // top 12 bits, 0 to 4095, become depths from -512 to 511.75 in steps of 0.25, which a
        // float holds exactly.
        r = r * 1664525u + 1013904223u;
        many.position[i] = Vector3f(0, 0, float(int32_t(r >> 20) - 2048) * 0.25f);
        many.velocity[i] = many.moduleVelocity[i] = Vector3f(0, 0, 0);
        // Size and the render array both repeat the depth, so a permutation that moves one array
        // differently from another shows up as a mismatch below.
        many.size[i] = many.position[i].z;
        manyArrays.size.push_back(many.position[i].z);
        manyArrays.color.push_back(Color32(0, 0, 0, 0));
    }
    SortParticles(view, many, kParticleSortDistance, &manyArrays);
    for (size_t i = 1; i < n; ++i)
        ASSERT_LE(many.position[i - 1].z, many.position[i].z) << i;
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(many.size[i], many.position[i].z);
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(manyArrays.size[i], many.position[i].z);
}

TEST_F(ParticleRendererTest, MeshesArePackedAndFollowDeletion)
{
    ParticleSystem& system = MakeSystem();
    ParticleSystemRenderer& r = RendererOf(system);
    Mesh& twoSubMeshes = MakeMesh(6, 2);
    Mesh& strip = MakeMesh(4, 1, kPrimitiveTriangleStrip);
    Mesh& plain = MakeMesh(6);
    // The settings slots hold an empty reference, a mesh with two submeshes, a strip and a plain
    // mesh. The first two are dropped and the others move up, so a cached slot number is not the
    // settings slot number.
    r.SetMesh(0, PPtr<Mesh>());
    r.SetMesh(1, PPtr<Mesh>(twoSubMeshes.GetInstanceID()));
    r.SetMesh(2, PPtr<Mesh>(strip.GetInstanceID()));
    r.SetMesh(3, PPtr<Mesh>(plain.GetInstanceID()));
    r.CacheMeshes();
    EXPECT_EQ(r.GetCachedMesh(0), &strip);
    EXPECT_EQ(r.GetCachedMesh(1), &plain);
    EXPECT_EQ(r.GetCachedMesh(2), nullptr);
    EXPECT_EQ(r.GetCachedIndices(0).size(), 3u) << "a strip of 3 indices is one triangle";
    EXPECT_EQ(r.GetCachedIndices(1).size(), 6u);

    // Deleting the mesh of slot 0 leaves slot 1 alone; the mesh path stops at the empty slot.
    m_Assets.erase(std::find(m_Assets.begin(), m_Assets.end(), strip.GetInstanceID()));
    // Sent while the mesh still exists, so that the renderer can drop its cached pointer before
    // the object is gone.
    strip.NotifyObjectUsers(kOnDidModifyMeshDelete); // what the mesh's clean-up on destroy sends
    DeleteObject(&strip);
    EXPECT_EQ(r.GetCachedMesh(0), nullptr);
    EXPECT_EQ(r.GetCachedMesh(1), &plain);
    r.SetRenderMode(kParticleRenderMesh);
    Fill(system, 2);
    r.Render(0, m_Channels);
    // Slot 1 still holds a mesh, yet nothing is drawn: slots are used from 0 up to the first empty
    // one, and deletion does not pack them again.
    EXPECT_EQ(m_Device.GetRecordingVBO()->chunksTaken, 0);
    EXPECT_FALSE(r.CanRenderMultiple());
}

TEST_F(ParticleRendererTest, MeshParticlesTintCopiesAndKeepBatchesWithinSixteenBits)
{
    EXPECT_EQ(ChooseParticleMesh(0, 1), 0);
    ParticleSystem& system = MakeSystem();
    ParticleSystemRenderer& r = RendererOf(system);
    Mesh& mesh = MakeMesh(3);
    r.SetMesh(0, PPtr<Mesh>(mesh.GetInstanceID()));
    r.CacheMeshes();
    r.SetRenderMode(kParticleRenderMesh);
    Fill(system, 1);
    system.GetParticles().color[0] = Color32(255, 128, 0, 255);
    system.GetParticles().position[0] = Vector3f(1, 2, 3);
    system.GetParticles().size[0] = 2.0f;
    r.Render(0, m_Channels);
    RecordingDynamicVBO& vbo = *m_Device.GetRecordingVBO();
    ASSERT_EQ(vbo.chunksTaken, 1);
    // Position (3 floats) then colour: the layout of position | colour; a mesh without 8-bit
    // colours tints as white.
    Color32 color;
    // Byte 12 follows the three position floats. No normal or tangent was requested, so the colour
    // comes directly after them.
    memcpy(&color, vbo.vertices.data() + 12, 4);
    EXPECT_EQ(color.GetUInt32(), Color32(255, 128, 0, 255).GetUInt32());
    Vector3f first;
    memcpy(&first, vbo.vertices.data(), 12);
    // The first mesh vertex is at the origin, so size has no effect on it and it lands on the
    // particle's own position.
    EXPECT_FLOAT_EQ(first.x, 1.0f);
    EXPECT_FLOAT_EQ(first.z, 3.0f);

    // Two particles of a 40000-vertex mesh cannot share one batch of 16-bit indices.
    Mesh& large = MakeMesh(40000);
    r.SetMesh(0, PPtr<Mesh>(large.GetInstanceID()));
    r.CacheMeshes();
    Fill(system, 2);
    vbo.releasedVertices.clear();
    r.Render(0, m_Channels);
    // Two copies would need 80000 vertices, more than 16 bits can index, so each is released
    // separately.
    EXPECT_EQ(vbo.releasedVertices, (std::vector<uint32_t>{40000, 40000}));
}

// Mesh colours and tangents are read in each stored format the mesh library converts: a white
// particle keeps the mesh colour, and a quarter turn about y carries tangent x to -z.
TEST_F(ParticleRendererTest, MeshParticlesReadColoursAndTangentsInEveryStoredFormat)
{
    // One stored format with the values expected after reading it back; the rounding differs
    // between formats, so the expected numbers do too.
    struct Case
    {
        int format;
        Color32 color;
        float tangentScale; // what 0.5 becomes after the format's round trip
        float tangentW;
    };
    const Case cases[] = {
        {kChannelFormatFloat, Color32(51, 128, 0, 255), 0.5f, -1.0f},
        {kChannelFormatFloat16, Color32(51, 128, 0, 255), 0.5f, -1.0f},
        {kChannelFormatColor, Color32(51, 128, 0, 255), 128.0f / 255.0f, 0.0f}, // unsigned: w -1 stores 0
        {kChannelFormatByte, Color32(50, 129, 0, 255), 64.0f / 127.0f, -1.0f}, // 25/127 and 64/127 of 255
    };
    // -1 and 2 lie outside the colour range on purpose: they must come out as 0 and 255 in each
    // format. In signed bytes 0.2 is stored as 25, and 25 / 127 of 255 rounds to 50 instead of 51.
    const float colorIn[4] = {0.2f, 0.5f, -1.0f, 2.0f};
    const float tangentIn[4] = {0.5f, 0.0f, 0.0f, -1.0f};
    // Stored bytes of one float in a format, as the mesh library writes them.
    auto encode = [](float x, int format, uint8_t* out) {
        if (format == kChannelFormatFloat)
            memcpy(out, &x, 4);
        else if (format == kChannelFormatFloat16)
        {
            const uint16_t h = FloatToHalf(x);
            memcpy(out, &h, 2);
        }
        else if (format == kChannelFormatColor)
            *out = uint8_t(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f);
        else
            *out = uint8_t(int8_t(std::lround(std::clamp(x, -1.0f, 1.0f) * 127.0f)));
    };
    // Normal and tangent must be asked for, while position and colour are written without a bit
    // here; together they make the 44 bytes a vertex checked below.
    m_Channels.sourceMask = (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        ParticleSystem& system = MakeSystem();
        ParticleSystemRenderer& r = RendererOf(system);
        Mesh& mesh = MakeMesh(3);
        mesh.SetChannelFormat(kShaderChannelColor, c.format, 4);
        mesh.SetChannelFormat(kShaderChannelTangent, c.format, 4);
        const VertexData& data = mesh.GetVertexData();
        // The bytes are written by hand below, so the mesh must really hold the requested format;
        // otherwise component sizes and strides would not match the encoder.
        ASSERT_EQ(c.format, data.GetChannel(kShaderChannelColor).format);
        ASSERT_EQ(c.format, data.GetChannel(kShaderChannelTangent).format);
        const int size = GetVertexChannelFormatSize(c.format);
        for (uint32_t v = 0; v < 3; ++v)
            for (int k = 0; k < 4; ++k)
            {
                // The stride leads from vertex to vertex and the format size from component to
                // component, as channels may be interleaved.
                uint8_t* color = data.GetChannelPointer(kShaderChannelColor) + v * data.GetChannelStride(kShaderChannelColor);
                uint8_t* tangent =
                    data.GetChannelPointer(kShaderChannelTangent) + v * data.GetChannelStride(kShaderChannelTangent);
                encode(colorIn[k], c.format, color + k * size);
                encode(tangentIn[k], c.format, tangent + k * size);
            }
        r.SetMesh(0, PPtr<Mesh>(mesh.GetInstanceID()));
        r.CacheMeshes();
        r.SetRenderMode(kParticleRenderMesh);
        Fill(system, 1);
        system.GetParticles().color[0] = Color32(255, 255, 255, 255);
        system.GetParticles().rotation[0] = float(M_PI / 2);
        RecordingDynamicVBO& vbo = *m_Device.GetRecordingVBO();
        // Removes the vertices of the previous format, so the exact size check and the offsets
        // from 0 apply to this draw alone.
        vbo.vertices.clear();
        r.Render(0, m_Channels);
        // Position, normal, colour, tangent: 12 + 12 + 4 + 16 bytes a vertex.
        ASSERT_EQ(vbo.vertices.size(), 3u * 44u);
        for (uint32_t v = 0; v < 3; ++v)
        {
            Color32 color;
            memcpy(&color, vbo.vertices.data() + v * 44 + 24, 4);
            EXPECT_EQ(c.color.GetUInt32(), color.GetUInt32()) << v;
            float tangent[4];
            memcpy(tangent, vbo.vertices.data() + v * 44 + 28, 16);
            EXPECT_NEAR(0.0f, tangent[0], 1e-3f);
            EXPECT_NEAR(0.0f, tangent[1], 1e-3f);
            // The turn maps (0.5, 0, 0) to (0, 0, -0.5), scaled by what the format kept of 0.5.
            // The fourth component is a sign, not a direction, and passes through unrotated.
            EXPECT_NEAR(-c.tangentScale, tangent[2], 1e-3f);
            EXPECT_NEAR(c.tangentW, tangent[3], 1e-3f);
        }
    }
}

TEST_F(ParticleRendererTest, StoredSettingsAreCheckedOnLoad)
{
    ParticleSystem& system = MakeSystem();
    ParticleSystemRenderer& r = RendererOf(system);
    // Set up before the check runs so that its message is caught.
    TestConsoleCapture capture;
    r.SetMaxParticleSize(-1.0f);
    r.SetNormalDirection(1.5f);
    r.SetRenderMode(9);
    r.SetSortMode(-2);
    // NaN fails each ordered comparison, so a plain range test would let it through; it has to end
    // up as the default of 2.
    r.SetLengthScale(std::nanf(""));
    r.CheckConsistency();
    // Numbers outside their range move to the nearest limit, while unknown modes fall back to a
    // fixed choice: 9 to billboard, -2 to no sorting.
    EXPECT_EQ(r.GetMaxParticleSize(), 0.0f);
    EXPECT_EQ(r.GetNormalDirection(), 1.0f);
    EXPECT_EQ(r.GetRenderMode(), kParticleRenderBillboard);
    EXPECT_EQ(r.GetSortMode(), kParticleSortNone);
    EXPECT_EQ(r.GetLengthScale(), 2.0f);
    EXPECT_TRUE(capture.Contains("unknown render mode"));
}

TEST_F(ParticleRendererTest, SystemUpdateHandsItsBoundsToTheRenderer)
{
    ParticleSystem& system = MakeSystem();
    // The renderer has to be there before the frame runs, as the update is what passes the bounds
    // to it.
    ParticleSystemRenderer& r = RendererOf(system);
    system.GetEmissionModule().rate.scalar = 100.0f;
    // The curve's polynomials are rebuilt after its scalar changes and before play starts. At 100
    // a second, a frame of 0.1 s has about ten particles to emit.
    system.GetEmissionModule().rate.BuildPolynomials();
    system.Play();
    Frame(0.1f);
    EXPECT_GT(system.GetParticleCount(), 0u);
    EXPECT_GT(r.GetLocalAABB().m_Extent.x, 0.0f);
    EXPECT_TRUE(r.IsPendingUpdate());
    system.Stop();
    system.Clear();
    Frame(0.1f);
}
