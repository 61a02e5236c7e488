// Fuzz target of the renderers' animation bindings, whose attribute texts and property paths come
// from animation clips. Byte 0 picks the binding (material slots, material properties, sprite,
// blend shapes), byte 1 the curve kind (bit 0: object reference) and whether the bound value is
// then written (bit 1); the rest is the attribute text, and after a 0 byte a property path.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/RendererAnimationBinding.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Turns each input into one animation binding, one target renderer and two strings, then drives
// the binding from name to attribute, target, reads and optional writes, and back to a property
// path. LLVMFuzzerInitialize must run first, because it installs the device and produces the
// renderers and mesh these pointers name. Those objects and the four stateless-looking entry
// points below are shared by all inputs, so each run ends by checking limits fixed at start-up and
// dropping the property block and recorded calls.
RecordingGfxDevice* s_Device = nullptr;
MeshRenderer* s_MeshRenderer = nullptr;
SpriteRenderer* s_SpriteRenderer = nullptr;
SkinnedMeshRenderer* s_Skinned = nullptr;
Mesh* s_Mesh = nullptr;

RendererAnimationBinding s_Slots;
RendererMaterialAnimationBinding s_Properties;
SpriteRendererAnimationBinding s_Sprite;
BlendshapePropertyBinding s_BlendShapes;

// Adds one channel with a single frame of an empty shape at full weight 100. The name and its CRC
// are stored together and have to agree.
void AddChannel(BlendShapeData& shapes, const char* name)
{
    MeshBlendShapeChannel ch;
    ch.name = name;
    ch.nameHash = GetNameCrc32(name);
    // Read before the shape is pushed, so it is the index the new shape will get: 0 for the first
    // channel, 1 for the second.
    ch.frameIndex = int32_t(shapes.shapes.size());
    ch.frameCount = 1;
    shapes.channels.push_back(ch);
    shapes.shapes.push_back(MeshBlendShape());
    shapes.fullWeights.push_back(100);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_Mesh, &RegisterClass_SpriteRenderer, &RegisterClass_MeshRenderer,
                             &RegisterClass_SkinnedMeshRenderer});
    StartFuzzObjectClasses();
    s_Device = new RecordingGfxDevice();
    SetRealGfxDevice(s_Device);
    SetGfxDevice(s_Device);
    s_MeshRenderer = Object::Produce<MeshRenderer>();
    // Three slots are the fixed count that every run checks again at its end.
    s_MeshRenderer->SetMaterialCount(3);
    s_SpriteRenderer = Object::Produce<SpriteRenderer>();
    s_Mesh = Object::Produce<Mesh>();
    const Vector3f v[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    s_Mesh->SetVertices(v, 3);
    AddChannel(s_Mesh->GetBlendShapeData(), "bulge");
    AddChannel(s_Mesh->GetBlendShapeData(), "flat");
    s_Skinned = Object::Produce<SkinnedMeshRenderer>();
    // The mesh already has its vertices and both channels when the renderer receives it.
    s_Skinned->SetMesh(s_Mesh);
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both selector bytes are needed; with exactly two bytes the attribute and path are simply
    // empty.
    if (size < 2)
        return 0;
    const int which = data[0] % 4;
    const bool reference = data[1] & 1;
    const bool write = data[1] & 2;
    // The copy gives the bytes a terminator, which the raw input lacks, so c_str() can be used
    // below.
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t zero = rest.find('\0');
    const std::string attribute = rest.substr(0, zero);
    // A 0 in last place leaves the pointer on the string's own terminator, giving an empty path.
    // The path also stops at a second 0: the bytes a, 0, b, 0, c give attribute "a" and path "b".
    const std::string path = zero == std::string::npos ? std::string() : std::string(rest.c_str() + zero + 1);

    const IAnimationBinding* bindings[] = {&s_Slots, &s_Properties, &s_Sprite, &s_BlendShapes};
    // Parallel to the bindings array, so one index picks a binding with a renderer of its kind; a
    // first byte of 7 gives 7 % 4 = 3, blend shapes on the skinned renderer.
    Renderer* targets[] = {s_MeshRenderer, s_MeshRenderer, s_SpriteRenderer, s_Skinned};
    const IAnimationBinding& binding = *bindings[which];
    Renderer& target = *targets[which];

    GenericBinding generic;
    if (binding.AttributeFromName(attribute.c_str(), reference, generic))
    {
        uintptr_t value = 0;
        const int32_t kind = binding.ResolveTarget(target, generic, value);
        if (kind != kBindFailed)
        {
            // The resolved value travels in the address field. The returned kind is used only to
            // detect failure.
            CurveTarget t;
            t.address = value;
            t.kind = kFirstCustomTarget;
            t.binding = const_cast<IAnimationBinding*>(&binding);
            t.targetObject = &target;
            binding.ReadFloat(t);
            // Both read forms run whatever curve kind was asked for, so a binding has to cope with
            // the form it does not serve.
            binding.ReadObjectReference(t);
            if (write)
            {
                binding.WriteFloat(t, 0.5f);
                binding.WriteObjectReference(t, 0);
            }
        }
        GenericBinding bound;
        // The reverse lookup gets the resolved value, cut to 32 bits, as its attribute; after a
        // failed resolve it gets whatever value holds then, 0 if untouched.
        bound.attribute = uint32_t(value);
        binding.PropertyPathFromAttribute(bound);
    }
    // Paths of every binding against every target, including the ones of other kinds.
    for (Renderer* other : {static_cast<Renderer*>(s_MeshRenderer), static_cast<Renderer*>(s_SpriteRenderer),
                            static_cast<Renderer*>(s_Skinned)})
    {
        const std::string back = binding.AttributeFromPropertyPath(*other, path.c_str());
        // Only the blend-shape binding is held to this. The 11 is the length of "blendShape." with
        // its dot.
        if (which == 3 && !back.empty())
            VELTO_FUZZ_CHECK(other == s_Skinned && back.compare(0, 11, "blendShape.") == 0,
                             "a blend-shape path names a channel of the skinned renderer's mesh");
    }
    VELTO_FUZZ_CHECK(s_MeshRenderer->GetMaterialCount() == 3, "animation never changes the material count");
    // Two is the number of channels added at start-up.
    VELTO_FUZZ_CHECK(s_Skinned->GetBlendShapeWeights().size() <= 2, "weights stay within the mesh's channels");
    s_MeshRenderer->ClearPropertyBlock();
    // The device outlives the run, so its call record would otherwise grow with every input.
    s_Device->calls.clear();
    return 0;
}
