#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Filters/Mesh/GenericDynamicVBO.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Runtime/GfxDeviceMetal/MetalTestSupport.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Shaders/ParserModel.h"

// ---- Set-up and capabilities -----------------------------------------------------------------
TEST(MetalDeviceCreationTest, WithoutAMetalDeviceCreationLogsTheScreenSizeAndAnswersNull)
{
    ShellSelectMetalStandIn(false);
    SetMetalStandInScreenSize(480, 320);
    CapturedConsole().clear();
    ConsolePrintHook old = GetConsolePrintHook();
    // The hook is in place just for the creation call, and the old one returns before the first
    // expectation, so test failures are not printed into the captured text.
    SetConsolePrintHook(&CaptureConsole);
    GfxDevice* device = CreateGfxDeviceMetal(0);
    SetConsolePrintHook(old);
    EXPECT_EQ(device, nullptr);
    // The screen size is logged before the device is looked for, while the caps message would come
    // after it. Finding the first and not the second shows at which point creation gave up.
    EXPECT_NE(CapturedConsole().find("Init: screen size 480x320\n"), std::string::npos);
    EXPECT_EQ(CapturedConsole().find("Initializing Metal device caps"), std::string::npos);
    EXPECT_EQ(GetMetalDevice(), nullptr);
}

TEST_F(MetalDeviceTest, VideoMemoryIsAQuarterOfThePhysicalMemoryRoundedUpToAPowerOfTwo)
{
    // A quarter is taken first and then rounded up: 3072 / 4 = 768 becomes 1024, 1536 / 4 = 384
    // becomes 512, and 1024 / 4 = 256 is a power of two already and stays.
    const struct { int physical, video; } cases[] = {{3072, 1024}, {1024, 256}, {1536, 512}};
    for (const auto& c : cases)
    {
        SetPhysicalMemoryMB(c.physical);
        InitMetalCaps(mtl::GetStandInSystem().device);
        EXPECT_EQ(GetGfxCaps().videoMemoryMB, c.video) << c.physical;
    }
    SetPhysicalMemoryMB(0);
    EXPECT_EQ(GetGfxCaps().rendererName, "Stand-in Metal GPU");
    EXPECT_EQ(GetGfxCaps().vendorName, "Apple");
    EXPECT_EQ(GetGfxCaps().shaderLevel, 30);
    EXPECT_TRUE(GetGfxCaps().supportsRenderTextureFormat[8]);
    EXPECT_FALSE(GetGfxCaps().supportsRenderTextureFormat[7]);
}

TEST_F(MetalDeviceTest, FixedAnswersOfTheDevice)
{
    // The value set is the opposite of the expected answer, so the check shows that the setter has
    // no effect on the getter.
    device->SetSRGBWrite(true);
    EXPECT_FALSE(device->GetSRGBWrite());
    RectInt rect;
    rect.width = rect.height = 10;
    // The rectangle is stored and can be read back, yet scissoring still reports itself as off.
    // Callers cannot take a stored rectangle as a sign that clipping is active.
    device->SetScissorRect(rect);
    EXPECT_FALSE(device->IsScissorEnabled());
    EXPECT_EQ(device->GetScissorRect(), rect);
    EXPECT_TRUE(device->IsPresentHandledExternally());
    EXPECT_EQ(device->GetRenderer(), (int)kGfxRendererMetal);
    EXPECT_FALSE(device->UsesOpenGLDepthRange());
    EXPECT_EQ(device->GetFurtherDeviceValue(), 2);
    EXPECT_EQ(device->GetNativeGfxDevice(), mtl::GetStandInSystem().device.Get());
    // The default attributes are four ones.
    float ones[4];
    memcpy(ones, device->GetDefaultAttributeBuffer()->Bytes(), 16);
    EXPECT_EQ(ones[3], 1.0f);
}

TEST_F(MetalDeviceTest, AHiddenDescriptorClassSkipsItsConfigurationSilently)
{
    // The class has to be hidden before a device is created, so the fixture's device goes first.
    // Its replacement is kept in the same fixture member, where the rest of the fixture finds it.
    delete device;
    mtl::HideClass("MTLSamplerDescriptor");
    device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(0));
    ASSERT_NE(device, nullptr);
    const uint8_t key[8] = {0, 0, 0, 0, 1, 0, 4, 0};
    // Without the descriptor class the answer is an empty reference and nothing is recorded. Code
    // that asks for a sampler therefore has to cope with getting none.
    EXPECT_FALSE(device->MetalGetSamplerState(key));
    EXPECT_TRUE(Lines("SamplerDescriptor#").empty());
}

// ---- Frames and passes -----------------------------------------------------------------------
TEST_F(MetalDeviceTest, TheSameTargetsAndALoadActionChangeKeepThePassOpen)
{
    StartFrame();
    RenderSurfaceMetal* color = ColorTarget(64, 32);
    RenderSurfaceMetal* depth = DepthTarget(64, 32);
    SetTargets(color, depth);
    device->MetalEnsureRenderPass();
    // This is the baseline after the first pass has opened. Neither of the two target changes
    // below may add an encoder to it, because a new encoder would mean that the pass was ended and
    // begun again.
    const size_t encoders = Lines("renderCommandEncoderWithDescriptor:").size();
    SetTargets(color, depth);
    // The description is filled by hand to give the same two surfaces another load action. A load
    // action matters when a pass begins, so a change to it alone is no reason to end the open one.
    RenderTargetDesc desc;
    desc.color[0] = color;
    desc.depth = depth;
    desc.colorCount = 1;
    desc.colorLoadAction[0] = 2;
    device->SetRenderTargets(desc);
    EXPECT_EQ(GetMetalDeviceState().passState, kMetalPassOpen);
    EXPECT_EQ(Lines("renderCommandEncoderWithDescriptor:").size(), encoders);
    EXPECT_EQ(GetMetalDeviceState().viewport.width, 64);
    // Destroy takes a base-class pointer by reference and clears it, so the derived pointers need
    // named base-class variables to be passed.
    RenderSurfaceBase* c = color;
    RenderSurfaceBase* d = depth;
    SetTargets(ColorTarget(8, 8), depth);
    // A different colour surface does end the pass. The new targets are merely noted, and no
    // encoder exists for them until something asks for a pass.
    EXPECT_EQ(GetMetalDeviceState().passState, kMetalPassTargetsSet);
    Destroy(c);
    Destroy(d);
}

TEST_F(MetalDeviceTest, AClearAfterSetRenderTargetsIsALoadActionAndASecondClearDrawsAQuad)
{
    StartFrame();
    const float red[4] = {1, 0, 0, 1};
    // No pass is open yet, so the clear can be folded into the load actions of the pass it starts.
    // That costs no draw, hence the count of zero quads below.
    device->Clear(kGfxClearAll, red, 1.0f, 0);
    ASSERT_TRUE(GetMetalDeviceState().renderEncoder);
    const mtl::RenderCommandEncoder& encoder = *GetMetalDeviceState().renderEncoder.Get();
    EXPECT_EQ(encoder.color[0].loadAction, (uint64_t)mtl::kLoadActionClear);
    EXPECT_EQ(encoder.depth.loadAction, (uint64_t)mtl::kLoadActionClear);
    EXPECT_EQ(ClearQuadCount(), 0);
    EXPECT_EQ(Lines("setClearColor: {1,0,0,1}").size(), 1u);
    // Load actions are fixed once an encoder exists, so a clear in the middle of a pass has to be
    // drawn as a quad over the targets.
    device->Clear(kGfxClearColor, red, 1.0f, 0);
    EXPECT_EQ(ClearQuadCount(), 1);
    FinishFrame();
}

TEST_F(MetalDeviceTest, MultisampledTargetsResolveAndMipmappedTargetsGenerateMipsWhenAsked)
{
    StartFrame();
    // With 4 samples the surface owns two textures: the multisampled one that is drawn into, and a
    // single-sample one in secondTexture that receives the resolve.
    RenderSurfaceMetal* msaa = ColorTarget(32, 32, 4);
    RenderSurfaceMetal* depth = DepthTarget(32, 32);
    ASSERT_TRUE(msaa->secondTexture);
    EXPECT_EQ(msaa->texture->Desc().textureType, (uint64_t)mtl::kTextureType2DMultisample);
    EXPECT_EQ(msaa->secondTexture->Desc().sampleCount, 1u);
    RenderTargetDesc desc;
    desc.color[0] = msaa;
    desc.depth = depth;
    desc.colorCount = 1;
    desc.colorStoreAction[0] = 1; // contents not needed: a resolve happens all the same
    device->SetRenderTargets(desc);
    device->MetalEnsureRenderPass();
    EXPECT_EQ(GetMetalDeviceState().renderEncoder->color[0].storeAction, (uint64_t)mtl::kStoreActionMultisampleResolve);
    EXPECT_EQ(GetMetalDeviceState().renderEncoder->color[0].resolveTexture, msaa->secondTexture->Name());

    // Both flag values give a full chain of 6 levels for 32x32 (32, 16, 8, 4, 2, 1). Just 0x82
    // also has the levels filled by a blit, so having mip levels and generating them are separate
    // requests.
    const struct { uint32_t flags; size_t mipBlits; } cases[] = {{0x82, 1}, {0x02, 0}};
    for (const auto& c : cases)
    {
        mtl::ClearRecord();
        RenderSurfaceMetal* target = ColorTarget(32, 32, 1, c.flags);
        SetTargets(target, depth);
        device->MetalEnsureRenderPass();
        // The blit cannot be encoded while the render encoder is open, so the mips are generated
        // when the pass ends. Counting before this call would find none.
        device->MetalEndRenderPass();
        EXPECT_EQ(Lines("generateMipmapsForTexture:").size(), c.mipBlits) << c.flags;
        EXPECT_EQ(target->texture->Desc().mipmapLevelCount, 6u);
    }
    FinishFrame();
}

TEST_F(MetalDeviceTest, CubeFacesRenderToTheirClampedSlice)
{
    StartFrame();
    RenderSurfaceMetal* cube = ColorTarget(16, 16, 1, 0, 7, kTexDimCUBE);
    RenderSurfaceMetal* depth = DepthTarget(16, 16);
    // Faces run from 0 to 5, and a face outside that range is clamped to the nearest end: 7 gives
    // slice 5 and -1 gives slice 0, while 3 passes through.
    const struct { int face; uint64_t slice; } cases[] = {{7, 5}, {-1, 0}, {3, 3}};
    for (const auto& c : cases)
    {
        SetTargets(cube, depth, c.face);
        device->MetalEnsureRenderPass();
        EXPECT_EQ(GetMetalDeviceState().renderEncoder->color[0].slice, c.slice) << c.face;
        // Going to another colour surface ends the pass on the cube, so the next face is checked
        // on an encoder of its own.
        SetTargets(ColorTarget(4, 4), depth);
    }
    FinishFrame();
}

TEST_F(MetalDeviceTest, TheCompletedFrameIsRecordedOnTheCompletionThread)
{
    StartFrame();
    // The number is read while the frame is still open, so that it names the frame being finished
    // and not a later one.
    const uint32_t frame = GetMetalDeviceState().frameCounter.load();
    FinishFrame();
    // The completed frame is stored by the completion handler, on another thread. Without waiting
    // for it here, the value could still be that of an earlier frame.
    mtl::DrainCompletions();
    EXPECT_EQ(GetMetalDeviceState().completedFrame.load(), (int32_t)frame);
    EXPECT_EQ(GetMetalPresentCount() > 0, true);
}

// ---- State caches ----------------------------------------------------------------------------
TEST_F(MetalDeviceTest, EqualStateDescriptionsShareOneHandle)
{
    // The handles themselves are compared: equal contents must lead to the same cached object, and
    // a single differing field, here the write mask, to another one. State changes can then be
    // detected by comparing handles.
    BlendStateDesc a, b;
    EXPECT_EQ(device->CreateBlendState(a), device->CreateBlendState(b));
    b.colorWriteMask = 7;
    EXPECT_NE(device->CreateBlendState(a), device->CreateBlendState(b));
    DepthStateDesc d;
    EXPECT_EQ(device->CreateDepthState(d), device->CreateDepthState(d));
}

// Adds an open frame and a small mesh to the device fixture, so that a test can set state and call
// Draw at once. The mesh's stream and bindings are open to change before a draw.
class MetalDrawTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the frame and the mesh both need its device.
        MetalDeviceTest::SetUp();
        StartFrame();
        mesh = new MetalTestMesh(*device, 12);
    }
    void TearDown() override
    {
        // The mesh gives its buffers back through the device, so this has to happen before the
        // base class tears that down.
        mesh->Release(*device);
        delete mesh;
        MetalDeviceTest::TearDown();
    }
    // Draws the mesh with the given topology. Both entries of the range array are filled alike and
    // `ranges` says how many are passed on, so it must be 1 or 2. A draw that is not indexed
    // passes a null index buffer and an index count of 0, while the vertex count is the same
    // either way.
    void Draw(int topology, uint32_t count, bool indexed = true, uint32_t baseVertex = 0, int ranges = 1)
    {
        DrawBuffersRange r[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            r[i].topology = topology;
            r[i].indexCount = indexed ? count : 0;
            r[i].vertexCount = count;
            r[i].baseVertex = baseVertex;
        }
        device->DrawBuffers(indexed ? mesh->indices : nullptr, &mesh->stream, 1, r, ranges, mesh->declaration,
                            mesh->bindings);
    }
    MetalTestMesh* mesh = nullptr;
};

TEST_F(MetalDrawTest, OpaqueBlendingIsDisabledOnlyWithTheFullWriteMask)
{
    BlendStateDesc blend;
    // Setting a state only selects it. The pipeline that contains it is built and cached by the
    // draw, which is why each change here is followed by one.
    device->SetBlendState(device->CreateBlendState(blend), 0.0f);
    Draw(kPrimitiveTriangles, 3);
    ASSERT_EQ(device->GetPipelineCacheSize(), 1u);
    EXPECT_EQ(Lines("setBlendingEnabled: YES").size(), 0u);
    // Source times one plus destination times zero equals no blending, but the shortcut is taken
    // only with the full write mask. With mask 7 the same factors go out with blending enabled,
    // and a second pipeline shows that the mask is part of the cache key.
    blend.colorWriteMask = 7;
    device->SetBlendState(device->CreateBlendState(blend), 0.0f);
    Draw(kPrimitiveTriangles, 3);
    EXPECT_EQ(device->GetPipelineCacheSize(), 2u);
    EXPECT_EQ(Lines("setBlendingEnabled: YES").size(), 1u);
    EXPECT_EQ(Lines("setWriteMask: 7").size(), 1u);
    EXPECT_EQ(Lines("setSourceRGBBlendFactor: 1").size(), 1u);
}

TEST_F(MetalDrawTest, DepthAndStencilStatesTranslateAndAreLabelledInOrder)
{
    DepthStateDesc depth;
    // A disabled depth test still needs a compare function, and Metal's "always", value 7, stands
    // in for it. A stencil face whose test is disabled is sent as nil instead, as the back face
    // shows.
    depth.depthFunc = kFuncDisabled;
    StencilStateDesc stencil;
    stencil.back.comp = kFuncDisabled;
    stencil.front.comp = kFuncEqual;
    stencil.front.pass = kStencilOpReplace;
    device->SetDepthState(device->CreateDepthState(depth));
    device->SetStencilState(device->CreateStencilState(stencil), 3);
    Draw(kPrimitiveTriangles, 3);
    ASSERT_EQ(device->GetDepthStencilCacheSize(), 1u);
    // These are Metal's own enum values: 7 is always, 2 is equal as a compare function, and 2 is
    // replace as a stencil operation.
    EXPECT_EQ(Lines("setDepthCompareFunction: 7").size(), 1u);
    EXPECT_EQ(Lines("setStencilCompareFunction: 2").size(), 1u);
    EXPECT_EQ(Lines("setDepthStencilPassOperation: 2").size(), 1u);
    EXPECT_EQ(Lines("setBackFaceStencil: nil").size(), 1u);
    EXPECT_EQ(Lines("setStencilReferenceValue: 3").size(), 1u);
    // A changed depth write makes a second cache entry. Labels count from 0 in order of creation,
    // so this one carries #1.
    depth.depthWrite = false;
    device->SetDepthState(device->CreateDepthState(depth));
    Draw(kPrimitiveTriangles, 3);
    EXPECT_EQ(Lines("setLabel: \"DepthState_#1\"").size(), 1u);
}

TEST_F(MetalDeviceTest, SamplersClampAnisotropyAndAreCachedByTheirKey)
{
    // The key asks for an anisotropy of 32, and the sampler comes out with 16, the most that Metal
    // accepts. The 2 and the 1 in front of it reappear in the label as filter and wrap mode.
    const uint8_t aniso32[8] = {0, 0, 0, 0, 2, 1, 32, 1};
    mtl::Ref<mtl::SamplerState> s = device->MetalGetSamplerState(aniso32);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->maxAnisotropy, 16u);
    EXPECT_EQ(s->mipFilter, (uint64_t)mtl::kSamplerMipLinear);
    EXPECT_EQ(s->sAddressMode, (uint64_t)mtl::kSamplerAddressClampToEdge);
    EXPECT_EQ(s->stateLabel, "Sampler_flt2_wrap1");
    // The second request with the same key must return the same object, so it adds no entry to the
    // cache size checked at the end.
    EXPECT_EQ(device->MetalGetSamplerState(aniso32), s);
    const uint8_t none[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(device->MetalGetSamplerState(none)->maxAnisotropy, 1u);
    EXPECT_EQ(device->GetSamplerCacheSize(), 2u);
}

TEST_F(MetalDrawTest, RasterStateFollowsCullWindingAndBias)
{
    RasterStateDesc raster;
    raster.cullMode = kCullBack;
    // The bias of the raster state and the global bias add up before they are sent: 2 + 1 = 3, and
    // the slope part is 0 + 0.5 = 0.5.
    raster.depthBias = 2;
    device->SetRasterState(device->CreateRasterState(raster));
    device->SetGlobalDepthBias(1.0f, 0.5f);
    device->SetWireframe(true);
    Draw(kPrimitiveTriangles, 3);
    EXPECT_EQ(Lines("setCullMode: 2").size(), 1u);
    EXPECT_EQ(Lines("setFrontFacingWinding: 0").size(), 1u);
    EXPECT_EQ(Lines("setDepthBias:slopeScale:clamp: 3 0.5 0").size(), 1u);
    // Fill mode 1 is Metal's line mode, so wireframe needs no separate pipeline or geometry.
    EXPECT_EQ(Lines("setTriangleFillMode: 1").size(), 1u);
    // Nothing changed: nothing is sent again.
    Draw(kPrimitiveTriangles, 3);
    EXPECT_EQ(Lines("setCullMode:").size(), 1u);
    // An inverted projection turns the front faces around.
    device->SetInvertProjectionMatrix(true);
    Draw(kPrimitiveTriangles, 3);
    // Mirroring the projection reverses the winding seen on screen. The winding value changes from
    // 0 to 1, and the cull mode can stay as it is.
    EXPECT_EQ(Lines("setFrontFacingWinding: 1").size(), 1u);
}

TEST_F(MetalDrawTest, AVertexStrideAboveAByteIsRefused)
{
    // The refusal comes before a pipeline is looked up, so the cache stays empty and no draw
    // reaches the encoder.
    mesh->stream.stride = 300;
    Draw(kPrimitiveTriangles, 3);
    EXPECT_NE(CapturedConsole().find("strides above 255 are not supported"), std::string::npos);
    EXPECT_EQ(device->GetPipelineCacheSize(), 0u);
    EXPECT_TRUE(Lines("drawIndexedPrimitives").empty());
    // An acceptable stride on the same mesh draws at once, which shows that the refused draw left
    // no state behind that blocks later ones.
    mesh->stream.stride = 16;
    Draw(kPrimitiveTriangles, 3);
    EXPECT_EQ(Lines("drawIndexedPrimitives").size(), 1u);
}

TEST_F(MetalDrawTest, APipelineThatFailsIsLoggedOnceAndCachedAsNil)
{
    // Just one creation is made to fail, so a retry on the second draw would succeed. One cache
    // entry, one message and nil set twice together show that the failure itself is cached and not
    // tried again each draw.
    mtl::FailNextPipelines(1);
    Draw(kPrimitiveTriangles, 3);
    Draw(kPrimitiveTriangles, 3);
    EXPECT_EQ(device->GetPipelineCacheSize(), 1u);
    size_t logged = 0;
    // Counts the occurrences of the message by resuming each search one character past the last
    // hit.
    for (size_t at = CapturedConsole().find("Metal: Error creating pipeline state"); at != std::string::npos;
         at = CapturedConsole().find("Metal: Error creating pipeline state", at + 1))
        ++logged;
    EXPECT_EQ(logged, 1u);
    EXPECT_EQ(Lines("setRenderPipelineState: nil").size(), 2u);
}

// ---- Constants -------------------------------------------------------------------------------
TEST_F(MetalDeviceTest, ABusyRingBufferIsReplacedByANewOneLabelledWithTheFrame)
{
    // While completions are held back, none of these frames counts as finished on the GPU, so
    // their constant buffers are still in use when the ring comes round to them.
    mtl::HoldCompletions(true);
    for (int i = 0; i < 4; ++i)
    {
        StartFrame();
        FinishFrame();
    }
    mtl::ClearRecord();
    StartFrame();
    // The number is read after StartFrame because that call makes the replacement buffer and
    // labels it with the new frame. Overwriting the old buffer would change constants that a
    // pending frame still reads.
    const uint32_t frame = GetMetalDeviceState().frameCounter.load();
    EXPECT_EQ(Lines("setLabel: \"ConstBuffer_" + std::to_string(frame) + "\"").size(), 1u);
    FinishFrame();
    mtl::HoldCompletions(false);
    mtl::DrainCompletions();
    // Everything finished: the next wrap reuses its buffer.
    for (int i = 0; i < 3; ++i)
    {
        StartFrame();
        FinishFrame();
        // Draining inside the loop leaves no frame pending when the next one starts, so the ring
        // never meets a busy buffer here.
        mtl::DrainCompletions();
    }
    // Labels from the frames above would spoil the check for none, so the record is emptied just
    // before the frame that matters.
    mtl::ClearRecord();
    StartFrame();
    EXPECT_TRUE(Lines("ConstBuffer_").empty());
}

TEST(MetalConstantTest, ConstantsTakeTheBytesOfTheirDataType)
{
    const float source[4] = {1.0f, 0.0f, 2.5f, -1.0f};
    uint8_t out[32];
    // The filler byte makes a write past the end visible: three one-byte values must leave out[3]
    // at 0xEE.
    memset(out, 0xEE, sizeof(out));
    // The return value is the number of bytes written, which depends on the type: 3 values of one
    // byte give 3, 4 halves give 8 and 4 integers give 16. As one-byte values, anything other than
    // zero becomes 1, so 2.5 is stored as 1.
    EXPECT_EQ(MetalWriteConstant(out, 2, source, 3), 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[3], 0xEE);
    EXPECT_EQ(MetalWriteConstant(out, 3, source, 4), 8);
    uint16_t half;
    memcpy(&half, out, 2);
    // 0x3C00 is 1.0 as a 16-bit float.
    EXPECT_EQ(half, 0x3C00);
    EXPECT_EQ(MetalWriteConstant(out, 1, source, 4), 16);
    int32_t i;
    // Offset 8 is the third integer, made from 2.5. The fraction is cut off, not rounded up.
    memcpy(&i, out + 8, 4);
    EXPECT_EQ(i, 2);
}

TEST_F(MetalDeviceTest, SetViewMatrixResetsTheWorldMatrix)
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    device->SetWorldMatrix(world.GetPtr());
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    // The view has to be set before the world matrix, because setting it puts the world back to
    // identity. Element 12 is the x translation, which drops from 1 to 0.
    device->SetViewMatrix(view.GetPtr());
    EXPECT_EQ(device->GetWorldMatrix().GetPtr()[12], 0.0f);
    Matrix4x4f mv;
    device->GetWorldViewMatrix(mv);
    // Element 14 is the z translation. It is -5 from the view alone; had the world's 3 survived,
    // it would be -2.
    EXPECT_EQ(mv.GetPtr()[14], -5.0f);
}

TEST_F(MetalDrawTest, ProgramsBindTheirBlockAndACarriedCopyForTheNextDraw)
{
    GpuProgramMetal* vp = GpuProgramMetal::CreateFromSnippet("metal_vs\nvertex float4 xlatMtlMain() {}");
    GpuProgramMetal* fp = GpuProgramMetal::CreateFromSnippet("metal_fs\nfragment float4 xlatMtlMain() {}");
    ASSERT_TRUE(vp->IsSupported() && fp->IsSupported());
    GpuProgramParameters vparams, fparams;
    // The vertex stage gets a 64-byte block and the fragment stage a 32-byte one. They lie one
    // behind the other in a shared ring block, so the fragment constants begin at offset 64.
    vparams.GetConstantBuffers().push_back({0, {}, 64, 0});
    vparams.AddMatrixParam(0, 0, "glstate_matrix_mvp", 4, 4, 0, nullptr);
    fparams.GetConstantBuffers().push_back({0, {}, 32, 0});
    fparams.AddVectorParam(16, 2, 3, "_SomeFlags", 0, nullptr);
    GpuProgram* programs[kShaderStageCount] = {vp, fp};
    const GpuProgramParameters* params[kShaderStageCount] = {&vparams, &fparams};
    const uint8_t* values[kShaderStageCount] = {};
    device->SetShadersThreadable(programs, params, values);
    // The start has to be read before the draw, since drawing carries the block forward to a new
    // place in the ring.
    const int start = device->GetConstantRing().blockStart;
    EXPECT_EQ(device->GetConstantRing().stageOffsets[kShaderFragment], 64);
    Draw(kPrimitiveTriangles, 3);
    // The record names objects, so the buffer in use is looked up by its name to build the
    // expected lines.
    const std::string ring = device->GetConstantRing().buffers[device->GetConstantRing().currentIndex]->Name();
    EXPECT_EQ(Lines("setVertexBuffer:offset:atIndex: " + ring + " " + std::to_string(start) + " 0").size(), 1u);
    EXPECT_EQ(Lines("setFragmentBuffer:offset:atIndex: " + ring + " " + std::to_string(start + 64) + " 0").size(), 1u);
    // The block was carried forward: the next draw binds the copy, 128 bytes further.
    Draw(kPrimitiveTriangles, 3);
    // The two stages use 64 + 32 = 96 bytes, but the copy lies 128 bytes further on, as places in
    // the ring are rounded up for alignment. A copy is needed because the GPU has yet to read the
    // constants of the first draw.
    EXPECT_EQ(Lines("setVertexBuffer:offset:atIndex: " + ring + " " + std::to_string(start + 128) + " 0").size(), 1u);
    GpuProgram* none[kShaderStageCount] = {};
    const GpuProgramParameters* noParams[kShaderStageCount] = {};
    // The device keeps pointers to the bound programs, so they are unbound before they are
    // deleted.
    device->SetShadersThreadable(none, noParams, values);
    delete vp;
    delete fp;
}

TEST_F(MetalDrawTest, AConstantBlockLargerThanARingBufferIsRefused)
{
    GpuProgramMetal* vp = GpuProgramMetal::CreateFromSnippet("metal_vs\nvertex float4 xlatMtlMain() {}");
    GpuProgramParameters huge;
    // The block is 64 bytes larger than a whole ring buffer, so no wrap or fresh buffer could make
    // room for it. The parameter below sits at the first offset past the end.
    huge.GetConstantBuffers().push_back({0, {}, kMetalConstantBufferSize + 64, 0});
    huge.AddVectorParam(kMetalConstantBufferSize, 0, 4, "_Far", 0, nullptr);
    GpuProgram* programs[kShaderStageCount] = {vp};
    const GpuProgramParameters* params[kShaderStageCount] = {&huge};
    const uint8_t* values[kShaderStageCount] = {};
    device->SetShadersThreadable(programs, params, values);
    EXPECT_NE(CapturedConsole().find("does not fit the 524288-byte constant ring buffer"), std::string::npos);
    // The stage is left with a size of 0, so nothing is written to or bound from the ring on its
    // behalf. The draw that follows has to get through in that state.
    EXPECT_EQ(device->GetConstantRing().stageSizes[kShaderVertex], 0);
    Draw(kPrimitiveTriangles, 3);
    GpuProgram* none[kShaderStageCount] = {};
    const GpuProgramParameters* noParams[kShaderStageCount] = {};
    device->SetShadersThreadable(none, noParams, values);
    delete vp;
}

// ---- Buffers ---------------------------------------------------------------------------------
TEST_F(MetalDeviceTest, BuffersKeepTheirStorageOnlyWhileNothingAboutItChanges)
{
    VertexBuffer* vb = device->CreateVertexBuffer();
    const std::vector<uint8_t> data(4096, 7);
    device->UpdateVertexBuffer(vb, 1, 0, 4096, data.data(), 0);
    mtl::Buffer* first = static_cast<VertexBufferMetal*>(vb)->buffer.Get();
    // With usage 1, the same size and flags let the buffer keep its storage and take the new data
    // in place.
    device->UpdateVertexBuffer(vb, 1, 0, 4096, data.data(), 0);
    EXPECT_EQ(static_cast<VertexBufferMetal*>(vb)->buffer.Get(), first);
    // Half the size is a change too: storage is replaced when the size differs, not just when it
    // would have to grow.
    device->UpdateVertexBuffer(vb, 1, 0, 2048, data.data(), 0);
    EXPECT_NE(static_cast<VertexBufferMetal*>(vb)->buffer.Get(), first);
    VertexBuffer* stat = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(stat, 0, 0, 64, data.data(), 0);
    mtl::Buffer* s1 = static_cast<VertexBufferMetal*>(stat)->buffer.Get();
    // Usage 0 gets new storage even when the size is equal, so a pointer to the old Metal buffer
    // must not be kept across an update.
    device->UpdateVertexBuffer(stat, 0, 0, 64, data.data(), 0);
    EXPECT_NE(static_cast<VertexBufferMetal*>(stat)->buffer.Get(), s1);
    const int uploads = device->GetFrameStats().firstCountersOther[kVertexUploads];
    // Null data means storage without contents. It reads as zero and does not count as an upload.
    device->UpdateVertexBuffer(stat, 0, 0, 64, nullptr, 0);
    EXPECT_EQ(device->GetFrameStats().firstCountersOther[kVertexUploads], uploads);
    EXPECT_EQ(static_cast<VertexBufferMetal*>(stat)->buffer->Bytes()[0], 0);
    // Brings the buffer back from 2048 to 4096 bytes, so that the write of 4096 bytes below fits.
    // With null data this adds nothing to the byte counter read next.
    device->UpdateVertexBuffer(vb, 1, 0, 4096, nullptr, 0);
    const int bytes = device->GetFrameStats().firstCountersOther[kVertexUploadBytes];
    // Handing out the write pointer already counts the full 4096 bytes as uploaded, before
    // anything has been written through it.
    EXPECT_NE(device->BeginWriteVertices(vb, 0, 4096), nullptr);
    EXPECT_EQ(device->GetFrameStats().firstCountersOther[kVertexUploadBytes], bytes + 4096);
    device->DeleteVertexBuffer(vb);
    device->DeleteVertexBuffer(stat);
    // Deleting a null buffer is allowed and does nothing.
    device->DeleteVertexBuffer(nullptr);
}

// The engine's side of a buffer reports the storage's size: the dynamic VBO (sprites, batches)
// sizes its chunks by it, and without it every chunk was refused and nothing batched was drawn.
TEST_F(MetalDeviceTest, TheEngineSideOfABufferFollowsItsStorageSoDynamicChunksAreHandedOut)
{
    VertexBuffer* vb = device->CreateVertexBuffer();
    // Null data still has to set the size and usage on the engine's side, because a dynamic buffer
    // is created in this way before anything is written to it.
    device->UpdateVertexBuffer(vb, 2, 1, 1000, nullptr, 0);
    EXPECT_EQ(vb->size, 1000u);
    EXPECT_EQ(vb->usage, 2);
    device->DeleteVertexBuffer(vb);
    IndexBuffer* ib = device->CreateIndexBuffer();
    device->UpdateIndexBuffer(ib, 1, 1, 96, nullptr, 0);
    EXPECT_EQ(ib->size, 96u);
    device->DeleteIndexBuffer(ib);

    GenericDynamicVBO vbo(*device, 2, 4096, 1024);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // Asks for 4 vertices of 24 bytes and 6 indices. The write position moves on release by what
    // was really used, 4 x 24 = 96 bytes, and not by what was asked for.
    ASSERT_TRUE(vbo.GetChunk(24, 4, 6, kPrimitiveTriangles, &vertices, &indices));
    EXPECT_NE(vertices, nullptr);
    EXPECT_NE(indices, nullptr);
    vbo.ReleaseChunk(4, 6);
    EXPECT_EQ(vbo.GetVertexWritePosition(), 96u);
    // The second chunk shows that a release leaves the buffers ready to hand out more.
    ASSERT_TRUE(vbo.GetChunk(24, 4, 6, kPrimitiveTriangles, &vertices, &indices));
    vbo.ReleaseChunk(4, 6);
}

// ---- Textures --------------------------------------------------------------------------------
TEST(MetalTextureTablesTest, LevelsSmallerThanABlockAreDropped)
{
    // The number of dropped levels follows the smallest block of the format. In a square chain of
    // 10 levels from 512, 4-bit PVRTC ends at 8 and keeps 7, 2-bit ends at 16 and keeps 6, and
    // ETC2 ends at 4 and keeps 8. Uncompressed formats keep all 10.
    EXPECT_EQ(MetalTextureLevelCount(kTexFormatPVRTC_RGB4, false, 10), 7);
    EXPECT_EQ(MetalTextureLevelCount(kTexFormatPVRTC_RGB4, true, 10), 6);
    EXPECT_EQ(MetalTextureLevelCount(kTexFormatPVRTC_RGB2, false, 10), 6);
    EXPECT_EQ(MetalTextureLevelCount(kTexFormatETC2_RGB, false, 10), 8);
    EXPECT_EQ(MetalTextureLevelCount(kTexFormatRGBA32, false, 10), 10);
    // Two levels minus three would leave none, so the result is held at 1: a texture needs at
    // least its base level.
    EXPECT_EQ(MetalTextureLevelCount(kTexFormatPVRTC_RGB4, false, 2), 1);
    int upload = 0;
    // Metal has no ARGB byte order to match this format, so it maps to RGBA8, value 70, and the
    // upload format tells the caller to reorder the bytes first. Value 71 is the sRGB variant, and
    // 0 means there is no match.
    EXPECT_EQ(MetalPixelFormatForTexture(kTexFormatARGB32, false, &upload), 70u);
    EXPECT_EQ(upload, kTexFormatRGBA32);
    EXPECT_EQ(MetalPixelFormatForTexture(kTexFormatRGBA32, true, &upload), 71u);
    EXPECT_EQ(MetalPixelFormatForTexture(99, false, &upload), 0u);
    EXPECT_EQ(MetalPixelFormatForRenderTexture(7, true), 71u);
}

TEST_F(MetalDeviceTest, AnARGB32UploadArrivesAsRGBA8AndAPVRTCTextureKeepsItsBlockLevels)
{
    const TextureID id = device->CreateTextureID();
    // The first pixel is A=10, R=20, G=30, B=40. After reordering it reads 20, 30, 40, 10, so byte
    // 0 is the red 20 and byte 3 the alpha 10.
    const uint8_t argb[16] = {10, 20, 30, 40, 11, 21, 31, 41, 12, 22, 32, 42, 13, 23, 33, 43};
    device->UploadTexture2D(id, kTexDim2D, argb, sizeof(argb), 2, 2, kTexFormatARGB32, 1, 0, 0, 0);
    mtl::Ref<mtl::Texture> t = device->MetalGetTextureForID(id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Desc().pixelFormat, 70u);
    const std::vector<uint8_t>& level = t->LevelBytes(0);
    ASSERT_EQ(level.size(), 16u);
    EXPECT_EQ(level[0], 20);
    EXPECT_EQ(level[3], 10);

    const TextureID pvr = device->CreateTextureID();
    // The data holds all 10 levels, but the texture is made with 7. The levels too small for a
    // block are left unread at the end of the data.
    const int size = CalculateMipChainSize(512, 512, kTexFormatPVRTC_RGB4, 10);
    std::vector<uint8_t> data((size_t)size, 1);
    device->UploadTexture2D(pvr, kTexDim2D, data.data(), size, 512, 512, kTexFormatPVRTC_RGB4, 10, 0, 0, 0);
    EXPECT_EQ(device->MetalGetTextureForID(pvr)->Desc().mipmapLevelCount, 7u);
    // The record still holds the upload of the first texture, so the sum is 1 + 7 = 8.
    EXPECT_EQ(Lines("bytesPerRow:bytesPerImage:").size(), 8u);
    // Metal wants row and image sizes of 0 for PVRTC data. Just the 7 compressed levels match, not
    // the RGBA one.
    EXPECT_EQ(Lines("<0 bytes> 0 0").size(), 7u);

    // Data that ends early is refused, not read past.
    const TextureID shortData = device->CreateTextureID();
    // A 2x2 level in this format needs 2 x 2 x 4 = 16 bytes and only 8 are given.
    device->UploadTexture2D(shortData, kTexDim2D, argb, 8, 2, 2, kTexFormatARGB32, 1, 0, 0, 0);
    EXPECT_NE(CapturedConsole().find("ends before level 0"), std::string::npos);
    // Here the data is long enough but the width is 0. The call has to return without trying to
    // make a texture of that size.
    device->UploadTexture2D(shortData, kTexDim2D, argb, 16, 0, 2, kTexFormatARGB32, 1, 0, 0, 0);
    device->DeleteTexture(id);
    device->DeleteTexture(pvr);
    device->DeleteTexture(shortData);
}

TEST_F(MetalDeviceTest, ReadbackFlipsRowsAndAnswersFalseWithoutATexture)
{
    StartFrame();
    RenderSurfaceMetal* target = ColorTarget(200, 480);
    RenderSurfaceMetal* depth = DepthTarget(200, 480);
    SetTargets(target, depth);
    // Row 420 from the top holds a marker.
    std::vector<uint8_t>& level = target->texture->WritableLevelBytes(0);
    // Four bytes per pixel and 200 pixels per row place the marker in the first byte of row 420.
    level[(size_t)420 * 200 * 4] = 99;
    std::vector<uint8_t> pixels(100 * 50 * 4);
    ImageView image;
    image.width = 100;
    image.height = 50;
    image.rowBytes = 400;
    image.format = kTexFormatRGBA32;
    image.data = pixels.data();
    // The caller counts y from the bottom and Metal from the top, so the region starts at 480 - 10
    // - 50 = 420. The marker ends up in the first byte of the image, which means that its rows are
    // stored from the top down.
    EXPECT_TRUE(device->ReadbackImage(image, 0, 10, 100, 50, 0, 0));
    EXPECT_EQ(Lines("{0,420,0}{100,50,1}").size(), 1u);
    EXPECT_EQ(pixels[0], 99);
    // The targets are still set after the copy, with no pass open, so drawing can go on without
    // setting them again.
    EXPECT_EQ(GetMetalDeviceState().passState, kMetalPassTargetsSet);
    // A surface without storage has no texture to copy from. The answer is false and the caller's
    // image holds nothing new.
    SetTargets(ColorTarget(8, 8, 1, RenderSurfaceMetal::kFlagNoStorage), depth);
    EXPECT_FALSE(device->ReadbackImage(image, 0, 0, 4, 4, 0, 0));
    FinishFrame();
}

TEST_F(MetalDeviceTest, TextureRecordsComeFromPoolBlocksOf255)
{
    MetalTextureRecordPool pool;
    std::vector<MetalTextureRecord*> records;
    for (int i = 0; i < 256; ++i)
        records.push_back(pool.Allocate());
    // A block holds 255 records, so indices 0 to 254 fill block 0 and the 256th record opens block
    // 1.
    EXPECT_EQ(pool.BlockOf(records[254]), 0);
    EXPECT_EQ(pool.BlockOf(records[255]), 1);
    EXPECT_EQ(pool.BlockCount(), 2);
    // A freed record is taken again once the current block is full.
    pool.Free(records[3]);
    // Block 1 has 255 - 1 = 254 places left, and they are used up before the freed record in block
    // 0 is considered. The next allocation takes that record instead of adding a third block.
    for (int i = 0; i < 254; ++i)
        EXPECT_EQ(pool.BlockOf(pool.Allocate()), 1);
    EXPECT_EQ(pool.Allocate(), records[3]);
}

TEST_F(MetalDeviceTest, DepthSurfacesGetASeparateStencilTextureForFormat2)
{
    // Here secondTexture holds the stencil part, whereas on a multisampled colour surface it is
    // the resolve target. What the field means depends on the kind of surface, and it is empty for
    // a depth surface without stencil.
    RenderSurfaceMetal* withStencil = DepthTarget(16, 16, 2);
    RenderSurfaceMetal* depthOnly = DepthTarget(16, 16, 1);
    EXPECT_EQ(withStencil->texture->Desc().pixelFormat, (uint64_t)mtl::kPixelFormatDepth32Float);
    ASSERT_TRUE(withStencil->secondTexture);
    EXPECT_EQ(withStencil->secondTexture->Desc().pixelFormat, (uint64_t)mtl::kPixelFormatStencil8);
    EXPECT_FALSE(depthOnly->secondTexture);
    RenderSurfaceBase* a = withStencil;
    RenderSurfaceBase* b = depthOnly;
    Destroy(a);
    Destroy(b);
    EXPECT_EQ(a, nullptr);
}

TEST_F(MetalDeviceTest, TextureUnitsOutsideTheTableAreRefused)
{
    StartFrame();
    // Stage and unit both index a table, so each has to be checked before use: the first call has
    // a valid stage with a unit beyond the end, the second a stage that does not exist.
    device->SetTexture(kShaderFragment, 40, 0, 5, kTexDim2D, 0.0f);
    device->SetTexture(7, 0, 0, 5, kTexDim2D, 0.0f);
    EXPECT_NE(CapturedConsole().find("texture unit 40 of shader stage 1 is outside"), std::string::npos);
    EXPECT_NE(CapturedConsole().find("shader stage 7"), std::string::npos);
    FinishFrame();
}

// ---- Programs --------------------------------------------------------------------------------
TEST_F(MetalDeviceTest, SnippetsChooseTheirStageByTagAndAMissingEntryPointIsLogged)
{
    // The first line is the tag that picks the stage, and the rest is the Metal source.
    GpuProgramMetal* vertex = GpuProgramMetal::CreateFromSnippet("metal_vs\nvertex float4 xlatMtlMain() {}");
    EXPECT_EQ(vertex->GetStage(), (int)GpuProgramMetal::kStageVertex);
    EXPECT_TRUE(vertex->IsSupported());
    // An unknown tag falls back to the fragment stage. This source compiles but lacks the expected
    // function name, so the program exists and reports itself as unsupported.
    GpuProgramMetal* fragment = GpuProgramMetal::CreateFromSnippet("metal_xx\nfragment half4 somethingElse() {}");
    EXPECT_EQ(fragment->GetStage(), (int)GpuProgramMetal::kStageFragment);
    EXPECT_FALSE(fragment->IsSupported());
    EXPECT_NE(CapturedConsole().find("Metal: Failed to get shader entry point 'xlatMtlMain'\n"), std::string::npos);
    // The console is emptied so that the check below can demand the message at position 0, with
    // nothing logged in front of it.
    CapturedConsole().clear();
    GpuProgramMetal* broken = GpuProgramMetal::CreateFromSnippet("metal_fs\n#error\nxlatMtlMain()");
    EXPECT_FALSE(broken->IsSupported());
    // An error without a failure reason: the description, an empty line, then the source.
    EXPECT_EQ(CapturedConsole().find("Compilation failed\n\n\n"), 0u);
    // This text is too short to hold a full tag. As with the other failures an object comes back,
    // so the caller tests IsSupported and still has to delete it.
    GpuProgramMetal* tooShort = GpuProgramMetal::CreateFromSnippet("metal");
    EXPECT_FALSE(tooShort->IsSupported());
    delete vertex;
    delete fragment;
    delete broken;
    delete tooShort;
}

// ---- Drawing and fixed-function state --------------------------------------------------------
TEST_F(MetalDrawTest, PrimitiveCountsFollowTheTopology)
{
    // Strips lose the vertices that start them: 10 - 2 = 8 triangles and 4 - 1 = 3 line segments.
    // Quads count as two triangles each, so 10 vertices give 2 whole quads and 4 triangles.
    // Leftover vertices are ignored, as with 5 vertices for lines, which make 2.
    const struct { int topology; uint32_t n; int primitives; } cases[] = {
        {kPrimitiveTriangleStrip, 10, 8}, {kPrimitiveQuads, 10, 4}, {kPrimitiveTriangles, 9, 3},
        {kPrimitiveLines, 5, 2}, {kPrimitiveLineStrip, 4, 3}, {kPrimitivePoints, 7, 7}};
    for (const auto& c : cases)
    {
        // The counter runs on through the frame, so each case is measured as a difference.
        const int before = device->GetFrameStats().primitives;
        // The triangle strip goes without indices, so counting is tested from the vertex count as
        // well as from the index count.
        Draw(c.topology, c.n, c.topology != kPrimitiveTriangleStrip);
        EXPECT_EQ(device->GetFrameStats().primitives - before, c.primitives) << c.topology;
    }
}

TEST_F(MetalDrawTest, RangesSharingABaseVertexBindTheVertexBuffersOnce)
{
    Draw(kPrimitiveTriangles, 3, true, 2, 2);
    size_t streamBinds = 0;
    // The last number on a line is the buffer index, and the mesh's stream sits at 1, behind the
    // constants at 0. The length is tested first so that the start of the comparison cannot wrap
    // below zero.
    for (const std::string& line : Lines("setVertexBuffer:offset:atIndex:"))
        if (line.size() > 2 && line.compare(line.size() - 2, 2, " 1") == 0)
            ++streamBinds;
    EXPECT_EQ(streamBinds, 1u);
    EXPECT_EQ(Lines(" 32 1").size(), 1u); // stride 16 x base vertex 2
    EXPECT_EQ(Lines("drawIndexedPrimitives").size(), 2u);
    // Two ranges make two encoder draws but count as one batch, since they came from one call.
    EXPECT_EQ(device->GetFrameStats().batches.batches, 1);
}

TEST_F(MetalDeviceTest, MaterialShininessAndLightsStayInTheirRanges)
{
    const float c[4] = {0.5f, 0.5f, 0.5f, 0.25f};
    // Taken as it stands, 2.0 would be well below 128, so the result shows that the shininess is
    // scaled up first and then limited to 0 to 128. The ambient alpha is forced to 1, while the
    // diffuse alpha is kept because it carries transparency.
    device->SetMaterial(c, c, c, c, 2.0f);
    EXPECT_EQ(device->GetMaterial().shininess, 128.0f);
    EXPECT_EQ(device->GetMaterial().ambient.w, 1.0f);
    EXPECT_EQ(device->GetMaterial().diffuse.w, 0.25f);
    device->SetMaterial(c, c, c, c, -1.0f);
    EXPECT_EQ(device->GetMaterial().shininess, 0.0f);
    GfxVertexLight light = {};
    light.type = 1;
    light.color = Vector4f(1, 1, 1, 1);
    const Vector4f before = device->GetBuiltinParamValues().GetVectorParam(kShaderVecLightColor0 + 7);
    // Lights run from 0 to 7. Index 8 is refused, and the values of the last light must not change
    // because of it.
    device->SetLight(8, light);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(kShaderVecLightColor0 + 7).x, before.x);
    // The argument is the first light to switch off, so lights 0 and 1 stay on and the count is 2.
    // The built-ins of the lights behind them, such as number 5, are given a harmless default
    // direction.
    device->DisableLights(2);
    EXPECT_EQ(device->GetEnabledLightCount(), 2);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(kShaderVecLightPosition0 + 5).z, 1.0f);
}

TEST_F(MetalDrawTest, LinearFogWithoutARangeHasNoLinearTerms)
{
    GfxFogParams fog = {};
    fog.fogMode = 1;
    // Linear fog divides by end minus start, which is 0 here. Both linear terms are set to 0 so
    // that no infinity reaches the shader.
    fog.start = fog.end = 10.0f;
    fog.density = 1.0f;
    device->EnableFog(fog);
    Draw(kPrimitiveTriangles, 3);
    int index;
    ASSERT_TRUE(FindBuiltinVectorParam("_glesFogParams", &index));
    const Vector4f p = device->GetBuiltinParamValues().GetVectorParam(index);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.w, 0.0f);
    // The exponential term is the density divided by ln 2: 1 / 0.693147 = 1.442695.
    EXPECT_FLOAT_EQ(p.y, 1.442695f);
}

TEST_F(MetalDrawTest, FixedFunctionDrawsUseTheGeneratedProgramsAndTheirLayout)
{
    // No program has been set, so the draw itself has to generate and bind a pair for the
    // fixed-function state.
    Draw(kPrimitiveTriangles, 3);
    ASSERT_NE(device->GetBoundProgram(kShaderVertex), nullptr);
    EXPECT_EQ(static_cast<GpuProgramMetal*>(device->GetBoundProgram(kShaderVertex))->GetFunction()->name(),
              "ffpMtlVProgMain");
    // Position and colour of the fixed-function layout: attributes 0 and 1 from stream 0 (buffer 1).
    EXPECT_EQ(Lines("VertexAttributeDescriptor#").size() >= 2, true);
    // Format 30 is Metal's three floats and 9 its four normalized bytes: 12 + 4 = 16 bytes, which
    // is the stride.
    EXPECT_EQ(Lines("setFormat: 30").size(), 1u);
    EXPECT_EQ(Lines("setFormat: 9").size(), 1u);
    EXPECT_EQ(Lines("setStride: 16").size(), 1u);
}

TEST_F(MetalDrawTest, ACombinerStageBindsItsTextureAndFeedsTheGeneratedProgram)
{
    const TextureID id = device->CreateTextureID();
    const uint8_t rgba[16] = {};
    device->UploadTexture2D(id, kTexDim2D, rgba, sizeof(rgba), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    Prismor::ParserTextureStage stage;
    stage.colorCombiner = stage.alphaCombiner = 0x01010100; // texture times previous
    TextureCombinersHandle* combiners = device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    TextureCombinerTexture texture;
    texture.texture = id;
    texture.scaleOffset = Vector4f(2, 2, 0.5f, 0);
    const Vector4f color(1, 0, 0, 1);
    device->SetTextureCombinersThreadable(combiners, &texture, &color);
    EXPECT_EQ(device->GetCombinerCount(), 1);
    // Adds the texture coordinate to the mesh's position and colour, which makes it attribute
    // index 2 in the vertex layout checked below.
    mesh->bindings.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    int materialIndex;
    ASSERT_TRUE(FindBuiltinVectorParam("_glesFrontMaterial.diffuse", &materialIndex));
    // Taken before the draw, as this is the point at which fixed-function values are written to
    // the built-ins.
    const Vector4f before = device->GetBuiltinParamValues().GetVectorParam(materialIndex);
    Draw(kPrimitiveTriangles, 3);
    EXPECT_EQ(Lines("setFragmentTexture:atIndex:").size(), 1u);
    EXPECT_EQ(Lines("setFragmentSamplerState:atIndex:").size(), 1u);
    int st;
    ASSERT_TRUE(FindBuiltinVectorParam("_glesTextureST0", &st));
    EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(st).z, 0.5f);
    // Lighting is off: the material's built-ins are left alone.
    EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(materialIndex).x, before.x);
    // The texture coordinate is the fixed-function layout's third attribute.
    EXPECT_EQ(Lines("VertexDescriptor#1 attributes setObject:atIndexedSubscript: VertexAttributeDescriptor#3 2").size(), 1u);
    // The handle is passed by reference and set to null by the call, so it cannot be used again by
    // mistake.
    device->DeleteTextureCombiners(combiners);
    EXPECT_EQ(combiners, nullptr);
    device->DeleteTexture(id);
}

TEST_F(MetalDeviceTest, TheShellsSurfacesHaveNoStorageAndItsTexturesAreRegisteredForThem)
{
    RenderSurfaceBase description;
    description.width = 640;
    description.height = 1136;
    description.backBuffer = true;
    // The size and the back-buffer mark are taken from the description, but no texture is made.
    // The shell supplies one later, when it has a drawable.
    RenderSurfaceMetal* surface = MetalCreateSurfaceWithoutStorage(description, true);
    EXPECT_EQ(surface->flags, (uint32_t)RenderSurfaceMetal::kFlagNoStorage);
    EXPECT_TRUE(surface->backBuffer && surface->colorSurface);
    EXPECT_FALSE(surface->texture);
    mtl::TextureDescriptor desc;
    mtl::Ref<mtl::Texture> drawable = mtl::MakeObject<mtl::Texture>(desc);
    const TextureID id = MetalRegisterShellTexture(surface, drawable);
    EXPECT_NE(id, 0);
    EXPECT_EQ(device->MetalGetTextureForID(id), drawable);
    // Registering the same surface and texture again gives back the first ID. Otherwise a shell
    // that registers its drawable repeatedly would use up a new ID each time.
    EXPECT_EQ(MetalRegisterShellTexture(surface, drawable), id);
    // A back-buffer surface is never destroyed by the device.
    RenderSurfaceBase* base = surface;
    device->DestroyRenderSurface(base);
    // The pointer is still set, unlike after a real destruction, so the surface stays with its
    // creator and is released below with MetalFreeSurface.
    EXPECT_EQ(base, surface);
    device->DeleteTexture(id);
    MetalFreeSurface(surface);
}

namespace
{
// A timing provider with values that are easy to recognise: 100 to 700 in the seven slots and 3 as
// the step count.
void FixedTiming(uint64_t ticks[7], int32_t& fixedSteps)
{
    for (int i = 0; i < 7; ++i)
        ticks[i] = (uint64_t)(i + 1) * 100;
    fixedSteps = 3;
}
} // namespace

TEST_F(MetalDrawTest, ThePresentRecordCarriesTheFrameTimingAndTheCounters)
{
    SetMetalFrameTimingProvider(&FixedTiming);
    Draw(kPrimitiveTriangles, 3);
    // Finishing the frame fills the present record, so the provider has to be installed until
    // then. It is removed right after, because the setting is global and would reach later tests.
    FinishFrame();
    SetMetalFrameTimingProvider(nullptr);
    const MetalPresentRecord& record = GetLastMetalPresentRecord();
    EXPECT_EQ(record.timing[6], 700u);
    EXPECT_EQ(record.timingCount, 3);
    EXPECT_EQ(record.drawCalls, 1);
    EXPECT_EQ(record.primitives, 1);
    EXPECT_EQ(record.vertices, 3);
    // Opens a frame again, as SetUp had done, so that the tear-down meets the same state as in the
    // other tests.
    StartFrame();
}

TEST_F(MetalDrawTest, BeforeVersion81AnInvertedProjectionSwapsTheStencilFaces)
{
    // Only the front face has a stencil test, so the face sent as nil tells whether a swap took
    // place. It is the front for 8.0 with an inverted projection, as its test has moved to the
    // back, and the back in the other two cases.
    const struct { int major, minor; bool invert; const char* nilFace; } cases[] = {
        {8, 0, true, "setFrontFaceStencil: nil"}, {8, 0, false, "setBackFaceStencil: nil"},
        {8, 1, true, "setBackFaceStencil: nil"}};
    uint8_t readMask = 1;
    for (const auto& c : cases)
    {
        mtl::GetStandInSystem().osMajor = c.major;
        mtl::GetStandInSystem().osMinor = c.minor;
        // Only the front face has a test; a new read mask each time makes a new cache entry.
        StencilStateDesc stencil;
        stencil.front.comp = kFuncEqual;
        stencil.back.comp = kFuncDisabled;
        // With an equal description a later case would find the cached object, and no descriptor
        // calls would be recorded for it.
        stencil.readMask = readMask++;
        device->SetStencilState(device->CreateStencilState(stencil), 1);
        device->SetInvertProjectionMatrix(c.invert);
        // The depth-stencil object is built by the draw, so clearing here leaves just the calls of
        // this case to be counted.
        mtl::ClearRecord();
        Draw(kPrimitiveTriangles, 3);
        EXPECT_EQ(Lines(c.nilFace).size(), 1u) << c.major << "." << c.minor << " " << c.invert;
    }
    mtl::GetStandInSystem().osMajor = 9;
}

#include <memory>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/PrismorParse.h"
#include "Runtime/Shaders/ShaderErrors.h"

// Every keyword variant of the built-in lit shaders gets a Metal program on the stand-in: the
// device makes each Metal sub-program of every pass as the shader system does for a chosen variant.
TEST_F(MetalDeviceTest, EveryKeywordVariantOfTheBuiltinLitShadersGetsAProgram)
{
    GfxDevice* previous = GetUncheckedRealGfxDevice();
    // Code outside the device class finds the device through this global, so the one under test is
    // put there and the previous one returns at the end.
    SetRealGfxDevice(device);
    RegisterMetalDevice();
    int keyworded = 0;
    for (const char* name : {"Normal-Diffuse.shader", "Normal-VertexLit.shader", "Internal-PrePassLighting.shader",
                             "Internal-DeferredShading.shader"})
    {
        const std::string text = FindBuiltinShaderText(name);
        ShaderErrors errors;
        std::unique_ptr<Prismor::ParserShader> parsed(
            Prismor::ParseShaderText(text.c_str(), text.size(), kGfxRendererMetal, errors));
        ASSERT_NE(parsed, nullptr) << name;
        for (const auto& sub : parsed->subShaders)
            for (const auto& base : sub->passes)
            {
                const auto& pass = static_cast<const Prismor::ParserPass&>(*base);
                // Slot 1 holds the vertex programs and slot 2 the fragment programs, as the stage
                // check below relies on.
                for (int slot : {1, 2})
                {
                    int made = 0;
                    for (const auto& program : pass.programs[slot]->subPrograms)
                    {
                        // Searching backwards from position 0 can match only at the start, so this
                        // tests for a prefix. Sub-programs for other renderers are passed over.
                        if (program->source.rfind("metal_", 0) != 0)
                            continue;
                        GpuProgramCreationOutput output;
                        std::unique_ptr<GpuProgram> gpu(device->CreateGpuProgram(program->source.c_str(), output));
                        ASSERT_NE(gpu, nullptr) << name;
                        EXPECT_TRUE(gpu->IsSupported()) << name << "\n" << program->source;
                        EXPECT_EQ(static_cast<GpuProgramMetal&>(*gpu).GetStage(),
                                  int(slot == 1 ? GpuProgramMetal::kStageVertex : GpuProgramMetal::kStageFragment))
                            << name;
                        ++made;
                        // Keywords are counted for the vertex slot alone, so that a variant with a
                        // program in both slots adds 1 and not 2.
                        keyworded += (program->keywords[0] | program->keywords[1]) != 0 && slot == 1;
                    }
                    // If the prefix test skipped everything, the checks inside the loop would
                    // never run. This makes such a slot fail.
                    EXPECT_GT(made, 0) << name << " slot " << slot;
                }
            }
    }
    EXPECT_GT(keyworded, 30);
    // A message can be logged even when a program reports itself as supported, so the console is
    // searched as well and printed on failure.
    EXPECT_EQ(CapturedConsole().find("Metal:"), std::string::npos) << CapturedConsole();
    SetRealGfxDevice(previous);
}
