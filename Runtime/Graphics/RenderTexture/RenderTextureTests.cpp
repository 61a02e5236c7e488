// Tests of render textures: creation against the device limits, setters, render targets, the
// temporary pool, the clear helper and the back-buffer binding.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/NativeTextureRegistry.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Shaders/ParserModel.h"

namespace
{
// Keeps the last render-target description, the last grab and the clears.
class TargetRecordingDevice : public TextureRecordingDevice
{
public:
    // The base version is not called, so a test sees exactly what was asked for. The counter lets
    // a test prove that a refused call never reached the device.
    void SetRenderTargets(const RenderTargetDesc& desc) override
    {
        last = desc;
        ++setTargets;
    }
    void GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int x, int y, int w, int h) override
    {
        grab = {x, y, w, h};
    }
    void Clear(int, const float[4], float, int) override { ++clears; }
    void FreeTextureID(TextureID id) override { freed.push_back(id); }
    void SetColor(const float c[4]) override { color = Vector4f(c[0], c[1], c[2], c[3]); }
    // The base class makes the surface. This override writes the sample count into it, because the
    // tests read the count back from the surface, and keeps the flags in order of creation.
    RenderSurfaceBase* CreateRenderColorSurface(TextureID id, int w, int h, int samples, int depth, int dim,
                                                int format, uint32_t flags) override
    {
        RenderSurfaceBase* s = TextureRecordingDevice::CreateRenderColorSurface(id, w, h, samples, depth, dim, format, flags);
        s->samples = samples;
        colorFlags.push_back(flags);
        return s;
    }
    // Coordinates and vertices go to separate lists, so an index names the same corner in both
    // only while the lists are cleared together or the quad is the first one drawn.
    void ImmediateTexCoordAll(float x, float y, float) override { texCoords.push_back(Vector2f(x, y)); }
    void ImmediateVertex(float x, float y, float) override { vertices.push_back(Vector2f(x, y)); }
    void ImmediateBegin(int, const ShaderChannelBindings*) override {}
    void ImmediateEnd() override {}
    Vector4f color;
    std::vector<uint32_t> colorFlags;
    std::vector<TextureID> freed;
    std::vector<Vector2f> texCoords, vertices;
    // The current target is fixed at 64 x 32, and the clear test takes a viewport of that size as
    // covering the whole target.
    int GetCurrentTargetWidth() const override { return 64; }
    int GetCurrentTargetHeight() const override { return 32; }
    RenderTargetDesc last;
    int setTargets = 0;
    int clears = 0;
    RectInt grab;
};

// Gives the byte helpers a small value to work on, while the real reading and writing is done by
// the texture behind the pointer. It does not own the texture.
struct StoredRT
{
    RenderTexture* rt;
    static const char* GetTypeString() { return "RenderTexture"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        rt->Transfer(transfer);
    }
};

// Each test gets a fresh recording device and permissive capabilities. Textures made through NewRT
// belong to the fixture, while pooled ones belong to the buffer manager, and both kinds are gone
// before the device is taken away.
class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global, so the copy has to be taken before the changes below;
        // TearDown puts it back for whatever test runs next.
        m_SavedCaps = GetGfxCaps();
        GfxCaps& caps = GetGfxCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 2048;
        for (bool& f : caps.supportsRenderTextureFormat)
            f = true;
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        // These two surfaces are what SetActive(nullptr) is expected to bind, so they must be
        // known to the device before a test selects the back buffer.
        m_Device.SetBackBufferColorSurface(&m_BackColor);
        m_Device.SetBackBufferDepthSurface(&m_BackDepth);
        m_BackColor.backBuffer = m_BackDepth.backBuffer = true;
    }
    void TearDown() override
    {
        // Order matters here: the pool and the textures hand their identifiers back to the device
        // when they are destroyed, so both go while the device is still installed. The device
        // pointers are cleared next and the saved capabilities return last.
        GetRenderBufferManager().ReleaseAll();
        CleanupRenderBufferManager();
        for (Object* o : m_Objects)
            DeleteObject(o);
        m_Device.SetActiveRenderTexture(nullptr);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGfxCaps() = m_SavedCaps;
    }
    // Builds a texture with default settings and the given size, but does not call Create, so a
    // test can still change the description. The size is set before Awake, as it would be for a
    // texture made from code.
    RenderTexture& NewRT(int w, int h)
    {
        RenderTexture* rt = Object::Produce<RenderTexture>();
        rt->Reset();
        rt->SetWidth(w);
        rt->SetHeight(h);
        rt->Awake(kInstantiateOrCreateFromCodeAwake);
        m_Objects.push_back(rt);
        return *rt;
    }
    TargetRecordingDevice m_Device;
    RenderSurfaceBase m_BackColor, m_BackDepth;
    GfxCaps m_SavedCaps;
    std::vector<Object*> m_Objects;
};

TEST_F(RenderTextureTest, ADestroyedTexturesIdentifiersGoBackBeforeItsMemoryGoes)
{
    RenderTexture& rt = NewRT(16, 16);
    // Both identifiers are copied before the clean-up, so the check does not depend on what the
    // texture still holds afterwards.
    const TextureID color = rt.GetTextureID(), depth = rt.GetDepthTextureID();
    ASSERT_NE(depth, TextureID(0));
    // The clean-up runs where the object is destroyed; the memory may be freed on another thread.
    rt.CleanupOnDestroy();
    const std::vector<TextureID>& freed = m_Device.freed;
    // A search is used because neither the order of the two releases nor other freed identifiers
    // matter to this rule.
    EXPECT_NE(std::find(freed.begin(), freed.end(), color), freed.end());
    EXPECT_NE(std::find(freed.begin(), freed.end(), depth), freed.end());
}

// Both oversized requests exceed the limit of 2048 set in SetUp, yet they end differently: 3000 is
// refused with an error, while the power of two 4096 is reduced to 2048 without a message.
TEST_F(RenderTextureTest, CreateChecksTheSizeAgainstTheDeviceLimit)
{
    TextureLogCapture log;
    RenderTexture& big = NewRT(3000, 3000);
    EXPECT_FALSE(big.Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: requested size is too large."));
    EXPECT_FALSE(big.IsCreated());
    EXPECT_EQ(big.GetMemorySize(), 0);

    // Emptied so that the count of zero below speaks for the second texture alone and not for the
    // error just logged.
    log.Messages().clear();
    RenderTexture& shrunk = NewRT(4096, 4096);
    EXPECT_TRUE(shrunk.Create());
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(shrunk.GetWidth(), 2048);
    EXPECT_EQ(shrunk.GetHeight(), 2048);
    // 4 colour + 4 depth bytes per pixel.
    EXPECT_EQ(shrunk.GetMemorySize(), 2048 * 2048 * 8);

    RenderTexture& cube = NewRT(256, 128);
    cube.SetDimension(kTexDimCUBE);
    // The height is set again after the dimension, so the mismatch of 256 against 128 holds
    // whatever the dimension setter did to the size.
    cube.SetHeight(128);
    EXPECT_FALSE(cube.Create());
    EXPECT_TRUE(log.Contains("cube maps must be power of two and width must match height"));
    // At 64 x 64 this cube meets the size rule, which leaves the depth colour format as the reason
    // for the refusal.
    RenderTexture& depthCube = NewRT(64, 64);
    depthCube.SetDimension(kTexDimCUBE);
    depthCube.SetColorFormat(kRTFormatDepth);
    EXPECT_FALSE(depthCube.Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: cubemap not supported."));
}

TEST_F(RenderTextureTest, SampleCountFollowsTheDeviceMasks)
{
    // These capabilities are separate from the ones the fixture saves, so the test keeps its own
    // copy and writes it back at the end.
    RenderTextureCaps saved = GetRenderTextureCaps();
    RenderTextureCaps& caps = GetRenderTextureCaps();
    caps.multisampling = true;
    // Bit n of a mask stands for n samples. The value 4 + 16 = 20 therefore offers 2 and 4 samples
    // but not 8, and the request for 8 below ends up as 4 on the surface.
    caps.colorSampleMask[0] = caps.depthSampleMask[2] = (1u << 2) | (1u << 4);
    RenderTexture& rt = NewRT(64, 64);
    rt.SetAntiAliasing(8);
    // Mips are requested on purpose, so that the missing mip flag checked below shows that
    // multisampling took them away.
    rt.SetMipMap(true);
    ASSERT_TRUE(rt.Create());
    EXPECT_EQ(rt.GetColorSurface()->samples, 4);
    ASSERT_NE(rt.GetResolvedColorSurface(), nullptr);
    EXPECT_EQ(rt.GetResolvedColorSurface()->samples, 1);
    // Flags are recorded in order of creation and this is the first texture created in the test,
    // so front() is the multisampled surface and back() the resolved one made after it.
    EXPECT_EQ(m_Device.colorFlags.back() & 512u, 512u) << "the resolved surface is marked";
    EXPECT_EQ(m_Device.colorFlags.front() & 2u, 0u) << "a multisampled texture drops its mips";
    EXPECT_EQ(rt.GetAntiAliasing(), 8) << "the requested value is kept";
    EXPECT_EQ(rt.GetMemorySize(), rt.GetDataMemorySize());
    rt.Release();

    // A cube map is never multisampled.
    RenderTexture& cube = NewRT(64, 64);
    cube.SetDimension(kTexDimCUBE);
    cube.SetAntiAliasing(8);
    ASSERT_TRUE(cube.Create());
    EXPECT_EQ(cube.GetColorSurface()->samples, 1);
    EXPECT_EQ(cube.GetResolvedColorSurface(), nullptr);
    cube.Release();
    caps = saved;
}

TEST_F(RenderTextureTest, SettersValidateAndRefuseOnceCreated)
{
    TextureLogCapture log;
    RenderTexture& rt = NewRT(64, 64);
    // The plain default is replaced at once by the device's own format, while the HDR default is
    // stored as given.
    rt.SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(rt.GetColorFormat(), m_Device.GetDefaultRTFormat());
    rt.SetColorFormat(kRTFormatDefaultHDR);
    EXPECT_EQ(rt.GetColorFormat(), kRTFormatDefaultHDR);
    rt.SetColorFormat(0);
    // A refused value leaves the earlier one in place, so the count is still 1 afterwards.
    rt.SetAntiAliasing(3);
    EXPECT_TRUE(log.Contains("Invalid antiAliasing value (must be 1, 2, 4 or 8)"));
    EXPECT_EQ(rt.GetAntiAliasing(), 1);
    rt.SetDepthFormat(5);
    EXPECT_TRUE(log.Contains("Invalid DepthBufferFormat!"));
    // Gamma colour space never stores sRGB.
    rt.SetSRGBReadWrite(true);
    EXPECT_FALSE(rt.GetSRGBReadWrite());

    // From here the description is frozen: the setters log and keep the old value. Release lifts
    // this, and the same SetWidth(32) that was refused then takes effect.
    ASSERT_TRUE(rt.Create());
    rt.SetWidth(32);
    EXPECT_TRUE(log.Contains("Can't resize already created RenderTexture"));
    EXPECT_EQ(rt.GetWidth(), 64);
    rt.SetColorFormat(2);
    EXPECT_TRUE(log.Contains("Can't change color format of already created RenderTexture"));
    rt.Release();
    rt.SetWidth(32);
    EXPECT_EQ(rt.GetWidth(), 32);
}

TEST_F(RenderTextureTest, SetActiveFillsTheTargetsAndViewport)
{
    RenderTexture& rt = NewRT(64, 32);
    // Shadow maps pass flags 12: both load actions become "not needed".
    ASSERT_TRUE(RenderTexture::SetActive(&rt, 0, -1, 12));
    EXPECT_EQ(m_Device.last.color[0], rt.GetColorSurface());
    EXPECT_EQ(m_Device.last.colorLoadAction[0], 2);
    EXPECT_EQ(m_Device.last.depthLoadAction, 2);
    EXPECT_EQ(m_Device.last.flags, 3u);
    EXPECT_EQ(RenderTexture::GetActive(), &rt);
    // The extra parentheses keep the commas of the braced value from splitting the macro's
    // arguments.
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 64, 32}));

    TextureLogCapture log;
    // Releasing the active texture is allowed but logged, and the active pointer is reset so that
    // it does not name a texture without surfaces.
    rt.Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);

    ASSERT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(m_Device.last.color[0], &m_BackColor);
    EXPECT_EQ(m_Device.last.depth, &m_BackDepth);

    RenderTexture& volume = NewRT(16, 16);
    volume.SetDimension(kTexDim3D);
    // The count is taken first to show that the 3D texture is turned down before the device is
    // told anything, which leaves the earlier binding in force.
    const int before = m_Device.setTargets;
    EXPECT_FALSE(RenderTexture::SetActive(&volume));
    EXPECT_EQ(m_Device.setTargets, before);
}

TEST_F(RenderTextureTest, GrabPixelsClampsToTheTexture)
{
    RenderTexture& rt = NewRT(64, 64);
    // On each axis the request runs from -10 to 90 and is cut to the texture's 0 to 64.
    rt.GrabPixels(-10, -10, 100, 100);
    EXPECT_EQ(m_Device.grab, (RectInt{0, 0, 64, 64}));
}

TEST_F(RenderTextureTest, StoredFormKeepsTheDescription)
{
    RenderTexture& rt = NewRT(128, 64);
    rt.SetAntiAliasing(4);
    rt.SetDepthFormat(1);
    StoredRT stored{&rt};
    Bytes bytes = WriteToBytes(stored);
    // Starts at another size, so the 128 x 64 found after reading can only come from the bytes.
    RenderTexture& back = NewRT(1, 1);
    StoredRT target{&back};
    ReadFromBytes<StreamRead>(bytes, target);
    EXPECT_EQ(back.GetWidth(), 128);
    EXPECT_EQ(back.GetHeight(), 64);
    EXPECT_EQ(back.GetAntiAliasing(), 4);
    EXPECT_EQ(back.GetDepthFormat(), 1);
}

TEST_F(RenderTextureTest, TemporariesAreNamedReusedAndAged)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* a = pool.GetTempBuffer(256, 256, 1, 0, 0, 0, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetName(), "TempBuffer 1 256x256");
    pool.ReleaseTempBuffer(a);
    RenderTexture* b = pool.GetTempBuffer(256, 256, 1, 0, 0, 0, 1);
    EXPECT_EQ(a, b) << "the same description reuses the free texture";
    pool.ReleaseTempBuffer(b);
    // The first texture is free again at this point, so only the differing sample count can keep
    // the pool from handing it out.
    RenderTexture* c = pool.GetTempBuffer(256, 256, 1, 0, 0, 0, 2);
    EXPECT_NE(c, a) << "another sample count makes a new one";
    EXPECT_STREQ(c->GetName(), "TempBuffer 2 256x256");

    TextureLogCapture log;
    pool.ReleaseTempBuffer(c);
    // The first release already returned the texture, so the second finds nothing on loan and is
    // reported.
    pool.ReleaseTempBuffer(c);
    EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));

    // Invalid requests answer null; a size below 1 needs a camera.
    EXPECT_EQ(pool.GetTempBuffer(256, 128, 0, 0, RenderBufferManager::kFlagCubemap, 0, 1), nullptr);
    EXPECT_EQ(pool.GetTempBuffer(64, 64, 0, 0, 0, 0, 3), nullptr);
    EXPECT_EQ(pool.GetTempBuffer(-2, -2, 0, 0, 0, 0, 1), nullptr);

    // The identifier is kept because the pointer dangles once the pool destroys the texture;
    // looking it up through PPtr then gives null instead.
    const int32_t id = a->GetInstanceID();
    // Each call ages a free texture by one. After 15 calls the age is 15, which does not exceed
    // the limit, so the texture survives until the sixteenth call.
    for (int frame = 0; frame < 15; ++frame)
        pool.GarbageCollect(15);
    EXPECT_NE(PPtr<RenderTexture>(id).Get(), nullptr);
    pool.GarbageCollect(15);
    EXPECT_EQ(PPtr<RenderTexture>(id).Get(), nullptr) << "age 16 passes 15";
}

// Plays the current camera with a fixed 1024 x 768 rectangle; returning true says that a rectangle
// is available.
bool CameraRect(RectInt& out)
{
    out = RectInt{0, 0, 1024, 768};
    return true;
}

TEST_F(RenderTextureTest, SizesBelowOneComeFromTheCurrentCamera)
{
    const RenderTextureCameraHooks hooks = {&CameraRect, nullptr, nullptr};
    SetRenderTextureCameraHooks(&hooks);
    RenderTexture* half = GetRenderBufferManager().GetTempBuffer(-2, -2, 0, 0, 0, 0, 1);
    RenderTexture* whole = GetRenderBufferManager().GetTempBuffer(0, 0, 0, 0, 0, 0, 1);
    // Removed before the assertions, since a failing ASSERT leaves the test at once and the hook
    // would stay installed for later tests.
    SetRenderTextureCameraHooks(nullptr);
    ASSERT_TRUE(half && whole);
    // A negative size divides the camera's: -2 gives 1024 / 2 = 512 and 768 / 2 = 384. Zero takes
    // the full size.
    EXPECT_EQ(half->GetWidth(), 512);
    EXPECT_EQ(half->GetHeight(), 384);
    EXPECT_EQ(whole->GetWidth(), 1024);
}

TEST_F(RenderTextureTest, ClearOfTheWholeTargetUsesTheDeviceClear)
{
    const float color[4] = {0, 0, 0, 1};
    m_Device.SetViewport(RectInt{0, 0, 64, 32});
    GraphicsHelper::Clear(kGfxClearAll, color, 0, nullptr, 1.0f);
    EXPECT_EQ(m_Device.clears, 1);
    // A partial viewport draws the clear shader's quad instead.
    m_Device.SetViewport(RectInt{0, 0, 63, 32});
    GraphicsHelper::Clear(kGfxClearAll, color, 0, nullptr, 1.0f);
    EXPECT_EQ(m_Device.clears, 1);
}

TEST_F(RenderTextureTest, FullScreenQuadFlipsItsTextureCoordinates)
{
    // With the flip, v runs from 0.75 at the bottom to 0 at the top, while u runs from 0 at the
    // left to 0.5 at the right. The corners start at the bottom left, then go to the top left and
    // the top right.
    GraphicsHelper::DrawQuad(m_Device, nullptr, true, 0.5f, 0.75f);
    ASSERT_EQ(m_Device.vertices.size(), 4u);
    EXPECT_EQ(m_Device.vertices[1], Vector2f(0, 1)) << "top left";
    EXPECT_EQ(m_Device.texCoords[1], Vector2f(0, 0));
    EXPECT_EQ(m_Device.texCoords[0], Vector2f(0, 0.75f)) << "bottom left";
    EXPECT_EQ(m_Device.texCoords[2], Vector2f(0.5f, 0));
    // Emptied so that index 1 names the top left corner of the second quad, where v is 1 without
    // the flip.
    m_Device.texCoords.clear();
    GraphicsHelper::DrawQuad(m_Device, nullptr, false, 1, 1);
    EXPECT_EQ(m_Device.texCoords[1], Vector2f(0, 1));
}

TEST_F(RenderTextureTest, FixedFunctionColourTakesLiteralsWithoutASheet)
{
    // With null for both other arguments there is no sheet to look anything up in, so the four
    // numbers must reach the device unchanged.
    GraphicsHelper::SetColor(Prismor::VectorVal::Const(0.25f, 0.5f, 0.75f, 1), nullptr, nullptr);
    EXPECT_EQ(m_Device.color, Vector4f(0.25f, 0.5f, 0.75f, 1));
}

TEST_F(RenderTextureTest, BackBufferBindingSizesAndReplacesTheRecord)
{
    RenderTexture& rt = NewRT(1, 1);
    BindBackBufferTexture(rt, 3, 0x1000, 640, 1136);
    // 1 / 640 = 0.0015625; the texture began at 1 x 1, so the size comes from the binding.
    EXPECT_FLOAT_EQ(rt.GetTexelSizeX(), 0.0015625f);
    EXPECT_FLOAT_EQ(rt.GetTexelSizeY(), 1.0f / 1136.0f);
    EXPECT_EQ(rt.GetDataWidth(), 640);
    BindBackBufferTexture(rt, 3, 0x2000, 640, 1136);
    EXPECT_EQ(GetNativeTextureRegistry().Find(rt.GetTextureID()), 0x2000);
    // With 4 in place of 3 the vertical texel size turns negative, and the registry still answers
    // with the handle of the previous binding.
    BindBackBufferTexture(rt, 4, 0x3000, 640, 1136);
    EXPECT_FLOAT_EQ(rt.GetTexelSizeY(), -1.0f / 1136.0f);
    EXPECT_EQ(GetNativeTextureRegistry().Find(rt.GetTextureID()), 0x2000) << "Metal leaves the map alone";
    // The registry is global and outlives the fixture, so the entry is taken out by hand.
    GetNativeTextureRegistry().Unregister(rt.GetTextureID());
}
} // namespace
