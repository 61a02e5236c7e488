// The renderers' animation bindings: material slots, material property values through the
// renderer's property block, and the sprite of a sprite renderer.
#include "Runtime/Filters/Renderer/RendererAnimationBinding.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/BaseClasses/GlobalIlluminationModule.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// Translates animation curve names into compact bindings and moves curve values into and out of
// renderers. AttributeFromName parses a name into a 32-bit attribute; ResolveTarget turns that
// into an address for one component and reports what kind of value it holds; the read and write
// methods then work from the resulting target without parsing again. Material values are written
// to the renderer's property block, so its materials stay unchanged, and reads try that block
// before the materials. The register functions attach the static binding objects to their class
// IDs.
constexpr int kRendererClassID = 25;
constexpr int kMaterialClassID = 21;
constexpr int kSpriteRendererClassID = 212;
constexpr int kSpriteClassID = 213;
constexpr int kSkinnedMeshRendererClassID = 137;
// Real-time lightmap indices above this mean "none" (0xFFFE, 0xFFFF).
constexpr int kLastRealtimeLightmapIndex = 0xFFFD;
// The low 28 bits hold the property name, first as a hash and after resolving as an index. Bits 28
// and 29 hold the component, bits 30 and 31 the kind.
constexpr uint32_t kNameMask = 0x0FFFFFFFu;

// These values are packed into two bits of the attribute, so they must stay within 0 to 3 and
// agree between parsing, reading and writing.
enum MaterialPropertyKind
{
    kVectorComponent = 0,
    kColorComponent = 1,
    kFloatProperty = 2,
};

// Registration passes the addresses of these objects, so they have static lifetime.
RendererAnimationBinding s_MaterialSlots;
RendererMaterialAnimationBinding s_MaterialProperties;
SpriteRendererAnimationBinding s_Sprite;
BlendshapePropertyBinding s_BlendShapes;

// The unchecked cast relies on these bindings being registered for the Renderer class only.
Renderer& RendererOf(const CurveTarget& target) { return *static_cast<Renderer*>(target.targetObject); }
} // namespace

// ---------------------------------------------------------------------------------------------
// Material slots

bool RendererAnimationBinding::AttributeFromName(const char* name, bool isPPtrCurve, GenericBinding& binding) const
{
    static const char kPrefix[] = "m_Materials.Array.data[";
    // Accepts object-reference curves only: "m_Materials.Array.data[2]" gives attribute 2. The
    // length excludes the terminating zero, so this is a prefix test.
    if (!isPPtrCurve || strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0 || !strchr(name, ']'))
        return false;
    const long index = strtol(name + sizeof(kPrefix) - 1, nullptr, 10);
    if (index == -1)
        return false;
    binding.attribute = uint32_t(index);
    return true;
}

// The slot is not range-checked here, since the material count can change after binding; the read
// and write methods check it each time. The result names the class of the referenced objects.
int32_t RendererAnimationBinding::ResolveTarget(Object&, const GenericBinding& binding, uintptr_t& value) const
{
    value = binding.attribute;
    return kMaterialClassID;
}

int32_t RendererAnimationBinding::ReadObjectReference(const CurveTarget& target) const
{
    Renderer& renderer = RendererOf(target);
    // A slot that does not exist reads as instance ID 0.
    return target.address < uintptr_t(renderer.GetMaterialCount()) ? renderer.GetMaterialID(int(target.address)) : 0;
}

void RendererAnimationBinding::WriteObjectReference(const CurveTarget& target, int32_t instanceID) const
{
    // Animation never changes the number of slots.
    Renderer& renderer = RendererOf(target);
    if (target.address < uintptr_t(renderer.GetMaterialCount()))
        renderer.SetMaterial(instanceID, int(target.address));
}

// ---------------------------------------------------------------------------------------------
// Material property values

bool RendererMaterialAnimationBinding::AttributeFromName(const char* name, bool isPPtrCurve,
                                                         GenericBinding& binding) const
{
    static const char kPrefix[] = "material.";
    if (isPPtrCurve || strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0)
        return false;
    const char* rest = name + sizeof(kPrefix) - 1;
    // Splits at the first dot: "material._Color.g" gives property "_Color", colour kind, component
    // 1. Without a dot the property is a plain float.
    const char* dot = strchr(rest, '.');
    std::string property = dot ? std::string(rest, size_t(dot - rest)) : std::string(rest);
    uint32_t kind = kFloatProperty;
    uint32_t component = 0;
    if (dot)
    {
        // Exactly one letter must follow the dot. The empty suffix has to be refused before
        // strchr, which would match the terminating zero and yield component 4.
        if (dot[1] == '\0' || dot[2] != '\0')
            return false;
        static const char kColor[] = "rgba";
        static const char kVector[] = "xyzw";
        const char* c = strchr(kColor, dot[1]);
        const char* v = strchr(kVector, dot[1]);
        if (c)
        {
            kind = kColorComponent;
            component = uint32_t(c - kColor);
        }
        else if (v)
        {
            kind = kVectorComponent;
            component = uint32_t(v - kVector);
        }
        else
            return false;
    }
    // The local itself is not used again; the call makes the name known so that ResolveTarget can
    // find it by its hash.
    FastPropertyName registered;
    registered.Init(property.c_str());
    // For the blue component of a colour the top bits are 0x40000000 | 0x20000000, so the
    // attribute starts with hex digit 6; a float property starts with 8.
    binding.attribute = (kind << 30) | (component << 28) | (GetPropertyNameHash(property.c_str()) & kNameMask);
    return true;
}

int32_t RendererMaterialAnimationBinding::ResolveTarget(Object&, const GenericBinding& binding, uintptr_t& value) const
{
    const int32_t name = FastPropertyName::FindByHash(binding.attribute & kNameMask);
    // Swaps the hash for the name's index and keeps kind and component. Masking stops the index
    // from spilling into those four bits.
    value = (uint32_t(name) & kNameMask) | (binding.attribute & ~kNameMask);
    return kBindFloatValue;
}

float RendererMaterialAnimationBinding::ReadFloat(const CurveTarget& target) const
{
    Renderer& renderer = RendererOf(target);
    FastPropertyName name;
    name.index = int32_t(target.address & kNameMask);
    const uint32_t kind = uint32_t(target.address >> 30) & 3u;
    const int component = int(target.address >> 28) & 3;
    // Reading never makes a property block.
    if (const ShaderPropertyBlock* block = renderer.GetCustomProperties())
    {
        ColorRGBA color;
        if (kind == kVectorComponent)
        {
            if (const float* v = block->FindVector(name))
                return v[component];
        }
        else if (kind == kColorComponent)
        {
            if (block->GetColor(name, color))
                return color.GetPtr()[component];
        }
        else if (const float* f = block->FindFloat(name))
            return *f;
    }
    // With no value in the block, the first material that has the property decides; later ones are
    // not asked. If none has it, the result is 0.
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        Velto::Material* material = renderer.GetMaterial(i);
        if (material == nullptr || !material->HasProperty(name))
            continue;
        return kind == kFloatProperty ? material->GetFloat(name) : material->GetColor(name).GetPtr()[component];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::WriteFloat(const CurveTarget& target, float value) const
{
    // Creates the block when there is none and signals the change to the scene, so each write
    // reaches the renderer's record.
    ShaderPropertyBlock& block = RendererOf(target).GetOrCreatePropertyBlock();
    FastPropertyName name;
    name.index = int32_t(target.address & kNameMask);
    const uint32_t kind = uint32_t(target.address >> 30) & 3u;
    const int component = int(target.address >> 28) & 3;
    if (kind == kVectorComponent)
        block.SetVectorComponent(name, 4, component, value);
    else if (kind == kColorComponent)
        block.SetColorComponent(name, 4, component, value);
    else
        block.SetFloat(name, value);
    // Must follow the setter, so that the hash reflects the new value.
    block.ComputeHash();

    // Curves drive r, g and b one by one: global illumination follows the blue one.
    if (component != 2)
        return;
    // Looked up once, on the first write that gets this far.
    static const int32_t emission = FastPropertyName("_EmissionColor").index;
    Renderer& renderer = RendererOf(target);
    IRealtimeGI* gi = GetIRealtimeGI();
    // Updates go out only for the emission colour, with a global illumination module present and a
    // real-time lightmap index of at most 0xFFFD.
    if (name.index != emission || gi == nullptr || renderer.m_LightmapIndexDynamic > kLastRealtimeLightmapIndex)
        return;
    // The whole colour is read back from the block, since the curve supplied just one component.
    ColorRGBA color;
    if (block.GetColor(name, color))
        gi->UpdateRendererEmission(renderer, color);
}

// ---------------------------------------------------------------------------------------------
// Sprites

bool SpriteRendererAnimationBinding::AttributeFromName(const char* name, bool isPPtrCurve, GenericBinding& binding) const
{
    if (!isPPtrCurve || strcmp(name, "m_Sprite") != 0)
        return false;
    // There is only one sprite to animate, so the attribute carries no information.
    binding.attribute = 0;
    return true;
}

// Leaves the address untouched, because reading and writing a sprite use only the target object.
int32_t SpriteRendererAnimationBinding::ResolveTarget(Object&, const GenericBinding&, uintptr_t&) const
{
    return kSpriteClassID;
}

int32_t SpriteRendererAnimationBinding::ReadObjectReference(const CurveTarget& target) const
{
    return static_cast<SpriteRenderer*>(target.targetObject)->GetSprite().GetInstanceID();
}

void SpriteRendererAnimationBinding::WriteObjectReference(const CurveTarget& target, int32_t instanceID) const
{
    static_cast<SpriteRenderer*>(target.targetObject)->SetSprite(PPtr<Sprite>(instanceID));
}

// ---------------------------------------------------------------------------------------------
// Blend-shape weights

namespace
{
const char kBlendShapePrefix[] = "blendShape.";
const char kBlendShapeWeightsPath[] = "m_BlendShapeWeights.Array.data[";

// The checked cast serves the calls that may get any object; ReadFloat and WriteFloat cast
// directly, as resolving has already refused other types.
SkinnedMeshRenderer* AsSkinnedMeshRenderer(Object& o)
{
    return o.IsDerivedFrom<SkinnedMeshRenderer>() ? static_cast<SkinnedMeshRenderer*>(&o) : nullptr;
}
} // namespace

bool BlendshapePropertyBinding::AttributeFromName(const char* name, bool isPPtrCurve, GenericBinding& binding) const
{
    if (isPPtrCurve || strncmp(name, kBlendShapePrefix, sizeof(kBlendShapePrefix) - 1) != 0)
        return false;
    // Stores a hash of the channel name and not its position, so the same curve can bind to meshes
    // that order their channels differently.
    binding.attribute = GetNameCrc32(name + sizeof(kBlendShapePrefix) - 1);
    return true;
}

int32_t BlendshapePropertyBinding::ResolveTarget(Object& component, const GenericBinding& binding, uintptr_t& value) const
{
    SkinnedMeshRenderer* renderer = AsSkinnedMeshRenderer(component);
    Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
    // Without a mesh there are no channels to search, so the curve stays unbound, as it does for
    // an unknown name.
    if (!mesh)
        return kBindFailed;
    const int channel = mesh->GetBlendShapeData().GetChannelIndexByHash(binding.attribute);
    if (channel < 0)
        return kBindFailed;
    // The address is a channel index of the mesh in use at this moment; a mesh with another
    // channel order needs a new resolve.
    value = uintptr_t(channel);
    return kBindFloatValue;
}

float BlendshapePropertyBinding::ReadFloat(const CurveTarget& target) const
{
    return static_cast<SkinnedMeshRenderer*>(target.targetObject)->GetBlendShapeWeight(uint32_t(target.address));
}

void BlendshapePropertyBinding::WriteFloat(const CurveTarget& target, float value) const
{
    static_cast<SkinnedMeshRenderer*>(target.targetObject)->SetBlendShapeWeight(uint32_t(target.address), value);
}

// Converts a serialized path to a curve name: if channel 3 is called "smile",
// "m_BlendShapeWeights.Array.data[3]" becomes "blendShape.smile". An empty string reports that no
// conversion was possible.
std::string BlendshapePropertyBinding::AttributeFromPropertyPath(Object& target, const char* path) const
{
    if (strncmp(path, kBlendShapeWeightsPath, sizeof(kBlendShapeWeightsPath) - 1) != 0)
        return std::string();
    const char* digits = path + sizeof(kBlendShapeWeightsPath) - 1;
    // strtoul would accept blanks and signs and wrap "-1" to a huge number, so the first character
    // has to be a digit.
    if (*digits < '0' || *digits > '9')
        return std::string();
    const unsigned long n = strtoul(digits, nullptr, 10);
    SkinnedMeshRenderer* renderer = AsSkinnedMeshRenderer(target);
    Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
    // Checked before the name lookup, so GetChannelName only gets an existing channel.
    if (!mesh || n >= (unsigned long)mesh->GetBlendShapeChannelCount())
        return std::string();
    return std::string(kBlendShapePrefix) + mesh->GetBlendShapeData().GetChannelName(int(n));
}

// Prints the attribute directly as the array index, so 3 gives
// "m_BlendShapeWeights.Array.data[3]"; no name hash is looked up here.
std::string BlendshapePropertyBinding::PropertyPathFromAttribute(const GenericBinding& bound) const
{
    return std::string(kBlendShapeWeightsPath) + std::to_string(bound.attribute) + "]";
}

void RegisterSkinnedMeshRendererAnimationBinding()
{
    RegisterAnimationBindingWithModule(kSkinnedMeshRendererClassID, kSkinnedMeshBlendShapeBinding, &s_BlendShapes);
}

void ForgetSkinnedMeshRendererAnimationBinding() { ForgetPendingAnimationBinding(&s_BlendShapes); }

// Called from Renderer::InitializeClass. Both bindings share one class ID, so distinct binding IDs
// keep them apart.
void RegisterRendererAnimationBindings()
{
    RegisterAnimationBindingWithModule(kRendererClassID, kRendererMaterialSlotBinding, &s_MaterialSlots);
    RegisterAnimationBindingWithModule(kRendererClassID, kRendererMaterialPropertyBinding, &s_MaterialProperties);
}

void RegisterSpriteRendererAnimationBinding()
{
    RegisterAnimationBindingWithModule(kSpriteRendererClassID, kSpriteRendererSpriteBinding, &s_Sprite);
}
