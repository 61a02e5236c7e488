// The Metal device's render state caches: canonical state objects, pipeline, depth-stencil and
// sampler states by key, and the translations of engine values into Metal values.
#include "Platform/Shell/ShellMetal.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"

// Maps an engine blend factor to Metal's value, with the engine value as the position in the
// table. The table therefore depends on the order of the engine's enum: 2 gives 6, and 10 gives 5.
// Anything outside 0 to 10 gives 0.
uint64_t MetalBlendFactor(int engine)
{
    static const uint64_t kTable[11] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    return engine >= 0 && engine < 11 ? kTable[engine] : 0;
}

// The first five operations have the same numbers on both sides and pass through; any other value
// becomes 0.
uint64_t MetalBlendOperation(int engine) { return engine >= 0 && engine <= 4 ? (uint64_t)engine : 0; }

// Used for both depth and stencil tests. Engine values 1 to 8 map to one less, so 4 gives 3, while
// 0 and anything out of range give 7, the same result as 8.
uint64_t MetalCompareFunction(int engine)
{
    static const uint64_t kTable[9] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
    return engine >= 0 && engine < 9 ? kTable[engine] : 7;
}

// Metal numbers the formats of one type consecutively by component count, so the dimension is
// added to the first format of the type. Three floats give kVertexFormatFloat + 2. Half and byte
// formats start at two components, so a dimension of 1 gives 0 there. Colours ignore the
// dimension.
uint64_t MetalVertexFormat(int format, int dimension)
{
    switch (format)
    {
    case kChannelFormatFloat:
        return dimension >= 1 && dimension <= 4 ? mtl::kVertexFormatFloat + (uint64_t)(dimension - 1) : 0;
    case kChannelFormatFloat16:
        return dimension >= 2 && dimension <= 4 ? mtl::kVertexFormatHalf2 + (uint64_t)(dimension - 2) : 0;
    case kChannelFormatColor: return mtl::kVertexFormatUChar4Normalized;
    case kChannelFormatByte:
        return dimension >= 2 && dimension <= 4 ? mtl::kVertexFormatUChar2 + (uint64_t)(dimension - 2) : 0;
    default: return mtl::kVertexFormatInvalid;
    }
}

// ---- Canonical state objects -----------------------------------------------------------------
DeviceBlendState* GfxDeviceMetal::CreateBlendState(const BlendStateDesc& state)
{
    // An equal description finds the entry already stored, and emplace then leaves it untouched.
    // Equal states thus share one address, which is why the setters and cache keys can compare
    // pointers instead of contents. Callers hold on to that address, so the container must not
    // move its elements as it grows. The three functions below work the same way.
    auto inserted = m_BlendStates.emplace(state, DeviceBlendState{state});
    return &inserted.first->second;
}

DeviceDepthState* GfxDeviceMetal::CreateDepthState(const DepthStateDesc& state)
{
    auto inserted = m_DepthStates.emplace(state, DeviceDepthState{state});
    return &inserted.first->second;
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const StencilStateDesc& state)
{
    auto inserted = m_StencilStates.emplace(state, DeviceStencilState{state});
    return &inserted.first->second;
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const RasterStateDesc& state)
{
    auto inserted = m_RasterStates.emplace(state, DeviceRasterState{state});
    return &inserted.first->second;
}

// Needs no dirty flag, because DrawBuffers puts m_Blend into the pipeline key on each draw. The
// alpha reference isn't part of the state object, so it is written even when the state is
// unchanged, repeated in all four components.
void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    m_Blend = state;
    int index;
    if (FindBuiltinVectorParam("_glesAlphaTestReference", &index))
        m_BuiltinParamValues.SetVectorParam(index, Vector4f(alphaRef, alphaRef, alphaRef, alphaRef));
}

// Comparing addresses is enough, since CreateRasterState gives equal descriptions the same object.
// The encoder isn't touched here; DrawBuffers applies the change at the next draw.
void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (state == m_Raster)
        return;
    m_Raster = state;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_Depth)
        return;
    m_Depth = state;
    m_DepthStencilDirty = true;
}

// A new reference value alone also marks the state dirty, because DrawBuffers sends the reference
// together with the depth-stencil state.
void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_Stencil && stencilRef == m_StencilRef)
        return;
    m_Stencil = state;
    m_StencilRef = stencilRef;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    if (enable == m_UserBackfaceMode)
        return;
    m_UserBackfaceMode = enable;
    m_RasterDirty = true;
}

// A mode of -1 means that nothing is forced and the raster state's own cull mode applies.
void GfxDeviceMetal::SetForceCullMode(int mode)
{
    if (mode == m_ForcedCullMode)
        return;
    m_ForcedCullMode = mode;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetWireframe(bool wire)
{
    if (wire == m_Wireframe)
        return;
    m_Wireframe = wire;
    m_RasterDirty = true;
}

bool GfxDeviceMetal::GetWireframe() const { return m_Wireframe; }

void GfxDeviceMetal::SetOddNegativeScale(bool odd)
{
    if (odd == m_OddNegativeScale)
        return;
    m_OddNegativeScale = odd;
    m_RasterDirty = true;
}

// The flag affects two things: the winding in ApplyRasterState and the key of the depth-stencil
// state, where the stencil faces may be swapped. Both have to be marked dirty.
void GfxDeviceMetal::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

// Marks the raster state dirty without comparing, so even unchanged values are sent again at the
// next draw.
void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
    m_RasterDirty = true;
}

// Combines the bound raster state with the device-wide overrides and sends the result to the
// current encoder. m_Raster must not be null; DrawBuffers checks that before calling.
void GfxDeviceMetal::ApplyRasterState()
{
    const mtl::Ref<mtl::RenderCommandEncoder>& encoder = GetMetalDeviceState().renderEncoder;
    const RasterStateDesc& r = m_Raster->sourceState;
    const int cull = m_ForcedCullMode != -1 ? m_ForcedCullMode : r.cullMode;
    // Each of the three flags flips the winding when culling is on. With all of them false, true
    // == false gives clockwise; an odd negative scale alone gives false == false, so
    // counter-clockwise; adding the user backface mode flips it back. Without culling the winding
    // stays clockwise.
    const bool ccw = cull != 0 && ((m_OddNegativeScale == m_UserBackfaceMode) == m_InvertProjectionMatrix);
    encoder->setCullMode(cull >= 0 && cull <= 2 ? (uint64_t)cull : 0);
    encoder->setFrontFacingWinding(ccw ? mtl::kWindingCounterClockwise : mtl::kWindingClockwise);
    // The global bias is added to the state's own rather than replacing it.
    encoder->setDepthBias((float)r.depthBias + m_GlobalDepthBias, r.slopeScaledDepthBias + m_GlobalSlopeDepthBias,
                          0.0f);
    encoder->setTriangleFillMode(m_Wireframe ? mtl::kTriangleFillModeLines : mtl::kTriangleFillModeFill);
}

// ---- Pipeline states -------------------------------------------------------------------------
namespace
{
// Tells whether an attachment needs its blend settings written. One/zero with add on both colour
// and alpha and a full write mask is plain overwriting and returns false; the same factors with a
// partial mask return true.
bool BlendingEnabled(const BlendStateDesc& b)
{
    const bool opaque = b.srcBlend == kBlendOne && b.dstBlend == kBlendZero && b.srcBlendAlpha == kBlendOne &&
                        b.dstBlendAlpha == kBlendZero && b.blendOp == kBlendOpAdd && b.blendOpAlpha == kBlendOpAdd;
    // Opaque blending is still enabled when the write mask must apply.
    return !opaque || b.colorWriteMask != kColorWriteAll;
}
} // namespace

// Returns the pipeline for a key, building it on first use. The number of attachments comes from
// the active targets and not from the key, so the targets must still be those the key was built
// from, as they are when DrawBuffers calls this.
mtl::Ref<mtl::RenderPipelineState> GfxDeviceMetal::MetalGetPipelineState(const MetalPipelineKey& key)
{
    auto found = m_PipelineCache.find(key);
    if (found != m_PipelineCache.end())
        return found->second;
    MetalDeviceState& s = GetMetalDeviceState();
    mtl::Ref<mtl::RenderPipelineDescriptor> desc =
        mtl::NewFromClass<mtl::RenderPipelineDescriptor>(s.classes[kMTLRenderPipelineDescriptor]);
    desc->setDepthAttachmentPixelFormat(key.depthFormat);
    desc->setStencilAttachmentPixelFormat(key.stencilFormat);
    desc->setSampleCount(key.sampleCount);
    for (int i = 0; i < s.activeTargets.colorCount && i < 8; ++i)
    {
        mtl::Ref<mtl::RenderPipelineColorAttachmentDescriptor> a =
            mtl::NewFromClass<mtl::RenderPipelineColorAttachmentDescriptor>(
                s.classes[kMTLRenderPipelineColorAttachmentDescriptor]);
        a->setPixelFormat(key.colorFormats[i]);
        // An attachment that skips this block keeps the descriptor's defaults, which are no
        // blending and writes to all channels. The write mask is set only in here, which is why
        // BlendingEnabled has to take it into account.
        if (key.blend && key.colorFormats[i] != 0 && BlendingEnabled(key.blend->sourceState))
        {
            const BlendStateDesc& b = key.blend->sourceState;
            a->setBlendingEnabled(true);
            a->setRgbBlendOperation(MetalBlendOperation(b.blendOp));
            a->setAlphaBlendOperation(MetalBlendOperation(b.blendOpAlpha));
            a->setSourceRGBBlendFactor(MetalBlendFactor(b.srcBlend));
            a->setSourceAlphaBlendFactor(MetalBlendFactor(b.srcBlendAlpha));
            a->setDestinationRGBBlendFactor(MetalBlendFactor(b.dstBlend));
            a->setDestinationAlphaBlendFactor(MetalBlendFactor(b.dstBlendAlpha));
            a->setWriteMask(b.colorWriteMask);
        }
        desc->setColorAttachment(a, (uint64_t)i);
    }
    desc->setVertexFunction(key.vertexProgram ? key.vertexProgram->GetFunction() : mtl::Ref<mtl::Function>());
    desc->setFragmentFunction(key.fragmentProgram ? key.fragmentProgram->GetFunction() : mtl::Ref<mtl::Function>());
    if (key.fragmentProgram && !key.fragmentProgram->GetName().empty())
        desc->setLabel(key.fragmentProgram->GetName());

    mtl::Ref<mtl::VertexDescriptor> vertex =
        mtl::NewFromClass<mtl::VertexDescriptor>(s.classes[kMTLVertexDescriptor], "vertexDescriptor");
    const int first = key.fixedFunctionLayout ? 0 : 12;
    const int last = key.fixedFunctionLayout ? 12 : kVertexCompCount;
    bool streamUsed[5] = {};
    int placed = 0;
    for (int input = first; input < last; ++input)
    {
        if (!(key.bindings.targetMask & (1u << input)))
            continue;
        const uint8_t source = key.bindings.sourceOfTarget[input];
        // The default channel stands in for an input without a source, and again below for a
        // channel the mesh lacks, marked by dimension 0. The shader input thus always has an
        // attribute behind it.
        ChannelInfo word = m_DefaultChannel;
        if (source != 255 && source < kShaderChannelCount && key.declaration)
            word = key.declaration->layout.channels[source];
        if (word.dimension == 0)
            word = m_DefaultChannel;
        mtl::Ref<mtl::VertexAttributeDescriptor> a =
            mtl::NewFromClass<mtl::VertexAttributeDescriptor>(s.classes[kMTLVertexAttributeDescriptor]);
        a->setFormat(MetalVertexFormat(word.format, word.dimension));
        a->setOffset(word.offset);
        // Stream 0 is read from buffer index 1 and so on, matching the indices DrawBuffers binds.
        a->setBufferIndex((uint64_t)word.stream + 1);
        // Fixed-function attributes are numbered in the order they are found, without gaps: bound
        // inputs 0, 2 and 5 become attributes 0, 1 and 2. Other programs use fixed places, so
        // input 14 is attribute 2 whether or not 12 and 13 are bound.
        vertex->setAttribute(a, (uint64_t)(key.fixedFunctionLayout ? placed : input - 12));
        ++placed;
        if (word.stream <= 4)
            streamUsed[word.stream] = true;
    }
    // Only streams that some attribute reads get a layout, and a stride of 0 gets none.
    for (int stream = 0; stream < 4; ++stream)
    {
        if (!streamUsed[stream] || key.strides[stream] == 0)
            continue;
        mtl::Ref<mtl::VertexBufferLayoutDescriptor> l =
            mtl::NewFromClass<mtl::VertexBufferLayoutDescriptor>(s.classes[kMTLVertexBufferLayoutDescriptor]);
        l->setStride(key.strides[stream]);
        l->setStepFunction(mtl::kStepFunctionPerVertex);
        l->setStepRate(1);
        vertex->setLayout(l, (uint64_t)stream + 1);
    }
    // Stream 4 is the default attribute buffer at index 5. Constant stepping gives every vertex
    // the same data, and Metal requires a step rate of 0 with it.
    if (streamUsed[4])
    {
        mtl::Ref<mtl::VertexBufferLayoutDescriptor> l =
            mtl::NewFromClass<mtl::VertexBufferLayoutDescriptor>(s.classes[kMTLVertexBufferLayoutDescriptor]);
        l->setStride(16);
        l->setStepFunction(mtl::kStepFunctionConstant);
        l->setStepRate(0);
        vertex->setLayout(l, 5);
    }
    desc->setVertexDescriptor(vertex);
    mtl::Ref<mtl::Error> error;
    mtl::Ref<mtl::RenderPipelineState> pipeline = s.device->newRenderPipelineStateWithDescriptor(desc, &error);
    if (error)
        PrintConsoleError("Metal: Error creating pipeline state: %s\n%s\n", error->localizedDescription().c_str(),
                          error->localizedFailureReason().c_str());
    // The result is stored even when creation failed, so a bad key is built and reported once
    // instead of at each draw.
    m_PipelineCache.emplace(key, pipeline);
    return pipeline;
}

// ---- Depth-stencil states --------------------------------------------------------------------
mtl::Ref<mtl::DepthStencilState> GfxDeviceMetal::MetalGetDepthStencilState(const MetalDepthStencilKey& key)
{
    auto found = m_DepthStencilCache.find(key);
    if (found != m_DepthStencilCache.end())
        return found->second;
    MetalDeviceState& s = GetMetalDeviceState();
    // A face left empty here is passed on as such, which happens without a stencil state or when
    // the face's comparison is 0.
    mtl::Ref<mtl::StencilDescriptor> front, back;
    if (key.stencil)
    {
        const StencilStateDesc& st = key.stencil->sourceState;
        // Builds one face's descriptor. Operations above 7 become 0, and the read and write masks
        // come from the state, so both faces share them.
        auto makeFace = [&](const StencilFaceDesc& f) {
            mtl::Ref<mtl::StencilDescriptor> d =
                mtl::NewFromClass<mtl::StencilDescriptor>(s.classes[kMTLStencilDescriptor]);
            d->setStencilCompareFunction(MetalCompareFunction(f.comp));
            d->setStencilFailureOperation(f.fail <= 7 ? f.fail : 0);
            d->setDepthFailureOperation(f.zFail <= 7 ? f.zFail : 0);
            d->setDepthStencilPassOperation(f.pass <= 7 ? f.pass : 0);
            d->setReadMask(st.readMask);
            d->setWriteMask(st.writeMask);
            return d;
        };
        if (st.front.comp != 0)
            front = makeFace(st.front);
        if (st.back.comp != 0)
            back = makeFace(st.back);
    }
    mtl::Ref<mtl::DepthStencilDescriptor> desc =
        mtl::NewFromClass<mtl::DepthStencilDescriptor>(s.classes[kMTLDepthStencilDescriptor]);
    // Without a depth state the comparison gets engine value 0, which maps to 7, and depth writes
    // are off.
    desc->setDepthCompareFunction(MetalCompareFunction(key.depth ? key.depth->sourceState.depthFunc : 0));
    desc->setDepthWriteEnabled(key.depth ? key.depth->sourceState.depthWrite : false);
    // Before 8.1 the platform took the faces of the inverted projection the other way round.
    const bool swap = key.invertProjection && !ShellIsOSVersionAtLeast(8, 1);
    desc->setFrontFaceStencil(swap ? back : front);
    desc->setBackFaceStencil(swap ? front : back);
    // The number is the cache size before this state is added, so labels count up from 0 in order
    // of creation.
    desc->setLabel(FormatString("DepthState_#%i", (int)m_DepthStencilCache.size()));
    mtl::Ref<mtl::DepthStencilState> state = s.device->newDepthStencilStateWithDescriptor(desc);
    m_DepthStencilCache.emplace(key, state);
    return state;
}

// ---- Sampler states --------------------------------------------------------------------------
mtl::Ref<mtl::SamplerState> GfxDeviceMetal::MetalGetSamplerState(const uint8_t samplerKey[8])
{
    // The eight bytes are copied into one integer, which avoids reading them through a misaligned
    // pointer. All eight count for the lookup although only bytes 4 to 6 shape the sampler, so
    // keys that differ elsewhere get separate entries.
    uint64_t key;
    memcpy(&key, samplerKey, 8);
    auto found = m_SamplerCache.find(key);
    if (found != m_SamplerCache.end())
        return found->second;
    const int filter = samplerKey[4], wrap = samplerKey[5], aniso = samplerKey[6];
    MetalDeviceState& s = GetMetalDeviceState();
    mtl::Ref<mtl::SamplerDescriptor> desc =
        mtl::NewFromClass<mtl::SamplerDescriptor>(s.classes[kMTLSamplerDescriptor]);
    // Filter 0 is nearest throughout, 1 is linear within a mip level but picks the nearest level,
    // and 2 also blends between levels.
    const uint64_t minMag = filter == 0 ? mtl::kSamplerMinMagNearest : mtl::kSamplerMinMagLinear;
    desc->setMinFilter(minMag);
    desc->setMagFilter(minMag);
    desc->setMipFilter(filter == 2 ? mtl::kSamplerMipLinear : mtl::kSamplerMipNearest);
    // Metal accepts 1 to 16 here. A value of 0 leaves the descriptor's default in place, and
    // larger ones are cut to 16.
    if (aniso != 0)
        desc->setMaxAnisotropy((uint64_t)(aniso < 16 ? aniso : 16));
    // One wrap setting serves all three axes: 0 repeats, and any other value clamps to the edge.
    const uint64_t address = wrap == 0 ? mtl::kSamplerAddressRepeat : mtl::kSamplerAddressClampToEdge;
    desc->setRAddressMode(address);
    desc->setTAddressMode(address);
    desc->setSAddressMode(address);
    desc->setLabel(FormatString("Sampler_flt%i_wrap%i", filter, wrap));
    mtl::Ref<mtl::SamplerState> state = s.device->newSamplerStateWithDescriptor(desc);
    m_SamplerCache.emplace(key, state);
    return state;
}
