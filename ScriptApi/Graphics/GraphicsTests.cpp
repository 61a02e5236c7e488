// Tests of the Graphics script API on a recording device: a blit over an anti-aliased target
// resolves that target first, even when it is also the destination.
#include "ScriptApi/Graphics/Graphics.h"
#include "ScriptApi/Material/Material.h"
#include "ScriptApi/Texture/Texture.h"

#include <vector>

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/ScriptRenderState.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/ShaderTestSupport.h"

using namespace ScriptApiTesting;
namespace VE = VeltoEngine;

namespace
{
// Tracks the bound colour target and the resolves asked of it.
class ResolveRecordingDevice : public RecordingGfxDevice
{
public:
    // Calls the recording base first, then remembers colour slot 0; the other slots are not
    // tracked.
    void SetRenderTargets(const RenderTargetDesc& desc) override
    {
        RecordingGfxDevice::SetRenderTargets(desc);
        bound = desc.color[0];
    }
    // The index is ignored, so a query for any slot gets the surface last bound to slot 0.
    RenderSurfaceBase* GetActiveRenderColorSurface(int) const override { return bound; }
    // Notes the request without resolving any pixels. The second surface is dropped, because the
    // test compares colour surfaces alone.
    void ResolveColorSurface(RenderSurfaceBase* color, RenderSurfaceBase*) override { resolved.push_back(color); }

    RenderSurfaceBase* bound = nullptr;
    std::vector<RenderSurfaceBase*> resolved;
};

class GraphicsBlitTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The capability tables are global and reached by reference, so copies are taken before
        // SetShaderTestCaps and the lines below overwrite them.
        m_SavedCaps = GetGfxCaps();
        m_SavedRTCaps = GetRenderTextureCaps();
        SetShaderTestCaps();
        GfxCaps& caps = GetGfxCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 2048;
        for (bool& f : caps.supportsRenderTextureFormat)
            f = true;
        RenderTextureCaps& rtCaps = GetRenderTextureCaps();
        rtCaps.multisampling = true;
        // Only bit 4 is set in each mask (1u << 4 is 16), to go with the 4 samples that Target(4)
        // asks for.
        for (uint32_t& mask : rtCaps.colorSampleMask)
            mask = 1u << 4;
        for (uint32_t& mask : rtCaps.depthSampleMask)
            mask = 1u << 4;
        m_BackColor.backBuffer = m_BackDepth.backBuffer = true;
        m_Device.SetBackBufferColorSurface(&m_BackColor);
        m_Device.SetBackBufferDepthSurface(&m_BackDepth);
        // The same recording device is installed in both device slots, so a call through either
        // one reaches it.
        SetGfxDevice(&m_Device);
        SetRealGfxDevice(&m_Device);
        // The program factory is installed before the shader text is compiled below, after the
        // capabilities and the device.
        SetGLESGpuProgramFactory(&CreateRecordingGpuProgram);
        GetGlobalShaderState().keywordWordCount = 2;
        m_Shader = ::Shader::CreateFromText(("Shader \"Script/Copy\" { SubShader { Pass { " + GlesPrograms() + " } } }").c_str());
        // A fatal failure here leaves SetUp early with m_Material still null. GoogleTest runs
        // TearDown even so, which is why TearDown tests the material first.
        ASSERT_TRUE(m_Shader && m_Shader->IsSupported());
        m_Material =
            ManagedNew<VE::Material>(VE::CastObject<VE::Shader>(Ref<ManagedObject>(GetScriptingObject(m_Shader))));
    }
    void TearDown() override
    {
        // The active target is unset before the targets are deleted, so no deleted texture stays
        // bound. The material goes before its shader, and the devices and saved capabilities come
        // last, after the objects made under them.
        RenderTexture::SetActive(nullptr);
        SetScriptCurrentPass(0, nullptr, nullptr);
        if (m_Material)
            VE::Object::DestroyImmediate(m_Material);
        for (::RenderTexture* rt : m_Targets)
            DeleteObject(rt);
        GetRenderBufferManager().ReleaseAll();
        DeleteObject(m_Shader);
        ::Shader::ApplyScheduledChanges();
        m_Device.SetActiveRenderTexture(nullptr);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetRenderTextureCaps() = m_SavedRTCaps;
        GetGfxCaps() = m_SavedCaps;
        ScriptApiTest::TearDown();
    }
    ::RenderTexture& Target(int antiAliasing)
    {
        ::RenderTexture* rt = ::Object::Produce<::RenderTexture>();
        rt->Reset();
        rt->SetWidth(16);
        rt->SetHeight(16);
        // Size and sample count are set before Awake and Create, so the surfaces are made with
        // them.
        rt->SetAntiAliasing(antiAliasing);
        rt->Awake(kInstantiateOrCreateFromCodeAwake);
        // Stored before Create runs, so TearDown deletes the texture even if creation fails.
        m_Targets.push_back(rt);
        // EXPECT is needed here: the ASSERT macros return without a value and cannot be used in a
        // function that returns a reference.
        EXPECT_TRUE(rt->Create());
        return *rt;
    }
    static Ref<VE::RenderTexture> Script(::RenderTexture& rt)
    {
        // Wraps the native texture in its managed object, the form the script API takes.
        return VE::CastObject<VE::RenderTexture>(Ref<ManagedObject>(GetScriptingObject(&rt)));
    }

    ResolveRecordingDevice m_Device;
    RenderSurfaceBase m_BackColor, m_BackDepth;
    GfxCaps m_SavedCaps;
    RenderTextureCaps m_SavedRTCaps;
    ::Shader* m_Shader = nullptr;
    Ref<VE::Material> m_Material;
    std::vector<::RenderTexture*> m_Targets;
};

TEST_F(GraphicsBlitTest, BlitOverAnAntiAliasedTargetResolvesItFirst)
{
    ::RenderTexture& multisampled = Target(4);
    // Proves that the target really has a separate resolved surface; without one, the resolve
    // check below would have nothing to show.
    ASSERT_NE(multisampled.GetResolvedColorSurface(), nullptr);
    ::RenderTexture& plain = Target(1);

    // Drawing into the anti-aliased target that is already bound: resolved all the same.
    ASSERT_TRUE(RenderTexture::SetActive(&multisampled));
    // Cleared after SetActive, so that only resolves caused by the blit are counted.
    m_Device.resolved.clear();
    VE::Graphics::Blit(nullptr, Script(multisampled), m_Material);
    // The whole list is compared, so a second resolve, or one of another surface, fails as well.
    EXPECT_EQ(m_Device.resolved, (std::vector<RenderSurfaceBase*>{multisampled.GetColorSurface()}));
    EXPECT_EQ(RenderTexture::GetActive(), &multisampled);

    // A plain bound target has nothing to resolve.
    ASSERT_TRUE(RenderTexture::SetActive(&plain));
    m_Device.resolved.clear();
    VE::Graphics::Blit(nullptr, Script(plain), m_Material);
    EXPECT_TRUE(m_Device.resolved.empty());
}
} // namespace
