// The runtime shader: passes and sub-shaders, their analysis (light modes, rendering paths,
// queues), the support tests that drop what the device cannot run, and applying a pass.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
const char* const kLightModeNames[Prismor::kLightModeCount] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",
    "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META"};
const int kLightModePaths[Prismor::kLightModeCount] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1};

struct QueueName
{
    const char* name;
    int value;
};
const QueueName kQueues[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};

std::string Upper(const std::string& text)
{
    std::string s = text;
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

bool TagValueIs(const Prismor::TagMap& tags, int32_t tag, const char* text)
{
    auto found = tags.find(tag);
    return found != tags.end() && StrICmp(Prismor::GetTagName(found->second).c_str(), text) == 0;
}

int32_t TagOf(const Prismor::TagMap& tags, int32_t tag)
{
    auto found = tags.find(tag);
    return found == tags.end() ? -1 : found->second;
}
} // namespace

bool ParseRenderQueue(const std::string& text, int& value)
{
    const std::string upper = Upper(text);
    for (const QueueName& q : kQueues)
    {
        const size_t n = strlen(q.name);
        if (upper.compare(0, n, q.name) != 0)
            continue;
        if (upper.size() == n)
        {
            value = q.value;
            return true;
        }
        const char* rest = upper.c_str() + n;
        char* end = nullptr;
        const long offset = strtol(rest, &end, 10);
        if (end != rest)
        {
            const long long sum = (long long)q.value + offset;
            value = int(std::clamp<long long>(sum, INT_MIN, INT_MAX));
            return true;
        }
    }
    return false;
}

int32_t& GlobalMaximumLOD()
{
    static int32_t s_LOD = INT32_MAX;
    return s_LOD;
}

namespace Prismor
{
namespace
{
// A Queue tag sets the render queue; one that does not parse is reported and leaves it as it was.
void ReadQueueTag(const TagMap& tags, int& renderQueue)
{
    auto queue = tags.find(kTagQueue);
    if (queue == tags.end())
        return;
    const std::string text = GetTagName(queue->second);
    int value = 0;
    if (ParseRenderQueue(text, value))
        renderQueue = value;
    else
        ErrorString("Undefined Queue: '" + text + "'");
}
} // namespace

int GetLightModePath(int mode) { return mode >= 0 && mode < kLightModeCount ? kLightModePaths[mode] : -1; }

void PrintShaderWarning(const char* format, ...)
{
    PrintConsole("WARNING: Shader ");
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    PrintConsole("%s", buffer);
}

CombinerDecoded DecodeCombinerWord(uint32_t w)
{
    CombinerDecoded d = {};
    d.scale = int(w >> 24);
    d.sources[0] = int((w >> 16) & 3);
    d.modifiers[0] = int((w >> 18) & 0x3F);
    d.sources[1] = int(w & 3);
    d.modifiers[1] = int((w >> 2) & 0x3F);
    if (w & 0x8000)
    {
        d.sources[2] = int((w >> 8) & 3);
        d.modifiers[2] = int(((w >> 10) & 6) | 1);
        d.operation = (w & 0x6000) ? 8 : 5;
    }
    else
        d.operation = int((w >> 8) & 0xFF);
    return d;
}

bool IsCombinerTextureDimensionSupported(int dimension)
{
    return dimension != 3 || GetGfxCaps().texture3DSupported;
}

Pass::Pass(int t) : type(t) { channels.Init(); }

Pass::~Pass()
{
    if (deviceCombiners)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->DeleteTextureCombiners(deviceCombiners);
}

void Pass::Release()
{
    if (--refCount == 0)
        delete this;
}

int32_t Pass::GetTag(int32_t tag) const { return TagOf(tags, tag); }

void Pass::ComputeLightMode()
{
    auto found = tags.find(kTagLightMode);
    if (found == tags.end())
        state.lightMode = state.lighting ? kLightModeVertex : kLightModeAlways;
    else
    {
        const std::string text = GetTagName(found->second);
        state.lightMode = -1;
        for (int i = 0; i < kLightModeCount; ++i)
            if (StrICmp(text.c_str(), kLightModeNames[i]) == 0)
            {
                state.lightMode = i;
                break;
            }
        if (state.lightMode == -1)
        {
            ErrorString("Invalid lightMode: " + text);
            state.lightMode = kLightModeAlways;
        }
    }
    auto options = tags.find(kTagRequireOptions);
    requiresSoftVegetation =
        options != tags.end() && Upper(GetTagName(options->second)).find("SOFTVEGETATION") != std::string::npos;
}

bool Pass::IsShadowPass() const
{
    const int32_t v = GetTag(kTagLightMode);
    return v == kTagShadowCaster || v == kTagShadowCollector;
}

bool Pass::IsSupported(const PropertySheet* sheet)
{
    const GfxCaps& caps = GetGfxCaps();
    if (type == kPassTypeUse)
        return false;
    if (type == kPassTypeGrab)
        return caps.hasRenderToTexture && caps.imageEffectLevel >= 1 && caps.grabPassSupported;
    if (!caps.fixedFunctionSupported && (!state.programs[kProgramSlotVertex] || !state.programs[kProgramSlotFragment]))
    {
        PrintShaderWarning("Unsupported: '%s' - Pass '%s' has no shader programs (Fixed-Function not supported)\n",
                           CurrentShaderName().c_str(), name.c_str());
        return false;
    }
    if (!state.IsFixedFunctionStateSupported())
        return false;
    if (combiners.size() > 4)
    {
        PrintShaderWarning("Unsupported: '%s' - Too many SetTexture combiners used (maximum is %d)\n",
                           CurrentShaderName().c_str(), 4);
        return false;
    }
    if (deviceCombiners || combiners.empty())
        return true;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (!device)
        return true;
    const bool vertexColorOrLighting = state.lighting || state.programs[kProgramSlotVertex] ||
                                       (channels.targetMask & (1u << kVertexCompColor)) || state.colorMaterial != 0;
    deviceCombiners = device->CreateTextureCombiners(int(combiners.size()), combiners.data(), sheet,
                                                     vertexColorOrLighting, state.separateSpecular);
    if (!deviceCombiners)
    {
        PrintShaderWarning("Unsupported: '%s' - Invalid texture combiner\n", CurrentShaderName().c_str());
        return false;
    }
    return true;
}

void Pass::BuildChannelBindings(const PropertySheet* sheet)
{
    if (channels.sourceMask == 0)
    {
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        if (state.lighting)
            channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        if (state.colorMaterial != 0)
            channels.Bind(kShaderChannelColor, kVertexCompColor);
        for (size_t i = 0; i < combiners.size() && 4 + i < kVertexCompCount; ++i)
            channels.Bind(kShaderChannelTexCoord0, int(kVertexCompTexCoord0 + i));
        return;
    }
    if (state.programs[kProgramSlotVertex])
    {
        channels.Unbind(kVertexCompReserved);
        return;
    }
    const uint8_t source = channels.sourceOfTarget[kVertexCompReserved];
    if (source != 0xFF)
    {
        for (size_t i = 0; i < combiners.size() && 4 + i < kVertexCompCount; ++i)
            if (sheet && sheet->GetTexEnvs().count(combiners[i].texture))
                channels.Bind(source, int(kVertexCompTexCoord0 + i));
        channels.Unbind(kVertexCompReserved);
    }
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
}

namespace
{
GrabPassFunction s_GrabPassFunction = nullptr;
}

const ShaderChannelBindings* Pass::ApplyPass(int32_t key, const PropertySheet* sheet, const GlobalShaderState& global,
                                             Shader*, int, Velto::Material* material)
{
    if (type == kPassTypeUse)
        return nullptr;
    if (type == kPassTypeGrab)
    {
        if (s_GrabPassFunction != nullptr)
            s_GrabPassFunction(*this);
        return nullptr;
    }
    const ShaderChannelBindings* result = state.ApplyPassState(key, sheet, global, material, this);
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device && !device->IsShaderActive(kShaderFragment))
        device->SetTextureCombiners(deviceCombiners, sheet);
    return result ? result : &channels;
}

SubShader::SubShader(const SubShader& other)
    : passes(other.passes), passCount(int32_t(other.passes.size())), tags(other.tags), lod(other.lod),
      castsShadows(other.castsShadows), shadowCasterPassIndex(other.shadowCasterPassIndex)
{
    for (Pass* p : passes)
        p->AddRef();
}

SubShader::~SubShader()
{
    for (Pass* p : passes)
        p->Release();
}

int32_t SubShader::GetTag(int32_t tag) const { return TagOf(tags, tag); }

void SubShader::Analyze()
{
    pathMask = 0;
    usesLitPaths = false;
    forwardAddShadows = false;
    bool hasAlways = false;
    for (Pass* p : passes)
    {
        const int mode = p->state.lightMode;
        const int path = GetLightModePath(mode);
        if (path >= 0)
            pathMask |= 1 << path;
        if (pathMask & 0xD)
            usesLitPaths = true;
        if (mode == kLightModeAlways)
            hasAlways = true;
        if (mode == kLightModeForwardAdd)
        {
            hasForwardAddPass = true;
            bool shadows = p->tags.count(kTagShadowSupport) != 0;
            for (Program* prog : p->state.programs)
                if (prog && prog->hasShadowVariants)
                    shadows = true;
            forwardAddShadows = forwardAddShadows || shadows;
        }
    }
    if (pathMask == 0 && hasAlways)
        pathMask = 5;
    shadowCasterPassIndex = -1;
    for (int i = 0; i < passCount && i < int(passes.size()); ++i)
        if (TagValueIs(passes[size_t(i)]->tags, kTagLightMode, "SHADOWCASTER"))
        {
            shadowCasterPassIndex = i;
            break;
        }
    if (TagOf(tags, kTagForceNoShadowCasting) == kTagTrue)
        castsShadows = false;
    renderQueue = -1;
    ReadQueueTag(tags, renderQueue);
}

bool SubShader::RemoveUnsupportedPasses(const PropertySheet* defaults, bool& shadowSeen)
{
    const char* shaderName = CurrentShaderName().c_str();
    if (passes.empty())
    {
        PrintShaderWarning("Unsupported: '%s' - All passes removed\n", shaderName);
        return false;
    }
    const bool fixedFunction = GetGfxCaps().fixedFunctionSupported;
    int removedPaths = 0;
    bool removedWithWarning = false;
    for (size_t i = 0; i < passes.size();)
    {
        Pass* p = passes[i];
        p->ComputeLightMode();
        if (p->IsSupported(defaults))
        {
            if (p->IsShadowPass())
                shadowSeen = true;
            ++i;
            continue;
        }
        if (p->IsShadowPass())
        {
            if (shadowSeen)
                return false;
            --passCount;
            shadowSeen = true;
            ++i;
            continue;
        }
        const int32_t lightModeValue = p->GetTag(kTagLightMode);
        if (lightModeValue == kTagVertexLMRGBM)
        {
        }
        else if (lightModeValue == kTagVertex || lightModeValue == kTagVertexLM)
        {
            const int path = GetLightModePath(p->state.lightMode);
            if (path >= 0)
                removedPaths |= 1 << path;
        }
        else
        {
            if (fixedFunction)
                return false;
            PrintShaderWarning("Unsupported: '%s' - Pass '%s' removed.\n", shaderName, p->name.c_str());
            removedWithWarning = true;
        }
        p->Release();
        passes.erase(passes.begin() + std::ptrdiff_t(i));
        --passCount;
    }
    if (removedPaths)
        for (size_t i = 0; i < passes.size();)
        {
            const int path = GetLightModePath(passes[i]->state.lightMode);
            if (path >= 0 && (removedPaths & (1 << path)))
            {
                passes[i]->Release();
                passes.erase(passes.begin() + std::ptrdiff_t(i));
                --passCount;
            }
            else
                ++i;
        }
    if (passes.empty())
    {
        PrintShaderWarning("Unsupported: '%s' - All passes removed\n", shaderName);
        return false;
    }
    if (removedWithWarning)
    {
        bool allShadow = true;
        for (Pass* p : passes)
            allShadow = allShadow && p->IsShadowPass();
        if (allShadow)
        {
            hasUnsupportedPasses = true;
            return true;
        }
        PrintShaderWarning("Unsupported: '%s' - Has unsupported passes\n", shaderName);
        return false;
    }
    return true;
}

void SubShader::FindPassesByName(const std::string& passName, std::vector<Pass*>& out) const
{
    for (Pass* p : passes)
        if (p->name == passName)
        {
            p->AddRef();
            out.push_back(p);
        }
}

void SubShader::BuildChannelBindings(const PropertySheet* sheet)
{
    for (Pass* p : passes)
        p->BuildChannelBindings(sheet);
}

void SubShader::InsertPassAtFront(Pass* pass)
{
    pass->AddRef();
    passes.insert(passes.begin(), pass);
    ++passCount;
}

ShaderData::ShaderData()
{
    for (int32_t& p : pathSubShader)
        p = -1;
}

ShaderData::~ShaderData()
{
    if (defaultProperties)
        defaultProperties->Release(MemoryLabel::Shader);
    for (SubShader* s : subShaders)
        delete s;
}

void ShaderData::AnalyzeSubShaders()
{
    usesLitPaths = false;
    for (SubShader* s : subShaders)
    {
        s->Analyze();
        usesLitPaths = usesLitPaths || s->usesLitPaths;
    }
    const int32_t lodLimit = maximumLOD == -1 ? GlobalMaximumLOD() : maximumLOD;
    activeSubShaderIndex = -1;
    for (int p = 0; p < kRenderPathCount; ++p)
    {
        pathSubShader[p] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            const SubShader& s = *subShaders[i];
            if (s.passCount < 1 || s.lod > lodLimit)
                continue;
            if (activeSubShaderIndex == -1)
                activeSubShaderIndex = int32_t(i);
            if (s.pathMask & (1 << p))
            {
                pathSubShader[p] = int32_t(i);
                break;
            }
        }
        if (p > 0 && p != 1 && pathSubShader[p] != -1)
            for (int q = 0; q < p; ++q)
                if (pathSubShader[q] != -1 && pathSubShader[q] < pathSubShader[p])
                {
                    pathSubShader[p] = -1;
                    break;
                }
    }
    if (activeSubShaderIndex == -1)
        activeSubShaderIndex = 0;
    renderQueue = 2000;
    ignoreProjector = false;
    disableBatching = 0;
    if (subShaders.empty())
        return;
    const TagMap& tags = subShaders[size_t(activeSubShaderIndex)]->tags;
    ReadQueueTag(tags, renderQueue);
    ignoreProjector = TagOf(tags, kTagIgnoreProjector) == kTagTrue;
    const int32_t batching = TagOf(tags, GetTagID("DisableBatching"));
    if (batching == kTagTrue)
        disableBatching = 1;
    else if (batching != -1 && batching == GetTagID("LodFading"))
        disableBatching = 2;
}

int32_t ShaderData::GetTag(int32_t tag, bool activeOnly) const
{
    if (activeOnly)
        return activeSubShaderIndex >= 0 && size_t(activeSubShaderIndex) < subShaders.size()
                   ? subShaders[size_t(activeSubShaderIndex)]->GetTag(tag)
                   : -1;
    for (const SubShader* s : subShaders)
    {
        const int32_t v = s->GetTag(tag);
        if (v != -1)
            return v;
    }
    return -1;
}

int32_t ShaderData::GetSubShaderRenderQueue(int index) const
{
    const int32_t q = subShaders[size_t(index)]->renderQueue;
    return q == -1 ? renderQueue : q;
}

PropertySheet* ShaderData::CreatePropertySheet() const
{
    if (defaultProperties)
        return VELTO_NEW(PropertySheet, MemoryLabel::Shader)(*defaultProperties);
    return VELTO_NEW(PropertySheet, MemoryLabel::Shader)();
}

void ShaderData::PrepareDeviceStates(int32_t key, const PropertySheet* sheet, const GlobalShaderState& global)
{
    for (SubShader* s : subShaders)
        for (int i = 0; i < s->passCount && i < int(s->passes.size()); ++i)
            s->passes[size_t(i)]->state.GetOrCreateDeviceStates(key, sheet, global);
}

void ShaderData::RemoveUnsupportedSubShaders()
{
    bool shadowSeen = false;
    for (size_t i = subShaders.size(); i-- > 0;)
        if (!subShaders[i]->RemoveUnsupportedPasses(defaultProperties, shadowSeen))
        {
            delete subShaders[i];
            subShaders.erase(subShaders.begin() + std::ptrdiff_t(i));
        }
}
} // namespace Prismor

void SetGrabPassFunction(GrabPassFunction function) { Prismor::s_GrabPassFunction = function; }
