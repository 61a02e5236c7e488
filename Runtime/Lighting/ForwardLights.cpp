/*
 * Sorts an object's lights into one main light, additive pixel lights, vertex lights and spherical
 * harmonics, and later hands the result to the graphics device. ComputeForwardLightsForObject
 * walks the lights in order of importance and appends a block of variable size to a byte buffer.
 * At draw time SetupForwardBaseLights reads that block, while SetupForwardAddLight sets up one
 * additive light. ComputeVertexLightsForObject and SetupVertexLights form a simpler path with no
 * sorting into kinds. Blocks hold pointers into the ActiveLights array, so that array must stay in
 * place while they are in use.
 */
#include "Runtime/Lighting/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Four, because the base pass packs the lights' x, y, z and attenuation into one four-component
// vector each.
const int kMaxVertexLights = 4;

int GetMaxDeviceLights()
{
    int n = GetGfxCaps().maxLights;
    return n > 0 ? n : 8;
}

// World direction of the light's local axis (0, 0, ±1).
Vector3f GetLightAxis(const Light& light, float z)
{
    // Callers pick the sign: z = 1 is the way the light points, z = -1 the way back towards it.
    // Normalizing takes out any scale in the matrix.
    return NormalizeSafe(light.GetLightToWorldMatrix().MultiplyVector3(Vector3f(0, 0, z)));
}

// Light pointers on the stack; only unusually long lists go to the heap.
class LightPointerList
{
public:
    // The capacity is fixed here and the push methods don't check it, so the caller must pass the
    // largest number of entries the list will ever hold at once.
    explicit LightPointerList(int capacity)
    {
        if (capacity > kInline)
        {
            m_Heap.resize_uninitialized(capacity);
            m_Data = m_Heap.data();
        }
    }
    // A copy would be wrong: its m_Data would still point into the source's inline array or heap
    // block.
    LightPointerList(const LightPointerList&) = delete;
    LightPointerList& operator=(const LightPointerList&) = delete;

    int size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    const ActiveLight* back() const { return m_Data[m_Size - 1]; }
    const ActiveLight* const* begin() const { return m_Data; }
    const ActiveLight* const* end() const { return m_Data + m_Size; }
    void push_back(const ActiveLight* a) { m_Data[m_Size++] = a; }
    void pop_back() { --m_Size; }
    // Moves every entry up by one, so there must be a free slot before the call.
    void push_front(const ActiveLight* a)
    {
        for (int i = m_Size; i > 0; --i)
            m_Data[i] = m_Data[i - 1];
        m_Data[0] = a;
        ++m_Size;
    }

private:
    static const int kInline = 16;
    const ActiveLight* m_Inline[kInline];
    const ActiveLight** m_Data = m_Inline;
    int m_Size = 0;
    dynamic_array<const ActiveLight*> m_Heap;
};

template<class T>
T* AppendBytes(dynamic_array<uint8_t>& buffer, size_t bytes, size_t& offset)
{
    // The offset is handed back besides the pointer because the next append may move the buffer
    // and leave the pointer dangling. The new bytes are uninitialized, and no padding is added:
    // alignment rests on earlier appends having suitable sizes.
    offset = buffer.size();
    buffer.resize_uninitialized(offset + bytes);
    return reinterpret_cast<T*>(buffer.data() + offset);
}

int FindVector(const char* name)
{
    // -1 means the parameter was not found; SetVector and WriteLightMatrix skip negative indices.
    int index = -1;
    FindBuiltinVectorParam(name, &index);
    return index;
}

int FindMatrix(const char* name)
{
    int index = -1;
    FindBuiltinMatrixParam(name, &index);
    return index;
}

void SetVector(BuiltinShaderParamValues& values, int index, const Vector4f& v)
{
    if (index >= 0)
        values.SetVectorParam(index, v);
}

struct LightParamIndices
{
    int worldSpaceLightPos0 = FindVector("_WorldSpaceLightPos0");
    int lightColor0 = FindVector("_LightColor0");
    int lightPosX = FindVector("velto_4LightPosX0");
    int lightPosY = FindVector("velto_4LightPosY0");
    int lightPosZ = FindVector("velto_4LightPosZ0");
    int lightAtten = FindVector("velto_4LightAtten0");
    int lightMatrix0 = FindMatrix("_LightMatrix0");
};

const LightParamIndices& GetLightParams()
{
    // Must come before the static below, whose member initializers look the parameters up by name,
    // once for the whole run.
    InitBuiltinShaderParamNames();
    static const LightParamIndices indices;
    return indices;
}

void WriteLightMatrix(const Light& light, BuiltinShaderParamValues& values, int matrixIndex)
{
    // Leaving early keeps whatever matrix was set before.
    if (light.GetLightTextureMode() == 3 || matrixIndex < 0)
        return;
    Matrix4x4f m;
    light.ComputeLightMatrix(light.GetWorldToLightMatrix(), m);
    values.SetMatrixParam(matrixIndex, m);
}

void FillVertexLightParams(const Light& light, GfxVertexLight& out)
{
    out.type = light.m_Type;
    // Values for lights without a cone; the spot case overwrites both. In position, w = 1 marks a
    // point and w = 0 a direction.
    out.spotDirection = Vector4f(1, 0, 0, 0);
    out.spotAngle = -1.0f;
    const Vector3f& p = light.GetWorldPosition();
    switch (light.m_Type)
    {
        case Light::kSpot:
        {
            Vector3f d = GetLightAxis(light, 1.0f);
            out.position = Vector4f(p.x, p.y, p.z, 1);
            out.spotDirection = Vector4f(d.x, d.y, d.z, 0);
            out.spotAngle = light.m_SpotAngle;
            out.quadAtten = LightAttenuationFactor(light.m_Range);
            break;
        }
        case Light::kDirectional:
        {
            Vector3f d = GetLightAxis(light, 1.0f);
            out.position = Vector4f(d.x, d.y, d.z, 0);
            out.quadAtten = 0.0f;
            break;
        }
        case Light::kPoint:
            out.position = Vector4f(p.x, p.y, p.z, 1);
            out.quadAtten = LightAttenuationFactor(light.m_Range);
            break;
        case Light::kArea:
            out.position = Vector4f(0, 0, 0, 1);
            out.quadAtten = 0.0f;
            break;
        default:
            ErrorStringObject("Unsupported light type", light.GetInstanceID());
            out.position = Vector4f(0, 0, 0, 1);
            out.quadAtten = 0.0f;
            break;
    }
    const ColorRGBA& c = light.GetFinalColor();
    out.color = Vector4f(c.r, c.g, c.b, c.a);
    out.range = light.m_Range;
}
} // namespace

ForwardLightsSettings MakeForwardLightsSettings(uint8_t flags)
{
    ForwardLightsSettings settings;
    settings.flags = flags;
    // Without a quality level pixelLightCount stays 0, and then only lights marked important can
    // be drawn per pixel.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        if (quality->GetLevelCount() > 0)
            settings.pixelLightCount = quality->GetCurrent().pixelLightCount;
    if (RenderSettings* render = GetRenderSettings())
        settings.ambientSH = render->GetFinalAmbientProbe();
    const LightProbeAvailability probes = GetLightProbeAvailability();
    settings.probesHaveTetrahedra = probes.hasTetrahedra;
    settings.hasProbes = probes.hasPositions;
    return settings;
}

void AddLightToSH(const TransformInfo& transform, const Light& light, SphericalHarmonicsL2& sh, float weight)
{
    Vector3f direction;
    ColorRGBA colour;
    if (light.m_Type == Light::kDirectional)
    {
        direction = GetLightAxis(light, -1.0f);
        colour = light.GetFinalColor() * weight;
    }
    else
    {
        // Spot lights are folded in as point lights.
        const Vector3f toLight = light.GetWorldPosition() - transform.worldAABB.GetCenter();
        // All lengths from here on are compared as squares, and a light sitting on the centre gets
        // a zero direction instead of a division by zero.
        const float distance = Magnitude(toLight);
        direction = distance > 1e-5f ? toLight / distance : Vector3f(0, 0, 0);
        // Attenuation is taken at the larger of the distance and the object's extent, so a light
        // near the centre of a big object does not light all of it at full strength. With distance
        // 3, extent (2, 2, 2) and range 2, h = 9 and e = 12, so 12 is used, and the result is
        // scaled by 4 / 12.
        const float e = SqrMagnitude(transform.localAABB.GetExtent());
        const float h = distance * distance;
        float a = light.GetAttenuation(std::max(h, e));
        const float range2 = light.m_Range * light.m_Range;
        // An object larger than the light's reach gets proportionally less of it.
        if (e > range2)
            a *= range2 / e;
        colour = light.GetFinalColor() * (a * weight);
    }
    sh.AddDirectionalLight(direction, colour);
}

size_t ComputeForwardLightsForObject(dynamic_array<uint8_t>& buffer, const ObjectLight* lights, int count,
                                     const ActiveLights& activeLights, const TransformInfo& transform,
                                     const BaseRenderer& renderer, bool nodeHasOffScreenLights,
                                     const ForwardLightsSettings& settings)
{
    const uint8_t flags = settings.flags;
    const int layer = renderer.GetLayer();
    const uint32_t layerBit = 1u << (layer & 31);
    const bool usesProbes = RendererUsesLightProbes(renderer, settings.probesHaveTetrahedra, settings.hasProbes);
    const bool probeMain = usesProbes;  // flag bit 1 is reserved and always clear
    const bool lightmapped = (flags & kForwardLightsLightmapped) != 0;
    const ActiveLight* active = activeLights.lights.data();

    // Declared at function level because lights may point into it until the function returns.
    // Filtering keeps the order, so the neighbours compared for blending further down are
    // neighbours among the on-screen lights.
    dynamic_array<ObjectLight> onScreenOnly;
    if ((flags & kForwardLightsVertexLitFallback) == 0 && nodeHasOffScreenLights)
    {
        onScreenOnly.reserve(count);
        for (int j = 0; j < count; ++j)
            if (!active[lights[j].lightIndex].offScreen)
                onScreenOnly.push_back(lights[j]);
        lights = onScreenOnly.data();
        count = (int)onScreenOnly.size();
    }

    if (flags & kForwardLightsVertexLitFallback)
    {
        // The fallback takes the first lights in importance order, off-screen ones included, and
        // leaves the main light null and the SH empty. Ten lights give a block with eight.
        int n = std::min(std::min(GetMaxDeviceLights(), 8), count);
        size_t offset;
        ForwardLightsBlock* block =
            AppendBytes<ForwardLightsBlock>(buffer, sizeof(ForwardLightsBlock) + sizeof(void*) * n, offset);
        new (block) ForwardLightsBlock{SphericalHarmonicsL2(), nullptr, 0, n, 1.0f, 1.0f};
        const ActiveLight** out = const_cast<const ActiveLight**>(block->GetLights());
        for (int j = 0; j < n; ++j)
            out[j] = &active[lights[j].lightIndex];
        return offset;
    }

    ForwardLightsBlock header{SphericalHarmonicsL2(), nullptr, 0, 0, 1.0f, 1.0f};
    if (activeLights.hasMainLight && !activeLights.lights.empty())
    {
        const ActiveLight& first = active[0];
        // The first active light serves as main light only if it affects this object's layer and
        // has no cookie. On an object lit by probes, a mixed light is passed over as well.
        if ((first.cullingMask & layerBit) != 0 && !first.hasCookie && !(probeMain && first.bakeType == kLightBakeMixed))
            header.mainLight = &first;
    }
    // This is the base that the folded lights are added to further down, so it has to be set
    // before the walk.
    if (!usesProbes)
        header.sh = settings.ambientSH;
    // The walk's start cell is kept in the renderer between frames.
    else if (!GetRendererLightProbe(const_cast<BaseRenderer&>(renderer), transform.worldAABB, header.sh))
        header.sh = settings.ambientSH;

    // Additive lights, then vertex lights; at most count of each.
    LightPointerList additive(count), vertex(kMaxVertexLights);
    // Index into lights, not into additive; -1 means that no automatic light took the last pixel
    // slot.
    int lastAutoPixel = -1;
    for (int j = 0; j < count; ++j)
    {
        const ActiveLight& a = active[lights[j].lightIndex];
        const int mode = a.renderMode;
        // On a lightmapped object a realtime light passes both main light branches and goes on to
        // the pixel choice. If it gets no pixel slot it is dropped, since such objects take no
        // vertex or SH lights.
        const bool realtimeOnLightmapped = lightmapped && a.bakeType == kLightBakeRealtime;
        if (&a == &active[0] && header.mainLight && !realtimeOnLightmapped)
            continue;
        // With the main place still free, the first suitable directional light in the list takes
        // it. Later ones are treated like other lights.
        if (!header.mainLight && a.type == Light::kDirectional && mode != kLightRenderModeNotImportant && !a.hasCookie &&
            !realtimeOnLightmapped)
        {
            header.mainLight = &a;
            continue;
        }
        // Important lights ignore the pixel limit but still count towards it: with a limit of 2
        // and one important light first, a single automatic light fits. Without an additive pass
        // no light is drawn per pixel.
        bool pixel;
        if (mode == kLightRenderModeImportant)
            pixel = (flags & kForwardLightsNoAddPass) == 0;
        else if (mode == kLightRenderModeNotImportant)
            pixel = false;
        else
            pixel = additive.size() < settings.pixelLightCount && (flags & kForwardLightsNoAddPass) == 0;
        if (pixel)
        {
            additive.push_back(&a);
            // Only the automatic light that fills the last slot is remembered, as it is the one
            // that would switch to vertex lighting if its rank dropped.
            if (additive.size() == settings.pixelLightCount && mode != kLightRenderModeImportant)
                lastAutoPixel = j;
            continue;
        }
        if (lightmapped)
            continue;
        // Directional lights can't go per vertex, because the base pass publishes positions for
        // vertex lights. They go to the SH, as do lights beyond the fourth.
        if (a.type == Light::kDirectional || vertex.size() == kMaxVertexLights)
            AddLightToSH(transform, *a.light, header.sh, 1.0f);
        else
            vertex.push_back(&a);
    }

    // Blend the last automatic pixel light into vertex or SH lighting when the next light is
    // nearly as important, so lights do not pop as objects move.
    const int vertexCountBefore = vertex.size();
    bool pushedOut = false;
    const int p = lastAutoPixel;
    // The blend compares the light with both neighbours, so the first and last entries of the list
    // are left out.
    if (p >= 1 && p < count - 1)
    {
        const float d = lights[p - 1].importance - lights[p + 1].importance;
        if (d < kLightRenderModeBias)
        {
            // fade is the share the light keeps per pixel. Importances 5, 4, 3 give d = 2 and fade
            // = 1 / 2.001, about 0.5; as the next light catches up, fade goes to 0. The 0.001
            // keeps the division valid when all three are equal.
            float fade = std::clamp((lights[p].importance - lights[p + 1].importance) / (d + 0.001f), 0.0f, 1.0f);
            header.lastAddLightFade = fade;
            if (!lightmapped)
            {
                const ActiveLight& a = active[lights[p].lightIndex];
                if (a.type == Light::kDirectional)
                    AddLightToSH(transform, *a.light, header.sh, 1.0f - fade);
                else
                {
                    // Makes room for push_front, as the list has exactly four slots.
                    if (vertex.size() == kMaxVertexLights)
                    {
                        vertex.pop_back();
                        pushedOut = true;
                    }
                    // Takes additive.back() for lights[p], which holds as long as no important
                    // light follows it in the list. The light goes to the front because
                    // SetupForwardBaseLights gives slot 0 the rest of its weight.
                    vertex.push_front(additive.back());
                }
            }
        }
    }
    if (!vertex.empty())
    {
        header.lastVertexLightFade = 1.0f;
        // pushedOut takes one more off because the dropped light was still counted. Seven close
        // automatic lights with a pixel limit of 2 give 2 + 4 - 2 = 4, the index of the last
        // vertex light left, which is then faded by the same formula as above.
        const int q = additive.size() + vertexCountBefore - (pushedOut ? 2 : 1);
        if (q >= 1 && q < count - 1)
        {
            const float d = lights[q - 1].importance - lights[q + 1].importance;
            if (d < kLightRenderModeBias)
                header.lastVertexLightFade =
                    std::clamp((lights[q].importance - lights[q + 1].importance) / (d + 0.001f), 0.0f, 1.0f);
        }
    }

    // Both counts must be in place before GetSize, which works out the block's length from them.
    header.addLightCount = (int32_t)additive.size();
    header.vertexLightCount = (int32_t)vertex.size();
    size_t offset;
    ForwardLightsBlock* block = AppendBytes<ForwardLightsBlock>(buffer, header.GetSize(), offset);
    new (block) ForwardLightsBlock(header);
    const ActiveLight** out = const_cast<const ActiveLight**>(block->GetLights());
    // Additive pointers go first, since GetVertexLights finds the vertex ones by skipping
    // addLightCount entries.
    for (const ActiveLight* a : additive)
        *out++ = a;
    for (const ActiveLight* a : vertex)
        *out++ = a;
    return offset;
}

size_t ComputeVertexLightsForObject(dynamic_array<uint8_t>& buffer, const ObjectLight* lights, int count,
                                    const ActiveLights& activeLights)
{
    const int n = std::max(0, std::min(std::min(GetMaxDeviceLights(), 8), count));
    size_t offset;
    uint8_t* out = AppendBytes<uint8_t>(buffer, sizeof(void*) + sizeof(void*) * n, offset);
    const int32_t n32 = n;
    // The count fills only the first four bytes; clearing the whole slot gives the padding a
    // defined value and keeps the pointers behind it aligned.
    std::memset(out, 0, sizeof(void*));
    std::memcpy(out, &n32, sizeof(n32));
    const ActiveLight** pointers = reinterpret_cast<const ActiveLight**>(out + sizeof(void*));
    for (int j = 0; j < n; ++j)
        pointers[j] = &activeLights.lights[lights[j].lightIndex];
    return offset;
}

void SetLightKeyword(const Light& light)
{
    ShaderKeywordSet& keywords = GetGlobalShaderState().globalKeywords;
    // Clears the five lowest keyword bits first, so a keyword left there by the previous light
    // does not stay on beside this one.
    keywords.words[0] &= ~uint64_t(0x1F);
    keywords.Enable(light.GetLightKeyword());
}

void SetLightColorAndTexture(const Light& light, float fade)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    const ColorRGBA c = light.GetFinalColor() * fade;
    SetVector(device->GetBuiltinParamValues(), GetLightParams().lightColor0, Vector4f(c.r, c.g, c.b, c.a));
    Object* texture = PPtr<Object>(light.GetLightTexture()).Get();
    Prismor::PropertySheet* globals = GetGlobalShaderState().globalProperties;
    static const FastPropertyName kLightTexture0("_LightTexture0");
    // A light without a texture leaves the previously set one in place.
    if (texture && texture->IsDerivedFrom(Texture::kClassID) && globals)
        globals->SetTexture(kLightTexture0, static_cast<Texture*>(texture));
}

void SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    const LightParamIndices& params = GetLightParams();
    const ActiveLight* const* vertexLights = block.GetVertexLights();
    const int vertexCount = std::min<int>(block.vertexLightCount, kMaxVertexLights);
    ShaderKeywordSet& keywords = GetGlobalShaderState().globalKeywords;
    if (vertexCount > 0)
    {
        // Stored by component, not by light: x holds the x of all four lights. Unused slots keep
        // these values and get a black colour, so they add no light.
        float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0}, atten[4] = {1, 1, 1, 1};
        for (int i = 0; i < kMaxVertexLights; ++i)
        {
            Vector4f colour(0, 0, 0, 0);
            if (i < vertexCount)
            {
                const Light& light = *vertexLights[i]->light;
                float weight = 1.0f;
                // A blended light is drawn twice, so slot 0 gets what the additive pass leaves
                // over: with lastAddLightFade at 0.4 the weight is 0.6. This test comes first, so
                // a sole vertex light that is blended takes this weight and not
                // lastVertexLightFade.
                if (i == 0 && block.lastAddLightFade != 1.0f)
                    weight = 1.0f - block.lastAddLightFade;
                else if (i == vertexCount - 1)
                    weight = block.lastVertexLightFade;
                const Vector3f& p = light.GetWorldPosition();
                x[i] = p.x;
                y[i] = p.y;
                z[i] = p.z;
                atten[i] = LightAttenuationFactor(light.m_Range);
                const ColorRGBA c = light.GetFinalColor() * weight;
                colour = Vector4f(c.r, c.g, c.b, c.a);
            }
            values.SetVectorParam(kShaderVecLightColor0 + i, colour);
        }
        SetVector(values, params.lightPosX, Vector4f(x[0], x[1], x[2], x[3]));
        SetVector(values, params.lightPosY, Vector4f(y[0], y[1], y[2], y[3]));
        SetVector(values, params.lightPosZ, Vector4f(z[0], z[1], z[2], z[3]));
        SetVector(values, params.lightAtten, Vector4f(atten[0], atten[1], atten[2], atten[3]));
        keywords.Enable(kKeywordVertexLightOn);
    }
    else
        keywords.Disable(kKeywordVertexLightOn);

    if (!block.mainLight)
    {
        // A black colour is enough to switch the main light off; its position, matrix and keyword
        // keep their old values.
        SetVector(values, params.lightColor0, Vector4f(0, 0, 0, 0));
        return;
    }
    const Light& light = *block.mainLight->light;
    const Vector3f d = GetLightAxis(light, -1.0f);
    SetVector(values, params.worldSpaceLightPos0, Vector4f(d.x, d.y, d.z, 0));
    WriteLightMatrix(light, values, params.lightMatrix0);
    SetLightKeyword(light);
    SetLightColorAndTexture(light, 1.0f);
}

void SetupForwardAddLight(const Light& light, float fade)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    const LightParamIndices& params = GetLightParams();
    // The shader value holds a direction with w = 0 for directional lights and a position with w =
    // 1 for the others.
    if (light.m_Type == Light::kDirectional)
    {
        const Vector3f d = GetLightAxis(light, -1.0f);
        SetVector(values, params.worldSpaceLightPos0, Vector4f(d.x, d.y, d.z, 0));
    }
    else
    {
        const Vector3f& p = light.GetWorldPosition();
        SetVector(values, params.worldSpaceLightPos0, Vector4f(p.x, p.y, p.z, 1));
    }
    WriteLightMatrix(light, values, params.lightMatrix0);
    SetLightKeyword(light);
    SetLightColorAndTexture(light, fade);
}

void SetupVertexLights(int count, const ActiveLight* const* lights)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    const int n = std::max(0, std::min(count, GetMaxDeviceLights()));
    for (int i = 0; i < n; ++i)
    {
        GfxVertexLight record;
        FillVertexLightParams(*lights[i]->light, record);
        const ColorRGBA& c = lights[i]->light->GetFinalColor();
        const float fade = lights[i]->fade;
        // Replaces the colour written by FillVertexLightParams with the faded one and sets alpha
        // to 1.
        record.color = Vector4f(c.r * fade, c.g * fade, c.b * fade, 1.0f);
        device->SetLight(i, record);
    }
    // Slots 0 to n - 1 were just written. The call is made for n = 0 too, so an empty list does
    // not keep the lights of the previous object.
    device->DisableLights(n);
}
