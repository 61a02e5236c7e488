/*
 * Runs the scene mapping queries against one small hand-made mapping of five systems, four
 * renderer records, one atlas and two chunk records. Input hashes are 10 plus the system number
 * and radiosity hashes 20 plus it, so an expected hash tells which system was reached. The fixture
 * data already holds a duplicate renderer, a missing atlas and an empty chunk record; the
 * out-of-range test then damages more fields of its own copy.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/GISceneMapping.h"

namespace
{
// Systems 0..4: system 0 holds renderers 100 and 101 (101 listed twice), systems 1..4 are the
// 2 x 2 chunks of terrain 200, in atlas 0; the last chunk record has no chunks in x.
RealtimeGISceneMapping MakeMapping()
{
    RealtimeGISceneMapping mapping;
    // The system number given here is the way from renderer to system; the way back is the
    // rendererIndex set in the loop below.
    auto renderer = [&](int32_t id, int32_t system, Vector4f st) {
        RealtimeGIRendererInformation info;
        info.renderer.SetInstanceID(id);
        info.systemId = system;
        info.dynamicLightmapSTInSystem = st;
        mapping.m_Renderers.push_back(info);
    };
    renderer(100, 0, Vector4f(1, 1, 0, 0));
    renderer(101, 0, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    renderer(200, 1, Vector4f(1, 1, 0, 0));
    renderer(101, 3, Vector4f(2, 2, 2, 2));
    for (int i = 0; i < 5; ++i)
    {
        RealtimeGISystemInformation system;
        // Systems 1 to 4 share record 2, terrain 200, as their first renderer, which lets a chunk
        // record starting at any of them match the terrain.
        system.rendererIndex = i == 0 ? 0 : 2;
        system.rendererSize = i == 0 ? 2 : 1;
        system.atlasIndex = i == 4 ? 7 : 0;
        system.inputSystemHash.value = Hash128(10 + i, 0);
        system.radiositySystemHash.value = Hash128(20 + i, 0);
        mapping.m_Systems.push_back(system);
    }
    mapping.m_SystemAtlases.push_back({512, {Hash128(30, 0)}, 0});
    mapping.m_TerrainChunks.push_back({1, 0, 2});
    mapping.m_TerrainChunks.push_back({1, 2, 2});
    // Runs after the renderers are in place. The tests later change systems, chunks and a
    // renderer's system number, but not the renderer identifiers or their order.
    BuildSceneMappingLookup(mapping);
    return mapping;
}
}  // namespace

TEST(GISceneMappingTest, RenderersAndSystems)
{
    RealtimeGISceneMapping mapping = MakeMapping();
    const RealtimeGIRendererInformation* twice = FindRendererInformation(mapping, 101);
    ASSERT_NE(nullptr, twice);
    // Renderer 101 is in records 1 and 3, and the earlier one is returned; its system 0 gives the
    // hash 10 below.
    EXPECT_EQ(&mapping.m_Renderers[1], twice);
    EXPECT_EQ(nullptr, FindRendererInformation(mapping, 999));
    EXPECT_EQ(Hash128(10, 0), GetRendererInputSystemHash(mapping, 101));
    EXPECT_EQ(Hash128(), GetRendererInputSystemHash(mapping, 999));

    EXPECT_EQ(&mapping.m_Renderers[2], GetSystemFirstRenderer(mapping, 4));
    // The values just outside the five systems on either side.
    for (int outside : {-1, 5})
    {
        EXPECT_EQ(nullptr, GetSystemFirstRenderer(mapping, outside));
        EXPECT_EQ(0u, GetSystemRendererCount(mapping, outside));
    }
    EXPECT_EQ(2u, GetSystemRendererCount(mapping, 0));

    EXPECT_EQ(3, FindSystemIndexByInputHash(mapping, Hash128(13, 0)));
    // Differs from system 3's hash in the second part alone, so both parts have to match.
    EXPECT_EQ(-1, FindSystemIndexByInputHash(mapping, Hash128(13, 1)));
    EXPECT_EQ(nullptr, FindSystemByInputHash(mapping, Hash128(99, 0)));
    EXPECT_EQ(&mapping.m_SystemAtlases[0], FindSystemAtlasByInputHash(mapping, Hash128(12, 0)));
    EXPECT_EQ(nullptr, FindSystemAtlasByInputHash(mapping, Hash128(14, 0)));  // atlas 7 is not there
    EXPECT_EQ(nullptr, GetSystemAtlas(mapping, nullptr));

    EXPECT_TRUE(HasRadiositySystemHash(mapping, Hash128(24, 0)));
    // 14 is the input hash of system 4 but no system's radiosity hash.
    EXPECT_FALSE(HasRadiositySystemHash(mapping, Hash128(14, 0)));
    // Starts with one element to show that the vector is resized to the number of systems.
    std::vector<Hash128> hashes(1);
    GetRadiositySystemHashes(mapping, hashes);
    ASSERT_EQ(5u, hashes.size());
    EXPECT_EQ(Hash128(22, 0), hashes[2]);
}

TEST(GISceneMappingTest, TerrainChunks)
{
    RealtimeGISceneMapping mapping = MakeMapping();
    // Starting at -1 makes the zero written for nx distinguishable from a value left alone.
    int first = -1, nx = -1, ny = -1;
    ASSERT_TRUE(FindTerrainChunks(mapping, 200, &first, &nx, &ny));
    EXPECT_EQ(1, first);
    EXPECT_EQ(0, nx);  // the first record wins even without chunks
    // Renderer 100 is the first of system 0, but no chunk record starts at that system.
    EXPECT_FALSE(FindTerrainChunks(mapping, 100, &first));
    EXPECT_TRUE(FindTerrainChunkCounts(mapping, Hash128(11, 0), &nx, &ny));
    // System 2 is the second chunk of the terrain, and the counts are found by the first chunk's
    // hash alone.
    EXPECT_FALSE(FindTerrainChunkCounts(mapping, Hash128(12, 0), &nx, &ny));

    // The record of no chunks in x is passed over for the 2 x 2 one.
    Vector4f st(9, 9, 9, 9);
    // System 4 is chunk 3, in column 1 and row 1. The cases below are chunk 0, with no offset, and
    // chunk 1, offset in x only.
    ASSERT_TRUE(GetTerrainChunkScaleOffset(mapping, st, 200, Hash128(14, 0)));
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), st);
    ASSERT_TRUE(GetTerrainChunkScaleOffset(mapping, st, 200, Hash128(11, 0)));
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0, 0), st);
    ASSERT_TRUE(GetTerrainChunkScaleOffset(mapping, st, 200, Hash128(12, 0)));
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0), st);
    // No record belongs to 100, so the value of the last match stays in st.
    EXPECT_FALSE(GetTerrainChunkScaleOffset(mapping, st, 100, Hash128(11, 0)));
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0), st);
}

TEST(GISceneMappingTest, RecordsPointingOutOfRangeAnswerNone)
{
    RealtimeGISceneMapping mapping = MakeMapping();
    mapping.m_Systems[0].rendererIndex = 50;
    mapping.m_Renderers[0].systemId = -3;
    mapping.m_TerrainChunks[1].firstSystemId = 3;  // 4 chunks from system 3 run past the systems
    // Its counts of 1 x 1 are valid, so the negative system number alone rules it out.
    mapping.m_TerrainChunks.push_back({-8, 1, 1});
    EXPECT_EQ(nullptr, GetSystemFirstRenderer(mapping, 0));
    // Renderer 100 is still found, but its system number of -3 leads to no system.
    EXPECT_EQ(Hash128(), GetRendererInputSystemHash(mapping, 100));
    Vector4f st(9, 9, 9, 9);
    // System 4 is chunk 1 of the run from system 3 and is reached before the run leaves the array.
    // The unknown hash in the next check goes on to chunk 2, which would be system 5, and the
    // search of that record ends there.
    EXPECT_TRUE(GetTerrainChunkScaleOffset(mapping, st, 200, Hash128(14, 0)));
    EXPECT_FALSE(GetTerrainChunkScaleOffset(mapping, st, 200, Hash128(99, 0)));
    int first = 0;
    // The first chunk record was left intact and still starts at system 1.
    EXPECT_TRUE(FindTerrainChunks(mapping, 200, &first));
}

TEST(GISceneMappingTest, DynamicLightmapSTOfStaticBatches)
{
    // Scale is 0.5 / 0.5 = 1 and offset 0.5 - 0.5 * 0.25 / 0.5 = 0.25 in the batched case.
    const Vector4f record(0.5f, 0.5f, 0.5f, 0.5f), renderer(0.5f, 0.5f, 0.25f, 0.25f);
    EXPECT_EQ(Vector4f(1, 1, 0.25f, 0.25f), ComputeDynamicLightmapST(record, true, renderer));
    EXPECT_EQ(record, ComputeDynamicLightmapST(record, false, renderer));
    RealtimeGIRendererInformation info;
    info.dynamicLightmapSTInSystem = record;
    EXPECT_EQ(record, GetRendererDynamicLightmapST(nullptr, info));
}
