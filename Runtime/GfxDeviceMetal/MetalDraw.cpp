// DrawBuffers of the Metal device and the fixed-function state it draws with when no program is
// bound: lighting, material, colour, fog, lights and texture combiners.
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Runtime/Shaders/ParserModel.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TextureCombinerStages.h"

namespace
{
// What CreateTextureCombiners answers (a handle of this device's own kind).
struct MetalCombinerHandle
{
    int count;
    std::vector<Prismor::ParserTextureStage> stages;
};

// Looks up the index of a built-in vector by its shader name. The index starts at -1 so that a
// name the lookup doesn't resolve has a recognisable value, which SetVector later skips.
int BuiltinVector(const char* name)
{
    int index = -1;
    FindBuiltinVectorParam(name, &index);
    return index;
}

// Holds the parameter indices the fixed-function path writes on its draws, so that the strings are
// formatted and looked up once rather than per draw. An entry may be -1, so values should be
// written through SetVector and not with the raw index.
struct FixedFunctionNames
{
    int textureEnvColor[4], textureST[4], lightColorHalf[8];
    int emission, ambient, diffuse, specular, shininess, fogColor, fogParams, ffColor;
    FixedFunctionNames()
    {
        // Four entries match the four combiner stages that SetTextureCombinersThreadable keeps at
        // most; i = 2, for example, resolves _glesTextureEnvColor2 and _glesTextureST2.
        for (int i = 0; i < 4; ++i)
        {
            textureEnvColor[i] = BuiltinVector(FormatString("_glesTextureEnvColor%d", i).c_str());
            textureST[i] = BuiltinVector(FormatString("_glesTextureST%d", i).c_str());
        }
        // Eight entries match the upper limit that DisableLights and SetLight put on the light
        // count.
        for (int i = 0; i < 8; ++i)
            lightColorHalf[i] = BuiltinVector(FormatString("_glesLightColor%d", i).c_str());
        emission = BuiltinVector("_glesFrontMaterial.emission");
        ambient = BuiltinVector("_glesFrontMaterial.ambient");
        diffuse = BuiltinVector("_glesFrontMaterial.diffuse");
        specular = BuiltinVector("_glesFrontMaterial.specular");
        shininess = BuiltinVector("_glesFrontMaterial.shininess");
        fogColor = BuiltinVector("_glesFogColor");
        fogParams = BuiltinVector("_glesFogParams");
        ffColor = BuiltinVector("_glesFFColor");
    }
};

const FixedFunctionNames& Names()
{
    // A function-local static is built on the first call, so the name lookups don't run during
    // static initialisation, and the language makes that first construction happen once even if
    // threads race to it.
    static FixedFunctionNames names;
    return names;
}

// Writes a built-in vector unless its index is negative, which lets callers pass an unresolved
// name's -1 without testing it themselves.
void SetVector(BuiltinShaderParamValues& values, int index, const Vector4f& v)
{
    if (index >= 0)
        values.SetVectorParam(index, v);
}

// Translates the engine's topology into Metal's primitive type. Quads share the triangle list
// type, and an unknown topology also falls back to triangles, although MetalPrimitiveCount counts
// 0 primitives for it.
uint64_t MetalPrimitive(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return mtl::kPrimitiveTypeTriangle;
    case kPrimitiveTriangleStrip: return mtl::kPrimitiveTypeTriangleStrip;
    case kPrimitiveQuads: return mtl::kPrimitiveTypeTriangle;
    case kPrimitiveLines: return mtl::kPrimitiveTypeLine;
    case kPrimitiveLineStrip: return mtl::kPrimitiveTypeLineStrip;
    case kPrimitivePoints: return mtl::kPrimitiveTypePoint;
    default: return mtl::kPrimitiveTypeTriangle;
    }
}

// Primitives of a range (integer division, as the counters always did).
int MetalPrimitiveCount(int topology, int n)
{
    // n is the index count for indexed draws and the vertex count otherwise. A quad counts as two
    // triangles, and dividing first drops an incomplete quad: n = 10 gives 10 / 4 = 2 quads, hence
    // 4 primitives.
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return n - 2;
    case kPrimitiveQuads: return n / 4 * 2;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n - 1;
    case kPrimitivePoints: return n;
    default: return 0;
    }
}
} // namespace

// ---- Fixed-function state --------------------------------------------------------------------
void GfxDeviceMetal::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    // These are just recorded. BuildFixedFunctionState turns them into key flags, and while
    // lighting is off it ignores the other two, so a stale specular or colour material setting
    // can't select a different program.
    m_Lighting = on;
    m_SeparateSpecular = separateSpecular;
    m_ColorMaterial = colorMaterial;
}

// Stores the material for EnsureFixedFunctionPrograms, which copies it into the built-in values
// while lighting is on. Alpha comes from the diffuse colour alone; the other three colours get an
// alpha of 1 whatever the caller passed.
void GfxDeviceMetal::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                 const float emissive[4], float shininess)
{
    m_Material.ambient = Vector4f(ambient[0], ambient[1], ambient[2], 1.0f);
    m_Material.diffuse = Vector4f(diffuse[0], diffuse[1], diffuse[2], diffuse[3]);
    m_Material.specular = Vector4f(specular[0], specular[1], specular[2], 1.0f);
    m_Material.emissive = Vector4f(emissive[0], emissive[1], emissive[2], 1.0f);
    // Shininess arrives as 0 to 1 and is kept as an exponent from 0 to 128. An input of 0.25
    // becomes 32, while 1.7 is first clamped to 1 and becomes 128.
    const float clamped = shininess < 0.0f ? 0.0f : (shininess > 1.0f ? 1.0f : shininess);
    m_Material.shininess = clamped * 128.0f;
}

// Writes straight into the built-in values, unlike the material, so the colour needs no copying
// when the fixed-function programs are set up.
void GfxDeviceMetal::SetColor(const float color[4])
{
    SetVector(m_BuiltinParamValues, Names().ffColor, Vector4f(color[0], color[1], color[2], color[3]));
}

void GfxDeviceMetal::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient,
                                        Vector4f(ambient[0], ambient[1], ambient[2], ambient[3]));
}

void GfxDeviceMetal::EnableFog(const GfxFogParams& fog) { m_FogParams = fog; }

// Mode 0 is what turns fog off: it goes into the program key, and EnsureFixedFunctionPrograms then
// leaves the fog vectors alone. Colour, start and end keep their old values, which nothing reads
// in that mode.
void GfxDeviceMetal::DisableFog()
{
    m_FogParams.fogMode = 0;
    m_FogParams.density = 0.0f;
}

// Sets the number of active lights as well as clearing the rest, since SetLight doesn't touch
// m_LightCount. With eight lights available, startLight = 2 leaves lights 0 and 1 active and
// clears 2 to 7. A negative start clears all of them; a start at or past the limit clears none and
// makes the count the limit.
void GfxDeviceMetal::DisableLights(int startLight)
{
    // The capability is used only if it lies in 1 to 8; otherwise 8 applies. SetLight uses the
    // same expression, and the two must agree so that they cover the same slots.
    const int maxLights = GetGfxCaps().maxLights > 0 && GetGfxCaps().maxLights <= 8 ? GetGfxCaps().maxLights : 8;
    m_LightCount = startLight < maxLights ? (startLight < 0 ? 0 : startLight) : maxLights;
    for (int i = m_LightCount; i < maxLights; ++i)
    {
        // A black light adds nothing even if a program still reads its slot. The position is kept
        // as a non-zero direction with w = 0 rather than a zero vector.
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + i, Vector4f(0, 0, 1, 0));
    }
}

// Records the light's type for the program key and has ComputeVertexLightParams work out its
// parameters through this device. An index outside the limit is ignored, which also keeps the
// write to m_LightTypes in range.
void GfxDeviceMetal::SetLight(int light, const GfxVertexLight& data)
{
    const int maxLights = GetGfxCaps().maxLights > 0 && GetGfxCaps().maxLights <= 8 ? GetGfxCaps().maxLights : 8;
    if (light < 0 || light >= maxLights)
        return;
    m_LightTypes[light] = data.type;
    ComputeVertexLightParams(*this, light, data);
}

// Copies the stages into a handle of its own, so the caller's array may go away afterwards. The
// caller owns the handle and gives it back through DeleteTextureCombiners. Zero stages are valid
// even with a null array; a negative count, or a positive one without an array, returns null.
TextureCombinersHandle* GfxDeviceMetal::CreateTextureCombiners(int count, const Prismor::ParserTextureStage* stages,
                                                               const Prismor::PropertySheet*, bool, bool)
{
    if (count < 0 || (count > 0 && !stages))
        return nullptr;
    MetalCombinerHandle* handle = new MetalCombinerHandle();
    handle->count = count;
    handle->stages.assign(stages, stages + count);
    // The engine passes the handle around as an opaque type. The pointer must be cast back to
    // MetalCombinerHandle before it is read or deleted, as the functions below do.
    return reinterpret_cast<TextureCombinersHandle*>(handle);
}

// Takes the pointer by reference so that the caller's copy is cleared and can't be used after the
// delete. A null handle is accepted, since deleting null does nothing.
void GfxDeviceMetal::DeleteTextureCombiners(TextureCombinersHandle*& combiners)
{
    delete reinterpret_cast<MetalCombinerHandle*>(combiners);
    combiners = nullptr;
}

// Resolves the stages' textures and colours against the property sheet, then hands the results to
// the threadable variant, which needs no sheet. A null handle skips the resolving and ends up with
// no active stages.
void GfxDeviceMetal::SetTextureCombiners(TextureCombinersHandle* combiners, const Prismor::PropertySheet* sheet)
{
    const MetalCombinerHandle* handle = reinterpret_cast<const MetalCombinerHandle*>(combiners);
    TextureCombinerTexture textures[4];
    Vector4f colors[4];
    if (handle)
        ResolveTextureCombinerStages(handle->stages.data(), handle->count, sheet, textures, colors);
    SetTextureCombinersThreadable(combiners, textures, colors);
}

// Binds the stage textures and records what the program key and the constants need later. Without
// textures, a stage keeps the scale, offset and dimension from the previous call; without colours,
// its constant colour becomes zero.
void GfxDeviceMetal::SetTextureCombinersThreadable(TextureCombinersHandle* combiners,
                                                   const TextureCombinerTexture* textures, const Vector4f* colors)
{
    const MetalCombinerHandle* handle = reinterpret_cast<const MetalCombinerHandle*>(combiners);
    const int units = GetGfxCaps().maxTextureUnits > 0 ? GetGfxCaps().maxTextureUnits : 16;
    // The count is the smallest of the handle's stages, the texture units and four. Six stages on
    // a device with 16 units therefore give 4.
    int count = handle ? handle->count : 0;
    count = count < units ? count : units;
    // The callers' arrays hold four stages.
    count = count < 4 ? count : 4;
    m_CombinerCount = count;
    for (int i = 0; i < count; ++i)
    {
        const Prismor::ParserTextureStage& stage = handle->stages[(size_t)i];
        MetalTextureCombinerStage& r = m_Combiners[i];
        if (textures)
        {
            // Stage i uses texture unit i of the fragment stage for both the texture and its
            // sampler index.
            SetTexture(kShaderFragment, i, i, textures[i].texture, textures[i].dim, textures[i].bias);
            r.scaleOffset = textures[i].scaleOffset;
            r.dimension = (uint8_t)textures[i].dim;
        }
        r.constantColor = colors ? colors[i] : Vector4f(0, 0, 0, 0);
        r.colorCombiner = (uint32_t)stage.colorCombiner;
        r.alphaCombiner = (uint32_t)stage.alphaCombiner;
        // Only the choice is recorded here. The lightmap vector is read in
        // EnsureFixedFunctionPrograms, so a value set between this call and that one is still
        // picked up.
        r.usesLightmapScaleOffset = stage.usesLightmapMatrix ? 1 : 0;
    }
}

// Collects the state that selects a generated program pair. Values such as colours, fog distances
// and the material stay out of the key and travel as constants, so changing them needs no new
// program. m_VertexColorPresent must already describe the current bindings, which DrawBuffers sees
// to before it gets here.
FixedFunctionStateMetal GfxDeviceMetal::BuildFixedFunctionState(const ShaderChannelBindings& bindings) const
{
    FixedFunctionStateMetal key;
    // Clears the whole key first, since the code below only adds flag bits and fills just the
    // stages in use. Equal state then gives equal keys.
    memset(&key, 0, sizeof(key));
    if (m_Lighting)
    {
        key.flags |= FixedFunctionStateMetal::kLighting;
        key.lightCount = (uint8_t)m_LightCount;
        bool allDirectional = true;
        for (int i = 0; i < m_LightCount && i < 8; ++i)
        {
            // Packs each light's type into four bits, with light 0 lowest. Types 1 and 2 for
            // lights 0 and 1 give 1 | (2 << 4) = 0x21, and eight lights fill the 32 bits exactly.
            key.lightTypes |= (uint32_t)(m_LightTypes[i] & 15) << (4 * i);
            allDirectional = allDirectional && m_LightTypes[i] == 1;
        }
        // With no active lights the loop leaves allDirectional true, so the flag is set in that
        // case too.
        if (allDirectional)
            key.flags |= FixedFunctionStateMetal::kAllLightsDirectional;
        if (m_SeparateSpecular)
            key.flags |= FixedFunctionStateMetal::kSeparateSpecular;
        if (m_ColorMaterial == 1)
            key.flags |= FixedFunctionStateMetal::kColorMaterialEmission;
        else if (m_ColorMaterial == 2)
            key.flags |= FixedFunctionStateMetal::kColorMaterialAmbientDiffuse;
        else if (m_ColorMaterial != 0)
            ErrorString("Unsupported color material mode");
    }
    key.stageCount = (uint8_t)(m_CombinerCount < 5 ? m_CombinerCount : 4);
    for (int i = 0; i < key.stageCount; ++i)
    {
        key.colorCombiners[i] = m_Combiners[i].colorCombiner;
        key.alphaCombiners[i] = m_Combiners[i].alphaCombiner;
        // One bit per stage marks a cube texture: cubes on stages 0 and 2 give a mask of 5.
        if (m_Combiners[i].dimension == kTexDimCUBE)
            key.cubeMask |= (uint8_t)(1u << i);
    }
    key.fogMode = (uint8_t)(m_FogParams.fogMode < 0 ? 0 : m_FogParams.fogMode);
    const int alpha = m_Blend ? m_Blend->sourceState.alphaTestFunc : 0;
    // An alpha test function outside 1 to 7, or no blend state at all, becomes 0, so those cases
    // share the same key.
    key.alphaTest = (uint8_t)(alpha >= 1 && alpha <= 7 ? alpha : 0);
    if (!m_VertexColorPresent)
        key.flags |= FixedFunctionStateMetal::kNoVertexColor;
    // The first twelve targets are the fixed-function inputs. If one of them takes its data from
    // the mesh normal, the generated program has normals to work with.
    for (int input = 0; input < 12; ++input)
        if ((bindings.targetMask & (1u << input)) && bindings.sourceOfTarget[input] == kShaderChannelNormal)
            key.flags |= FixedFunctionStateMetal::kNormals;
    return key;
}

// Installs generated programs for the current state and uploads their constants. It runs from
// DrawBuffers when a program is missing. The order matters: the programs and the constant ring's
// layout are set up first, then the built-in values are filled, and the upload comes last so that
// it sees them.
void GfxDeviceMetal::EnsureFixedFunctionPrograms(const ShaderChannelBindings& bindings)
{
    const FixedFunctionStateMetal key = BuildFixedFunctionState(bindings);
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    GetFixedFunctionProgramsMetal(key, vertex, fragment);
    // The addresses of these two parameter sets are stored in m_ProgramParams, so the objects have
    // to outlive this call. Both must also have at least one constant buffer, since the first
    // one's size is read below.
    const GpuProgramParameters& vp = GetFixedFunctionVertexParameters();
    const GpuProgramParameters& fp = GetFixedFunctionFragmentParameters();
    m_Programs[kShaderVertex] = vertex;
    m_Programs[kShaderFragment] = fragment;
    m_ProgramParams[kShaderVertex] = &vp;
    m_ProgramParams[kShaderFragment] = &fp;
    // Both stages reserve their space between begin and end, so the ring lays out the vertex and
    // fragment constants of this pair together.
    MetalConstantRingBeginLayout();
    MetalConstantRingReserve(kShaderVertex, vp.GetConstantBuffers()[0].size);
    MetalConstantRingReserve(kShaderFragment, fp.GetConstantBuffers()[0].size);
    MetalConstantRingEndLayout();

    const FixedFunctionNames& n = Names();
    BuiltinShaderParamValues& b = m_BuiltinParamValues;
    for (int i = 0; i < m_CombinerCount; ++i)
    {
        SetVector(b, n.textureEnvColor[i], m_Combiners[i].constantColor);
        // A stage flagged for the lightmap takes the shared lightmap scale and offset instead of
        // the one resolved with its texture.
        SetVector(b, n.textureST[i], m_Combiners[i].usesLightmapScaleOffset ? b.GetVectorParam(kShaderVecLightmapST)
                                                                            : m_Combiners[i].scaleOffset);
    }
    if (m_Lighting)
    {
        SetVector(b, n.emission, m_Material.emissive);
        SetVector(b, n.ambient, m_Material.ambient);
        SetVector(b, n.diffuse, m_Material.diffuse);
        SetVector(b, n.specular, m_Material.specular);
        const float sh = m_Material.shininess;
        // A built-in parameter holds four components, so the single exponent is repeated in each.
        SetVector(b, n.shininess, Vector4f(sh, sh, sh, sh));
        for (int j = 0; j < m_LightCount && j < 8; ++j)
        {
            // The halved colours are derived from the full ones at this point, so lights must be
            // set before the programs are ensured. A light colour of (1, 0.5, 0, 1) is stored as
            // (0.5, 0.25, 0, 0.5).
            const Vector4f c = b.GetVectorParam(kShaderVecLightColor0 + j);
            SetVector(b, n.lightColorHalf[j], Vector4f(c.x * 0.5f, c.y * 0.5f, c.z * 0.5f, c.w * 0.5f));
        }
    }
    if (m_FogParams.fogMode > 0)
    {
        const float range = m_FogParams.end - m_FogParams.start;
        const bool linear = m_FogParams.fogMode == 1;
        // A range of almost zero would divide by zero, so its scale becomes 0, as it does for the
        // modes that aren't linear.
        const float scale = linear && fabsf(range) > 0.0001f ? 1.0f / range : 0.0f;
        SetVector(b, n.fogColor, m_FogParams.color);
        // The first two components carry the density and the last two the linear ramp, in the form
        // distance * z + w. With start 10 and end 50 the scale is 0.025, so z = -0.025 and w =
        // 1.25: the result is 1 at distance 10 and 0 at 50.
        SetVector(b, n.fogParams,
                  Vector4f(m_FogParams.density * 1.2011224f, m_FogParams.density * 1.442695f, linear ? -scale : 0.0f,
                           linear ? scale * m_FogParams.end : 0.0f));
    }
    if (vertex)
        MetalApplyProgramValues(*vertex, vp, nullptr);
    if (fragment)
        MetalApplyProgramValues(*fragment, fp, nullptr);
}

// ---- DrawBuffers -----------------------------------------------------------------------------
void GfxDeviceMetal::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const ShaderChannelBindings& bindings)
{
    // Has to be set before the programs are ensured, because BuildFixedFunctionState reads it for
    // the vertex colour flag.
    m_VertexColorPresent = bindings.sourceOfTarget[kVertexCompColor] == kShaderChannelColor;
    // One missing program is enough to replace both, as the generated vertex and fragment programs
    // are made as a pair.
    if (!m_Programs[kShaderVertex] || !m_Programs[kShaderFragment])
    {
        MetalEnsureRenderPass();
        EnsureFixedFunctionPrograms(bindings);
    }
    if (!declaration)
        return;
    // Four streams at most are drawn from. They take vertex buffer indices 1 to 4, and index 5
    // holds the default attributes.
    streamCount = streamCount < 0 ? 0 : (streamCount > 4 ? 4 : streamCount);
    // A stride has one byte in the pipeline key: a larger one would let two layouts share a pipeline.
    for (int s = 0; s < streamCount; ++s)
        if (streams[s].stride > 255)
        {
            ErrorString(FormatString("Metal: vertex stream %d has a stride of %u bytes; strides above 255 are not "
                                     "supported, the draw is skipped",
                                     s, streams[s].stride));
            return;
        }

    MetalDeviceState& st = GetMetalDeviceState();
    MetalPipelineKey key;
    // Unused colour formats and strides must read as 0, so that draws with the same setup build
    // the same key and find the cached pipeline.
    memset(&key, 0, sizeof(key));
    key.vertexProgram = static_cast<const GpuProgramMetal*>(m_Programs[kShaderVertex]);
    key.fragmentProgram = static_cast<const GpuProgramMetal*>(m_Programs[kShaderFragment]);
    key.declaration = static_cast<const VertexDeclarationMetal*>(declaration);
    key.blend = m_Blend;
    key.bindings = bindings;
    // The cast loses nothing, because larger strides have already returned; 260, for instance,
    // would have turned into 4.
    for (int s = 0; s < streamCount; ++s)
        key.strides[s] = (uint8_t)streams[s].stride;
    for (int i = 0; i < st.activeTargets.colorCount && i < 8; ++i)
    {
        const RenderSurfaceMetal* c = static_cast<const RenderSurfaceMetal*>(st.activeTargets.color[i]);
        key.colorFormats[i] = c && c->texture ? c->texture->pixelFormat() : 0;
    }
    const RenderSurfaceMetal* depth = static_cast<const RenderSurfaceMetal*>(st.activeTargets.depth);
    key.depthFormat = depth && depth->texture ? depth->texture->pixelFormat() : 0;
    // A depth surface keeps its stencil part in secondTexture, so the two formats are read from
    // different textures of the same surface.
    key.stencilFormat = depth && depth->secondTexture ? depth->secondTexture->pixelFormat() : 0;
    const RenderSurfaceBase* color0 = st.activeTargets.color[0];
    // Taken from the first colour surface; without one, or with a count of 0, the pipeline is
    // single-sampled.
    key.sampleCount = (uint32_t)(color0 && color0->samples > 0 ? color0->samples : 1);
    key.depthWrite = m_Depth && m_Depth->sourceState.depthWrite ? 1 : 0;
    key.hasStencil = depth && !(depth->flags & RenderSurfaceMetal::kFlagNoStorage) && key.stencilFormat != 0;
    // A single fixed-function input fed by a mesh channel switches the whole draw to the
    // fixed-function layout. Inputs 0 to 11 are then used, and those from 12 up otherwise.
    // MetalGetPipelineState walks the same ranges, so the two must change together.
    for (int input = 0; input < 12; ++input)
        if ((bindings.targetMask & (1u << input)) && bindings.sourceOfTarget[input] < 8)
            key.fixedFunctionLayout = 1;
    const int first = key.fixedFunctionLayout ? 0 : 12, last = key.fixedFunctionLayout ? 12 : kVertexCompCount;
    for (int input = first; input < last; ++input)
    {
        if (!(bindings.targetMask & (1u << input)))
            continue;
        const uint8_t source = bindings.sourceOfTarget[input];
        // An input with no source, or with one the mesh doesn't supply, reads the default
        // attributes. This test mirrors the fallback to m_DefaultChannel in MetalGetPipelineState;
        // if they differed, a pipeline could read a buffer that was never bound.
        if (source == 255 || source >= kShaderChannelCount || key.declaration->layout.channels[source].dimension == 0)
            key.needsDefaultAttributes = 1;
    }

    mtl::Ref<mtl::RenderPipelineState> pipeline = MetalGetPipelineState(key);
    BeforeDrawCall();
    const mtl::Ref<mtl::RenderCommandEncoder>& encoder = st.renderEncoder;
    // Skips the call when the encoder already has this pipeline. An empty pipeline is passed on
    // each time, since it would compare equal to a null m_LastPipeline.
    if (pipeline.Get() != m_LastPipeline || !pipeline)
    {
        encoder->setRenderPipelineState(pipeline);
        m_LastPipeline = pipeline.Get();
    }
    // The setters only raise this flag, so several changes between two draws cost one lookup and
    // one encoder call. The stencil reference isn't part of the cached state and is sent
    // separately.
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        MetalDepthStencilKey dsKey;
        memset(&dsKey, 0, sizeof(dsKey));
        dsKey.depth = m_Depth;
        dsKey.stencil = m_Stencil;
        dsKey.invertProjection = m_InvertProjectionMatrix ? 1 : 0;
        encoder->setDepthStencilState(MetalGetDepthStencilState(dsKey));
        encoder->setStencilReferenceValue((uint32_t)m_StencilRef);
    }
    // Without a raster state the flag stays raised, so the state is applied on the first draw
    // after one is set. ApplyRasterState reads m_Raster unchecked and relies on this test.
    if (m_RasterDirty && m_Raster)
    {
        m_RasterDirty = false;
        ApplyRasterState();
    }
    // Binds every recorded texture again, with -1 marking an empty unit.
    if (m_TexturesDirty)
    {
        for (int stage = 0; stage < kShaderStageCount; ++stage)
            for (int unit = 0; unit < 32; ++unit)
                if (m_BoundTextures[stage][unit] != -1)
                    MetalBindTexture(stage, unit, unit, m_BoundTextures[stage][unit]);
        m_TexturesDirty = false;
    }
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        // Stream offsets depend on the range only through baseVertex, so consecutive ranges with
        // the same one keep their buffers. The first range always checks them.
        if (r == 0 || range.baseVertex != ranges[r - 1].baseVertex)
        {
            for (int s = 0; s < streamCount; ++s)
            {
                const VertexBufferMetal* vb = static_cast<const VertexBufferMetal*>(streams[s].buffer);
                mtl::Buffer* buffer = vb ? vb->buffer.Get() : nullptr;
                // The draw calls below take no base vertex, so it is applied as a byte offset into
                // each stream: a stride of 32 and a base vertex of 100 give 3200. The 64-bit
                // product avoids overflow on large buffers.
                const int64_t offset = (int64_t)streams[s].stride * range.baseVertex;
                // Both the buffer and the offset are compared, because the same buffer at another
                // base vertex still has to be set again.
                if (buffer != m_StreamBuffers[s] || offset != m_StreamOffsets[s])
                {
                    encoder->setVertexBuffer(vb ? vb->buffer : mtl::Ref<mtl::Buffer>(), (uint64_t)offset,
                                             (uint64_t)s + 1);
                    m_StreamBuffers[s] = buffer;
                    m_StreamOffsets[s] = offset;
                }
            }
        }
        if (key.needsDefaultAttributes)
            encoder->setVertexBuffer(m_DefaultAttributes, 0, 5);
        const uint64_t primitive = MetalPrimitive(range.topology);
        int n;
        if (indexBuffer)
        {
            // Indices are 16 bits wide, and the start is given in bytes rather than as an index
            // number.
            encoder->drawIndexedPrimitives(primitive, range.indexCount, mtl::kIndexTypeUInt16,
                                           static_cast<IndexBufferMetal*>(indexBuffer)->buffer, range.firstIndexByte);
            n = (int)range.indexCount;
        }
        else
        {
            encoder->drawPrimitives(primitive, range.firstVertex, range.vertexCount);
            n = (int)range.vertexCount;
        }
        const int primitives = MetalPrimitiveCount(range.topology, n);
        // Draw calls are counted per range but a batch once per DrawBuffers call: three ranges add
        // 3 draw calls and 1 batch.
        ++m_Stats.drawCalls;
        m_Stats.drawRanges += primitives;
        m_Stats.primitives += primitives;
        m_Stats.vertices += (int32_t)range.vertexCount;
        if (r == 0)
            ++m_Stats.batches.batches;
    }
}
