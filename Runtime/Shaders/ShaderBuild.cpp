// The build from parse to runtime shader. Names of other shaders met here resolve through the
// shader name registry, or among the shader's own dependencies when it is baked.
#include "Runtime/Shaders/ShaderBuild.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/Shaders/PrismorParse.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace Prismor
{
namespace
{
// Rejects -1, which marks a constant without a property reference, and indexes with bits above the
// registry's mask.
bool IsRegistryName(FastPropertyName n) { return n.index >= 0 && n.index <= int32_t(kPropertyNameIndexMask); }

// Adds the bytes just the first time a name comes in: a 16-byte vector used by two states counts
// 16, not 32. The size given with the first use stands.
void Record(PropertyNameSet& record, FastPropertyName name, int bytes)
{
    if (!IsRegistryName(name))
        return;
    if (record.names.insert(name.index).second)
        record.byteCount += bytes;
}

// A reference to a property keeps its name and has its value set to 0; a constant keeps its value.
// With a null record the reference is still converted but not noted as used.
FloatVal Convert(const FloatVal& v, PropertyNameSet* record)
{
    FloatVal out;
    out.ref = v.ref;
    out.value = v.ref.index == -1 ? v.value : 0.0f;
    if (record)
        Record(*record, v.ref, 4);
    return out;
}

// A reference for the whole vector wins over the components, which become constant 0, and counts
// 16 bytes. Otherwise each component is converted by itself, so a vector with two components bound
// to different new names adds 8 bytes.
VectorVal Convert(const VectorVal& v, PropertyNameSet* record)
{
    VectorVal out;
    if (v.ref.index != -1)
    {
        out.x = out.y = out.z = out.w = FloatVal::Const(0);
        out.ref = v.ref;
        if (record)
            Record(*record, v.ref, 16);
        return out;
    }
    out.x = Convert(v.x, record);
    out.y = Convert(v.y, record);
    out.z = Convert(v.z, record);
    out.w = Convert(v.w, record);
    return out;
}

// Init runs first because sources outside 0 to 254 are skipped and keep the value it set. The loop
// stops at the shorter of the two target lists.
void CopyChannels(const ParserChannels& from, ShaderChannelBindings& to)
{
    to.Init();
    for (int t = 0; t < kParserChannelTargets && t < kVertexCompCount; ++t)
        if (from.source[t] >= 0 && from.source[t] < 255)
            to.sourceOfTarget[t] = uint8_t(from.source[t]);
    to.targetMask = from.targetMask;
    to.sourceMask = from.sourceMask;
}

int CurrentRenderer()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device ? device->GetRenderer() : kGfxRendererNull;
}
} // namespace

// Returns data the caller owns, or null when the text has errors or no sub-shader can run. The
// parse result goes out through outParse even on failure, and the caller deletes it.
ShaderData* BuildShaderFromText(const char* text, size_t length, ShaderDependencyList& dependencies, bool baked,
                                ParserShader*& outParse, ShaderErrors& errors, int renderer, Shader* shader)
{
    errors.RemoveErrors();
    outParse = ParseShaderText(text, length, renderer, errors);
    // Only errors from parsing stop the build. Those added by BuildShaderData, such as a fallback
    // to the shader itself, stay in the list while the data is still returned if it has
    // sub-shaders.
    if (!outParse || errors.HasErrors())
        return nullptr;
    ShaderData* data = BuildShaderData(*outParse, dependencies, baked, errors, shader);
    if (!data->subShaders.empty())
        return data;
    // With the fallback turned off in the text, ending up without a sub-shader is not reported as
    // an error.
    if (!outParse->fallbackOff)
        errors.AddError("No subshaders can run on this graphics card", -1, true);
    delete data;
    return nullptr;
}

// Builds the shader's own sub-shaders, appends copies of the fallback's, then removes what the
// device cannot run. The list can end up empty, which the caller has to check.
ShaderData* BuildShaderData(const ParserShader& parsed, ShaderDependencyList& dependencies, bool baked,
                            ShaderErrors& errors, Shader* shader)
{
    // An unbaked build collects this list anew as FindShaderForBuild resolves names. For a baked
    // shader it is the sole place names are looked up, so it must survive.
    if (!baked)
        dependencies.clear();
    ShaderData* data = new ShaderData();
    // A shader naming itself as fallback leaves fallbackName empty, so the fallback step further
    // down is passed over.
    if (!parsed.fallback.empty() && parsed.fallback == parsed.name)
        errors.AddError(FormatString("can't fallback to the same shader name '%s'", parsed.name.c_str()), 0, true);
    else
        data->fallbackName = parsed.fallback;
    data->customEditor = parsed.customEditor;
    data->dependencies = parsed.dependencies;

    PropertySheet* sheet = VELTO_NEW(PropertySheet, MemoryLabel::Shader)();
    for (const ParserProperty& p : parsed.properties)
    {
        const FastPropertyName name(p.name.c_str());
        if (p.type == kPropColor || (p.flags & kPropFlagGamma))
            sheet->AddGammaName(name);
        // A texture's default is a name and a dimension, not a value. Floats and ranges use just
        // the first default number; the remaining types store all four.
        if (p.type == kPropTexture)
        {
            TexEnvEntry& entry = sheet->GetOrCreateTexEnv(name);
            entry.texEnv->requiredDimension = p.textureDimension;
            entry.texEnv->dimension = p.textureDimension;
            entry.texEnv->defaultName = FastPropertyName(p.defaultTexture.c_str());
            sheet->EnsureTextureCompanions(name, entry);
        }
        else if (p.type == kPropFloat || p.type == kPropRange)
            sheet->SetFloat(name, p.defaultValue[0]);
        else
            sheet->SetVector(name, p.defaultValue);
    }
    data->defaultProperties = sheet;

    // A sub-shader that cannot be built comes back null and is left out, while the others keep
    // their order.
    data->subShaders.reserve(parsed.subShaders.size());
    for (const auto& sub : parsed.subShaders)
        if (SubShader* s = BuildSubShader(*sub, dependencies, baked, errors, shader))
            data->subShaders.push_back(s);

    // Fallback sub-shaders go after the shader's own, so its own come first. Chains flatten: if B
    // already holds one sub-shader of its own and one copied from C, a shader with one sub-shader
    // that falls back to B has three before the removal below.
    if (!data->fallbackName.empty())
    {
        Shader* fallback = FindShaderForBuild(data->fallbackName, dependencies, baked);
        if (fallback && fallback->GetShaderData())
        {
            // For a fallback that is itself unsupported this is the shared default data, so the
            // error shader's sub-shaders are what gets copied.
            const ShaderData* other = fallback->GetShaderData();
            if (other != data)
                for (const SubShader* s : std::vector<SubShader*>(other->subShaders))
                    data->subShaders.push_back(new SubShader(*s));
        }
        else if (fallback)
            PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", CurrentShaderName().c_str(),
                         data->fallbackName.c_str());
        else
            PrintConsole("Shader '%s': fallback shader '%s' not found\n", CurrentShaderName().c_str(),
                         data->fallbackName.c_str());
    }
    // The lookup matters for its side effect: in an unbaked build it puts the shader on the
    // dependency list, which is what gets serialized. A missing one is just logged.
    for (const auto& dep : data->dependencies)
        if (!FindShaderForBuild(dep.second, dependencies, baked))
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", CurrentShaderName().c_str(),
                         dep.first.c_str(), dep.second.c_str());

    // Has to follow the fallback step so that copied sub-shaders are checked too, and precede the
    // loop below so that bindings are made for the survivors alone.
    data->RemoveUnsupportedSubShaders();
    for (SubShader* s : data->subShaders)
    {
        s->BuildChannelBindings(data->defaultProperties);
        for (Pass* p : s->passes)
            p->state.CollectBoundPropertyNames(data->defaultProperties, data->statePropertyNames);
    }
    return data;
}

// Passes keep the order of the text, and passCount goes up with each one added. A UsePass that
// cannot be resolved drops the whole sub-shader by returning null.
SubShader* BuildSubShader(const ParserSubShader& parsed, ShaderDependencyList& dependencies, bool baked,
                          ShaderErrors& errors, Shader* shader)
{
    SubShader* sub = new SubShader();
    sub->passes.reserve(parsed.passes.size());
    for (const auto& base : parsed.passes)
    {
        if (base->kind == kPassNormal)
        {
            // Null here means a pass this device has no use for; it is left out and the sub-shader
            // goes on without it.
            if (Pass* p = BuildPass(static_cast<const ParserPass&>(*base), shader))
            {
                sub->passes.push_back(p);
                ++sub->passCount;
            }
        }
        else if (base->kind == kPassUse)
        {
            const std::string& name = static_cast<const ParserUsePass&>(*base).name;
            // The last slash is the separator because shader names contain slashes themselves:
            // "Group/Plain/BASE" is pass "BASE" of shader "Group/Plain". A name without a slash,
            // or with its last slash at the start, has no shader part and is an error.
            const size_t slash = name.rfind('/');
            if (slash == std::string::npos || slash == 0)
            {
                errors.AddError("UsePass: unable to separate shader/passname part in '" + name + "'", -1, false);
                delete sub;
                return nullptr;
            }
            // The shader part is limited to 255 characters; a longer one names no shader.
            std::vector<Pass*> found;
            if (slash <= 255)
            {
                Shader* other = FindShaderForBuild(name.substr(0, slash), dependencies, baked);
                const ShaderData* data = other ? other->GetShaderData() : nullptr;
                // Passes are taken from the first sub-shader of the other shader alone; its later
                // ones are not searched.
                if (data && !data->subShaders.empty())
                    data->subShaders[0]->FindPassesByName(name.substr(slash + 1), found);
            }
            // Unlike a malformed name, an unknown shader or pass adds no error here; the
            // sub-shader just disappears.
            if (found.empty())
            {
                delete sub;
                return nullptr;
            }
            // One name can match several passes, and each of them is added in the order found.
            for (Pass* p : found)
            {
                sub->passes.push_back(p);
                ++sub->passCount;
            }
        }
        else if (base->kind == kPassGrab)
        {
            sub->passes.push_back(BuildGrabPass(static_cast<const ParserGrabPass&>(*base)));
            ++sub->passCount;
        }
    }
    sub->tags = parsed.tags;
    sub->lod = parsed.lod;
    return sub;
}

// Without a texture name the pass keeps the grabTextureName it was constructed with.
Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(kPassTypeGrab);
    pass->name = parsed.name;
    pass->tags = parsed.tags;
    if (!parsed.textureName.empty())
        pass->grabTextureName = FastPropertyName(parsed.textureName.c_str());
    return pass;
}

// Collects in pass->referenced the property names used by the state, the programs and the texture
// stages. Null means the pass is meant for deferred shading and the device has none.
Pass* BuildPass(const ParserPass& parsed, Shader* shader)
{
    // Tested before the pass is allocated, so returning null leaves nothing to free.
    if (!GetGfxCaps().supportsDeferredShading)
    {
        auto found = parsed.state.tags.find(GetTagID("LightMode"));
        if (found != parsed.state.tags.end() && found->second == GetTagID("Deferred"))
            return nullptr;
    }
    Pass* pass = new Pass(kPassTypeNormal);
    ConvertPassState(parsed.state, pass->state, pass->referenced);
    CopyChannels(parsed.state.channels, pass->channels);
    pass->tags = parsed.state.tags;
    pass->name = parsed.state.name;
    for (int slot = 0; slot < kParserProgramSlots; ++slot)
    {
        if (!parsed.programs[slot])
            continue;
        Program* program = BuildProgram(*parsed.programs[slot], slot, parsed.state.gpuProgramID, pass->referenced,
                                        shader);
        pass->state.SetProgram(slot, program);
        // Gives up the reference held since creation; from here on the pass state keeps the
        // program alive.
        program->Release();
    }
    // Must wait until the programs of all slots are set, as it works on the variants they brought
    // in.
    pass->state.RemoveUnsupportedVariants();
    pass->combiners.reserve(parsed.textureStages.size());
    for (const ParserTextureStage& stage : parsed.textureStages)
    {
        TextureCombiner c;
        c.texture = stage.texture;
        // Stage textures count as 16 bytes, the same as a whole vector.
        Record(pass->referenced, stage.texture, 16);
        c.colorCombiner = stage.colorCombiner;
        c.alphaCombiner = stage.alphaCombiner;
        if (stage.hasConstantColor)
        {
            c.constantColor = Convert(stage.constantColor, &pass->referenced);
            c.hasConstantColor = true;
        }
        c.usesLightmapMatrix = stage.usesLightmapMatrix;
        pass->combiners.push_back(c);
    }
    return pass;
}

// Fields converted with &record add their property names to the pass's set. Those converted with
// nullptr, such as cull, blending and depth, keep a reference if they have one but add nothing to
// the set; of the stencil values only stencilRef is recorded.
void ConvertPassState(const ParserState& p, PassState& s, PropertyNameSet& record)
{
    s.alphaTestRef = Convert(p.alphaTestRef, &record);
    s.shininess = Convert(p.shininess, &record);
    s.color = Convert(p.color, &record);
    s.matDiffuse = Convert(p.matDiffuse, &record);
    s.matAmbient = Convert(p.matAmbient, &record);
    s.matSpecular = Convert(p.matSpecular, &record);
    s.matEmission = Convert(p.matEmission, &record);
    s.lighting = p.lighting;
    s.separateSpecular = p.separateSpecular;
    s.fogStart = Convert(p.fogStart, &record);
    s.fogEnd = Convert(p.fogEnd, &record);
    s.fogDensity = Convert(p.fogDensity, &record);
    s.fogColor = Convert(p.fogColor, &record);
    s.fogMode = p.fogMode;
    s.colorMaterial = p.colorMaterial;
    s.cull = Convert(p.cull, nullptr);
    s.offsetUnits = Convert(p.offsetUnits, nullptr);
    s.offsetFactor = Convert(p.offsetFactor, nullptr);
    s.alphaTestFunc = Convert(p.alphaTestFunc, nullptr);
    s.alphaToMask = Convert(p.alphaToMask, nullptr);
    s.srcBlend = Convert(p.srcBlend, nullptr);
    s.dstBlend = Convert(p.dstBlend, nullptr);
    s.srcBlendAlpha = Convert(p.srcBlendAlpha, nullptr);
    s.dstBlendAlpha = Convert(p.dstBlendAlpha, nullptr);
    s.blendOp = Convert(p.blendOp, nullptr);
    s.blendOpAlpha = Convert(p.blendOpAlpha, nullptr);
    s.colorMask = Convert(p.colorMask, nullptr);
    s.zWrite = Convert(p.zWrite, nullptr);
    s.zTest = Convert(p.zTest, nullptr);
    s.stencilRef = Convert(p.stencilRef, &record);
    s.stencilReadMask = Convert(p.stencilReadMask, nullptr);
    s.stencilWriteMask = Convert(p.stencilWriteMask, nullptr);
    // The order has to match the parser's array: index 0 is both faces, 1 the front, 2 the back.
    StencilOpSet* sets[3] = {&s.stencilBoth, &s.stencilFront, &s.stencilBack};
    for (int i = 0; i < 3; ++i)
    {
        sets[i]->comp = Convert(p.stencil[i].comp, nullptr);
        sets[i]->pass = Convert(p.stencil[i].passOp, nullptr);
        sets[i]->fail = Convert(p.stencil[i].failOp, nullptr);
        sets[i]->zFail = Convert(p.stencil[i].zFailOp, nullptr);
    }
    s.gpuProgramID = p.gpuProgramID;

    // A shadow caster's "Offset 1, 1" is the depth bias the caster code adds itself.
    auto lightMode = p.tags.find(kTagLightMode);
    // Applies to constants alone: "Offset 1, 1" in a shadow caster becomes 0, 0, while "Offset 1,
    // 2" or an offset bound to a property stays as written.
    if (p.offsetUnits.ref.index == -1 && p.offsetFactor.ref.index == -1 && p.offsetUnits.value == 1.0f &&
        p.offsetFactor.value == 1.0f && !p.tags.empty() && lightMode != p.tags.end() &&
        lightMode->second == kTagShadowCaster)
    {
        s.offsetUnits = FloatVal::Const(0);
        s.offsetFactor = FloatVal::Const(0);
    }
    // The global state read next belongs to the shader runtime, so that has to be set up first.
    InitShaderRuntime();
    const GlobalShaderState& global = GetGlobalShaderState();
    // Comes last because the device states are made from the fields of s, including the offsets
    // just set to 0.
    s.GetOrCreateDeviceStates(0, global.globalProperties, global);
}

// Keeps the sub-programs this device can use. The result can hold fewer than the text lists, even
// none; the caller removes unsupported variants afterwards.
Program* BuildProgram(const ParserProgram& parsed, int slot, int gpuProgramID, PropertyNameSet& record, Shader*)
{
    Program* program = VELTO_NEW(Program, MemoryLabel::Shader)(int(parsed.subPrograms.size()), slot);
    program->gpuProgramID = gpuProgramID;
    const int renderer = CurrentRenderer();
    for (size_t i = 0; i < parsed.subPrograms.size(); ++i)
    {
        const ParserSubProgram& sub = *parsed.subPrograms[i];
        // Without a real renderer there are no capabilities to test against, so both checks are
        // passed over and all sub-programs stay.
        if (renderer != kGfxRendererNull && !GetGfxCaps().hasNativeShadowMaps &&
            (sub.keywords[0] >> kKeywordShadowsNative) & 1)
            continue;
        if (renderer != kGfxRendererNull && IsGpuProgramSourceUnsupported(sub.source.c_str()))
            continue;
        SubProgram* s = BuildSubProgram(sub, record);
        // The first listed sub-program is created right away. The index counts the parsed list, so
        // if entry 0 was skipped above, none is created at this point.
        if (i == 0)
            s->EnsureCreated();
        program->AddSubProgram(s);
    }
    return program;
}

SubProgram* BuildSubProgram(const ParserSubProgram& parsed, PropertyNameSet& record)
{
    SubProgram* s = new SubProgram(parsed.source, &record);
    s->keywords.words[0] = parsed.keywords[0];
    s->keywords.words[1] = parsed.keywords[1];
    // For this renderer a sub-program carries its source and keywords only; the channels and
    // parameters from the parse are not applied.
    if (CurrentRenderer() == 15)
        return s;
    CopyChannels(parsed.channels, s->channels);
    // A program that lists no channels still gets the vertex position.
    if (s->channels.targetMask == 0)
        s->channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    GpuProgramParameters& params = s->parameters;
    // cb tells where the parameters live: -1 for those outside a constant buffer, otherwise the
    // position in the constant buffer list.
    auto addDefaults = [&](const std::vector<ParserValueParam>& values, const std::vector<ParserMatrixParam>& matrices,
                           int cb) {
        for (const ParserValueParam& v : values)
            params.AddVectorParam(v.index, v.type, v.dim, v.name.c_str(), cb, &record);
        for (const ParserMatrixParam& m : matrices)
            params.AddMatrixParam(m.index, m.type, m.name.c_str(), m.rows, 4, cb, &record);
    };
    addDefaults(parsed.values, parsed.matrices, -1);
    // Sized once before the loop, so the references taken below stay valid and position i matches
    // the cb value passed to addDefaults.
    params.GetConstantBuffers().resize(parsed.constantBuffers.size());
    GfxDevice* device = GetUncheckedGfxDevice();
    for (size_t i = 0; i < parsed.constantBuffers.size(); ++i)
    {
        const ParserConstantBuffer& cb = parsed.constantBuffers[i];
        ConstantBufferParameter& out = params.GetConstantBuffers()[i];
        out.id = FastPropertyName(cb.name.c_str()).index;
        // Rounds up to a multiple of 16: 20 becomes 32, 16 stays 16, and a negative size counts as
        // 0.
        out.size = (std::max(cb.size, 0) + 15) & ~15;
        // Stays -1 if no binding carries the buffer's name; otherwise the first binding with that
        // name wins.
        out.bindIndex = -1;
        for (const ParserCBBinding& b : parsed.cbBindings)
            if (b.name == cb.name)
            {
                out.bindIndex = b.index;
                break;
            }
        if (device)
            device->CreateConstantBuffer(out.id, out.size);
        addDefaults(cb.values, cb.matrices, int(i));
    }
    // Called once the loose parameters and those of all constant buffers are in; textures and
    // buffers are added afterwards.
    params.Finalize();
    for (const ParserTextureParam& t : parsed.textures)
        params.AddTextureParam(t.index, t.samplerIndex, t.name.c_str(), t.dimension, &record);
    for (const ParserBufferBinding& b : parsed.buffers)
        params.AddBufferParam(b.index, b.name.c_str(), &record, 0);
    return s;
}
} // namespace Prismor

// Returns a shader whose text has been parsed, so callers can read its data directly, or null if
// the name is unknown. The data can still be null, for example when the shader is in the middle of
// its own parse.
Shader* FindShaderForBuild(const std::string& name, ShaderDependencyList& dependencies, bool baked)
{
    Shader* found = nullptr;
    {
        CurrentShaderNameScope scope;
        if (baked)
        {
            // Dependencies are compared by their parsed names, so an old built-in name in the text
            // is also tried under its new name.
            const char* alias = FindLegacyShaderAlias(name.c_str());
            for (const PPtr<Shader>& dep : dependencies)
            {
                Shader* s = dep.Get();
                if (!s)
                    continue;
                // The name compared next comes out of the text, so a dependency whose parse is
                // pending has to be parsed first.
                Shader::EnsureParsed(s);
                if (s->GetParsedName() == name || (alias && s->GetParsedName() == alias))
                {
                    found = s;
                    break;
                }
            }
        }
        else
            found = ScriptMapper::FindShaderByName(name.c_str());
    }
    if (found)
    {
        Shader::EnsureParsed(found);
        // Each shader is listed once, however many passes or fallbacks name it. A baked list is
        // searched but not extended.
        if (!baked && std::find(dependencies.begin(), dependencies.end(), PPtr<Shader>(found)) == dependencies.end())
            dependencies.push_back(PPtr<Shader>(found));
    }
    return found;
}
