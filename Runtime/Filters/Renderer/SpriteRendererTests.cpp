// Tests of the sprite renderer: the single draw's chunk, the batching of runs within 2048
// indices, the tint in both colour spaces, the stored form, the rect-transform hook and the
// default material found at the end of engine graphics start-up.
#include <functional>
#include <limits>

#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Filters/Renderer/RendererTestSupport.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// Drives sprite renderers against a recording device and compares the streamed bytes, batch
// totals, packed colours and scene records with worked values. The fixture's helpers build channel
// bindings and runs of render nodes, which the drawing tests pass to Render or RenderMultiple. The
// colour space provider, the default material and its lookup are global state, so a test that
// changes them puts them back before it ends. This function is the provider that switches a test
// to linear colour space.
int LinearSpace() { return kLinearColorSpace; }

// Gives the byte helpers a type name and a Transfer to call, and forwards to the renderer, so the
// bytes hold the renderer's own fields with nothing added.
struct StoredSpriteRenderer
{
    // Not owned; reading through the wrapper overwrites this renderer in place.
    SpriteRenderer* renderer;
    static const char* GetTypeString() { return "SpriteRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        renderer->Transfer(transfer);
    }
};

class SpriteRendererTest : public RendererFixture
{
protected:
    // The default 0x0D has bits 0, 2 and 3 set, the same mask GetChannelMask returns for a pass
    // that reads only bit 0.
    ShaderChannelBindings Bindings(uint32_t sourceMask = 0x0D)
    {
        ShaderChannelBindings b;
        // Comes before the mask is set, so that initialising cannot overwrite it.
        b.Init();
        b.sourceMask = sourceMask;
        return b;
    }
    // A run of sprite renderers with sprites of the given index counts (0 = no sprite).
    std::vector<RenderNode> Run(const std::vector<int>& indexCounts)
    {
        std::vector<RenderNode> nodes;
        for (int n : indexCounts)
        {
            SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
            // A count of 0 still adds a node, so a run can contain a renderer that has nothing to
            // draw.
            if (n > 0)
                r.SetSprite(&MakeSprite(10, 10, n));
            RenderNode node;
            node.renderer = &r;
            nodes.push_back(node);
        }
        return nodes;
    }
};

TEST_F(SpriteRendererTest, SingleDrawWritesTheTintedSpriteIntoAChunk)
{
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    r.SetSprite(&MakeSprite(200, 100));
    r.SetColor(ColorRGBA(1, 0, 0, 1));
    r.Render(0, Bindings());
    RecordingDynamicVBO& vbo = *m_Device.GetRecordingVBO();
    ASSERT_EQ(vbo.chunksDrawn, 1);
    // Four corners of 24 bytes each: 12 for the position, 4 for the colour at offset 12 and 8 for
    // the texture coordinates at offset 16.
    ASSERT_EQ(vbo.vertices.size(), 4u * 24);
    float pos[3];
    // The recorded vertices are plain bytes, so values are copied out rather than read through a
    // cast pointer. This is the fourth vertex, at byte 72.
    memcpy(pos, vbo.vertices.data() + 24 * 3, 12);
    // 200 by 100 pixels at 100 pixels per unit is 2 by 1 units around the origin, which puts the
    // far corner at (1, 0.5).
    EXPECT_EQ(Vector3f(pos[0], pos[1], pos[2]), Vector3f(1, 0.5f, 0));
    uint32_t color;
    memcpy(&color, vbo.vertices.data() + 12, 4);
    EXPECT_EQ(color, Color32(255, 0, 0, 255).GetUInt32());
    float uv[2];
    memcpy(uv, vbo.vertices.data() + 24 * 3 + 16, 8);
    EXPECT_EQ(Vector2f(uv[0], uv[1]), Vector2f(1, 1));
    EXPECT_EQ(vbo.indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

    // No sprite: nothing drawn.
    SpriteRenderer& empty = MakeRenderer<SpriteRenderer>();
    empty.Render(0, Bindings());
    // The count is still that of the first draw.
    EXPECT_EQ(vbo.chunksDrawn, 1);
}

TEST_F(SpriteRendererTest, RunsAreBatchedWithinTheIndexLimit)
{
    // A batch grows while its total stays within 2048. For 6, 6, 2040 the first two make 12, and
    // adding 2040 would give 2052, so a new batch starts. Exactly 2048 still fits. A sprite of
    // 3000 indices is drawn alone, and a renderer without a sprite is passed over without
    // splitting the batch around it.
    const struct
    {
        std::vector<int> run;
        std::vector<uint32_t> batches;
    } cases[] = {
        {{6, 6, 2040}, {12, 2040}},
        {{6, 3000, 6}, {6, 3000, 6}},
        {{6, 0, 6}, {12}},
        {{1024, 1024}, {2048}},
        {{2046, 6}, {2046, 6}},
    };
    for (const auto& c : cases)
    {
        std::vector<RenderNode> nodes = Run(c.run);
        // The first node's renderer draws the whole run, its own sprite included. The totals are
        // static and describe the last call only, so they are compared before the next case runs.
        static_cast<SpriteRenderer*>(static_cast<Renderer*>(nodes[0].renderer))
            ->RenderMultiple(nodes.data(), int(nodes.size()), Bindings());
        EXPECT_EQ(SpriteRenderer::GetLastBatchIndexTotals(), c.batches);
    }
    // Each sprite that went through a batch waits for its fence when destroyed.
    std::vector<RenderNode> nodes = Run({6, 6});
    SpriteRenderer& first = *static_cast<SpriteRenderer*>(static_cast<Renderer*>(nodes[0].renderer));
    first.RenderMultiple(nodes.data(), 2, Bindings());
    EXPECT_TRUE(first.GetSprite()->IsFencePending());
    // Two quads of 6 indices and 4 vertices each, so the chunk is released with exactly what was
    // written.
    EXPECT_EQ(m_Device.GetRecordingVBO()->releasedIndices.back(), 12u);
    EXPECT_EQ(m_Device.GetRecordingVBO()->releasedVertices.back(), 8u);
}

TEST_F(SpriteRendererTest, TintIsLinearisedInLinearColourSpace)
{
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    r.SetColor(ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    // Without a provider installed the tint is packed as it stands, with no conversion.
    EXPECT_EQ(r.GetDeviceColor(), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f).ToColorRGBA32().GetUInt32());
    SetActiveColorSpaceProvider(&LinearSpace);
    const Color32 linear = Color32::FromUInt32(r.GetDeviceColor());
    // 0.5 in gamma space is about 0.214 in linear space, or a byte near 55. Alpha is not a colour
    // value and keeps its plain conversion.
    EXPECT_NEAR(linear.r, 0.214f * 255, 1.0f);
    EXPECT_EQ(linear.a, ColorRGBA(0, 0, 0, 0.5f).ToColorRGBA32().a);
    r.SetColor(ColorRGBA(2, 0, 0, 1));
    // Values above 1 end at 255 instead of wrapping round.
    EXPECT_EQ(Color32::FromUInt32(r.GetDeviceColor()).r, 255);
    // The provider is global; left in place, it would change the colours that later tests expect.
    SetActiveColorSpaceProvider(nullptr);
}

// Tints outside [0, 1], NaN and values at a rounding edge give each channel's byte in its place.
TEST_F(SpriteRendererTest, DeviceColourClampsAndRoundsEachChannel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Red is the lowest byte and alpha the highest. NaN and negative values give 0, infinity gives
    // 255, and the rest round to nearest: 0.5 * 255 = 127.5 becomes 0x80, 0.6 becomes 1, 1.49
    // becomes 1 and 254.4 becomes 0xFE. Distinct bytes in the last case would show up swapped
    // channels.
    const struct
    {
        ColorRGBA tint;
        uint32_t packed;
    } cases[] = {
        {ColorRGBA(nan, 1.0f, -0.0f, 0.5f), 0x8000FF00u},
        {ColorRGBA(-3.0f, inf, -inf, 2.0f), 0xFF00FF00u},
        {ColorRGBA(0.6f / 255.0f, 1.49f / 255.0f, 254.4f / 255.0f, 0.2f), 0x33FE0101u},
        {ColorRGBA(0.11f, 0.2f, 0.31f, nan), 0x004F331Cu},
    };
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    for (const auto& c : cases)
    {
        r.SetColor(c.tint);
        EXPECT_EQ(c.packed, r.GetDeviceColor()) << c.tint.r << " " << c.tint.g << " " << c.tint.b << " " << c.tint.a;
    }
}

TEST_F(SpriteRendererTest, ChannelMaskKeepsTangentsOnlyBesideNormals)
{
    // Bits 2 and 3 are added whatever the pass reads. Bit 7, the tangents, survives in 0x83
    // because bit 1, the normals, is set too; in 0x81 it is dropped.
    EXPECT_EQ(SpriteRenderer::GetChannelMask(0x01), 0x0Du);
    EXPECT_EQ(SpriteRenderer::GetChannelMask(0x83), 0x8Fu);
    EXPECT_EQ(SpriteRenderer::GetChannelMask(0x81), 0x0Du);
}

TEST_F(SpriteRendererTest, StoredFormKeepsSpriteAndColour)
{
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    Sprite& sprite = MakeSprite(4, 4);
    r.SetSprite(&sprite);
    r.SetColor(ColorRGBA(0.25f, 0.5f, 0.75f, 1));
    // The sorting order is inherited state, so its return below shows that the base class's fields
    // are stored as well.
    r.SetSortingOrder(7);
    StoredSpriteRenderer stored{&r};
    // Writing and reading take the same flag, since it decides which fields are in the bytes.
    Bytes bytes = WriteToBytes(stored, kTransferSkipsHierarchyReferences);
    SpriteRenderer& back = MakeRenderer<SpriteRenderer>();
    StoredSpriteRenderer target{&back};
    ReadFromBytes<StreamRead>(bytes, target, kTransferSkipsHierarchyReferences);
    EXPECT_EQ(back.GetSprite(), PPtr<Sprite>(&sprite));
    EXPECT_EQ(back.GetColor().b, 0.75f);
    EXPECT_EQ(back.GetSortingOrder(), 7);
    EXPECT_EQ(back.m_CastShadows, 0);
}

// Compares two records field by field, with the name of the change in each message. Bounds are not
// part of it; the caller checks those separately.
void ExpectSameValues(const RendererRecord& a, const RendererRecord& b, const char* what)
{
    EXPECT_EQ(a.renderer, b.renderer) << what;
    EXPECT_EQ(a.sortingKey, b.sortingKey) << what;
    EXPECT_EQ(a.lightmapIndices, b.lightmapIndices) << what;
    EXPECT_EQ(a.propertyBlockHash, b.propertyBlockHash) << what;
    EXPECT_EQ(a.instanceValues.objectID, b.instanceValues.objectID) << what;
    EXPECT_EQ(a.instanceValues.value, b.instanceValues.value) << what;
    EXPECT_EQ(a.castShadows, b.castShadows) << what;
    EXPECT_EQ(a.flags, b.flags) << what;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(a.materialCount, b.materialCount) << what;
    // A record has room for a fixed number of materials, while materialCount may be larger, so the
    // loop stops at whichever is smaller.
    for (int i = 0; i < a.materialCount && i < kRendererRecordMaterials; ++i)
    {
        EXPECT_EQ(a.materialIDs[i], b.materialIDs[i]) << what;
        EXPECT_EQ(a.subsetIndices[i], b.subsetIndices[i]) << what;
    }
}

// Frames read a sprite renderer's scene record instead of the renderer while the record is current:
// every change of what it holds makes it out of date, and read again it holds the change.
TEST_F(SpriteRendererTest, ItsSceneRecordGoesOutOfDateWithEveryChangeItHolds)
{
    Sprite& small = MakeSprite(4, 4);
    Sprite& large = MakeSprite(8, 8);
    Velto::Material* material = Object::Produce<Velto::Material>();
    m_Assets.push_back(material->GetInstanceID());
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    r.SetSprite(&small);
    // Supplies the stored form that the last change reads into r. Its sorting order of -3 differs
    // from the 4 set on the way, so the final check can tell that the read took place.
    SpriteRenderer& source = MakeRenderer<SpriteRenderer>();
    source.SetColor(ColorRGBA(0, 0, 1, 1));
    source.SetSortingOrder(-3);
    StoredSpriteRenderer stored{&source};
    const Bytes bytes = WriteToBytes(stored, kTransferSkipsHierarchyReferences);
    // Has to run before the handles are used: the renderer's scene handle is checked for validity
    // right after it.
    Renderer::ProcessPendingUpdates();
    RendererScene& scene = GetRendererScene();
    ASSERT_NE(r.GetSceneHandle(), kInvalidSceneHandle);
    const int space = GetActiveColorSpace();
    // Gives null whenever the record is out of date, and fetches the handle afresh on each call.
    auto current = [&] { return scene.GetCurrentRecord(r.GetSceneHandle(), &r, space); };
    EXPECT_EQ(current(), nullptr) << "read on the first frame that sees it";

    // The changes build on each other, so their order matters: the material count becomes 3 before
    // subset 1 is set, the property block is filled before it is cleared, and the stored form
    // comes last because it overwrites the earlier values.
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"tint", [&] { r.SetColor(ColorRGBA(0.5f, 0, 0, 1)); }},
        {"sprite", [&] { r.SetSprite(&large); }},
        {"material", [&] { r.SetMaterial(material->GetInstanceID(), 0); }},
        {"material count", [&] { r.SetMaterialCount(3); }},
        {"subset", [&] { r.SetSubsetIndex(1, 4); }},
        {"sorting order", [&] { r.SetSortingOrder(4); }},
        {"lightmap", [&] { r.SetLightmapIndex(2, 1); }},
        {"property value",
         [&] {
             ShaderPropertyBlock& block = r.GetOrCreatePropertyBlock();
             block.SetFloat(FastPropertyName("_Fade"), 0.5f);
             // The record holds the block's hash rather than its values, so the hash is computed
             // again after the write.
             block.ComputeHash();
         }},
        {"no property block", [&] { r.ClearPropertyBlock(); }},
        {"placement", [&] { r.GetGameObject().GetTransform().SetPosition(Vector3f(1, 2, 0)); }},
        // Animation writes a field straight into the object, then wakes it.
        {"animated tint",
         [&] {
             // Skips SetColor and with it the change report, which leaves Awake as the call that
             // must put the record out of date.
             const_cast<ColorRGBA&>(r.GetColor()).g = 0.75f;
             r.Awake(16);
         }},
        {"stored form",
         [&] {
             StoredSpriteRenderer target{&r};
             // No Awake follows, so the transfer alone has to put the record out of date.
             ReadFromBytes<StreamRead>(bytes, target, kTransferSkipsHierarchyReferences);
         }},
    };
    for (const auto& c : changes)
    {
        r.GetTransformInfo();
        scene.RefreshRecord(r.GetSceneHandle(), space);
        // Proves the record was current just before the change; otherwise the null below could be
        // left over from an earlier step.
        ASSERT_NE(current(), nullptr) << c.what;
        c.change();
        EXPECT_EQ(current(), nullptr) << c.what;
        r.GetTransformInfo();
        scene.RefreshRecord(r.GetSceneHandle(), space);
        ASSERT_NE(current(), nullptr) << c.what;
        RendererRecord read;
        // Reads the renderer directly, as the expected content for the refreshed scene record.
        ReadRendererRecord(r, space, read);
        ExpectSameValues(*current(), read, c.what);
        // Bounds live in the scene's separate transform data, which is what the placement change
        // moves.
        EXPECT_EQ(scene.GetRecordTransform(r.GetSceneHandle()).worldAABB, r.GetTransformInfo().worldAABB) << c.what;
    }
    EXPECT_EQ(r.GetSortingOrder(), -3) << "the stored form was read";

    // The device colour depends on the colour space; a record of another renderer is never its.
    EXPECT_EQ(scene.GetCurrentRecord(r.GetSceneHandle(), &r, space == kLinearColorSpace ? kGammaColorSpace : kLinearColorSpace),
              nullptr);
    EXPECT_EQ(scene.GetCurrentRecord(r.GetSceneHandle(), &source, space), nullptr);
    // A kind that does not report its changes is read every frame.
    MeshRenderer& mesh = MakeRenderer<MeshRenderer>();
    Renderer::ProcessPendingUpdates();
    ASSERT_NE(mesh.GetSceneHandle(), kInvalidSceneHandle);
    mesh.GetTransformInfo();
    scene.RefreshRecord(mesh.GetSceneHandle(), space);
    // Null even straight after a refresh, unlike the sprite renderer above.
    EXPECT_EQ(scene.GetCurrentRecord(mesh.GetSceneHandle(), &mesh, space), nullptr);
}

TEST_F(SpriteRendererTest, RectTransformFindsTheSpriteSize)
{
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    r.SetSprite(&MakeSprite(200, 100));
    // Zeroed first, so the values checked below must come from the call.
    RectTransformSpriteInfo info{};
    ASSERT_TRUE(FindSpriteForRectTransform(r.GetGameObject(), info));
    EXPECT_TRUE(info.hasSprite);
    // The rect is in pixels while the extents are half sizes in units: 200 by 100 pixels gives 1
    // by 0.5. The flat sprite still gets a depth extent of 0.1.
    EXPECT_EQ(info.rectWidth, 200.0f);
    EXPECT_EQ(info.boundsExtents, Vector3f(1, 0.5f, 0.1f));
}

// Global because the lookup is a plain function pointer, so the lambdas passed for it cannot
// capture anything.
Velto::Material* g_LookedUpMaterial;
int g_MaterialLookups;

TEST_F(SpriteRendererTest, TheDefaultMaterialIsLookedUpOnceWhenEngineGraphicsAreUp)
{
    g_LookedUpMaterial = Object::Produce<Velto::Material>();
    m_Assets.push_back(g_LookedUpMaterial->GetInstanceID());
    g_MaterialLookups = 0;
    SpriteRenderer::SetDefaultSpriteMaterialLookup([] {
        ++g_MaterialLookups;
        return g_LookedUpMaterial;
    });
    // The class initialised again (as every test's set-up does) keeps one entry.
    SpriteRenderer::InitializeClass();
    // Installing the lookup and initialising the class do not call it; that waits for the
    // callback.
    EXPECT_EQ(0, g_MaterialLookups);
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    // A second entry in the callback list would have made this 2.
    EXPECT_EQ(1, g_MaterialLookups);
    EXPECT_EQ(SpriteRenderer::GetDefaultSpriteMaterial(), PPtr<Velto::Material>(g_LookedUpMaterial));
    // A new renderer takes it as its one material.
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    ASSERT_EQ(1, r.GetMaterialCount());
    EXPECT_EQ(r.GetMaterial(0), PPtr<Velto::Material>(g_LookedUpMaterial));

    // A lookup that finds nothing keeps what was found; clean-up forgets it and leaves the list.
    SpriteRenderer::SetDefaultSpriteMaterialLookup([]() -> Velto::Material* { return nullptr; });
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    EXPECT_EQ(SpriteRenderer::GetDefaultSpriteMaterial(), PPtr<Velto::Material>(g_LookedUpMaterial));
    SpriteRenderer::CleanupClass();
    EXPECT_EQ(SpriteRenderer::GetDefaultSpriteMaterial(), PPtr<Velto::Material>());
    SpriteRenderer::SetDefaultSpriteMaterialLookup([] {
        ++g_MaterialLookups;
        return g_LookedUpMaterial;
    });
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    // The counting lookup is installed again, yet the count stays at 1, so after clean-up the
    // callback no longer reaches the class.
    EXPECT_EQ(1, g_MaterialLookups);
    // Removes this test's lookup, which would otherwise outlive it, and then registers the class
    // again to undo the clean-up above.
    SpriteRenderer::SetDefaultSpriteMaterialLookup(nullptr);
    SpriteRenderer::InitializeClass();
}
} // namespace
