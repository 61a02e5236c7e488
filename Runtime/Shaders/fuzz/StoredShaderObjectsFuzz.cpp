// Fuzz target of the stored shader objects: a shader asset, a material and the shader name
// registry as stored data delivers them. Input: byte 0 picks the class (0 shader, 1 material,
// 2 registry), byte 1 the read (0 native stream, 1 byte-swapped stream, 2 converting read over the
// class's own type tree); the rest is the stored data. After the read the object is woken and
// used; a material is written and read again and must keep its CRC.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
void ExerciseShader(Shader& shader)
{
    VELTO_FUZZ_CHECK(shader.GetName() != nullptr, "a shader has a name");
    if (Prismor::ShaderData* data = shader.GetShaderData())
    {
        VELTO_FUZZ_CHECK(data->activeSubShaderIndex >= 0, "the active sub-shader index is not negative");
        VELTO_FUZZ_CHECK(data->subShaders.empty() || size_t(data->activeSubShaderIndex) < data->subShaders.size(),
                         "the active sub-shader exists");
        for (size_t i = 0; i < data->subShaders.size(); ++i)
            shader.GetShadowCasterPassToUse(int(i));
    }
    Velto::Material* material = Velto::Material::CreateMaterial(&shader, 0);
    material->GetPassCount();
    material->GetActualRenderQueue();
    DeleteObject(material);
}

void ExerciseMaterial(Velto::Material& material)
{
    material.GetPassCount();
    material.GetColor(FastPropertyName("_Color"));
    material.SetFloat(FastPropertyName("_Cutoff"), 0.5f);
    const uint32_t crc = material.ComputeCRC();
    const std::vector<uint8_t> bytes = FuzzWriteObject(material);
    Velto::Material* copy = Velto::Material::CreateFromCode(4);
    FuzzStreamInto<StreamRead>(*copy, bytes.data(), bytes.size());
    copy->Awake(kDidLoadFromDisk);
    VELTO_FUZZ_CHECK(copy->ComputeCRC() == crc, "a written material reads back with its CRC");
    VELTO_FUZZ_CHECK(copy->GetShaderKeywords() == material.GetShaderKeywords(), "keywords read back");
    DeleteObject(copy);
}

void ExerciseRegistry(ScriptMapper& mapper)
{
    NameToObjectMap& map = mapper.GetShaders();
    VELTO_FUZZ_CHECK(map.GetNameToObject().size() == map.GetObjectToName().size(), "one name entry per shader");
    int looked = 0;
    for (const auto& entry : map.GetObjectToName())
    {
        if (++looked > 8)
            break;
        mapper.FindShader(entry.second.c_str());
    }
    mapper.FindShader("Diffuse");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_Shader, &RegisterClass_Material, &RegisterClass_ScriptMapper});
    StartFuzzObjectClasses(&InitBuiltinShaderKeywords);
    QuietFuzzLog();
    // The default runtime shader exists before stored shaders wake, as after graphics start-up.
    Shader::GetErrorShader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int which = data[0] % 3;
    const int kind = data[1] % 3;
    GuardedBuffer stored(data + 2, size - 2, GuardedBuffer::kGuardEnd);

    static const int kClasses[] = {Shader::kClassID, Velto::Material::kClassID, ScriptMapper::kClassID};
    Object* object = Object::Produce(kClasses[which], 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    VELTO_FUZZ_CHECK(object != nullptr, "the object is produced");
    FuzzReadInto(*object, kind, stored.Data(), stored.Size());
    object->CheckConsistency();
    object->Awake(kDidLoadFromDisk);
    if (which == 0)
        ExerciseShader(*static_cast<Shader*>(object));
    else if (which == 1)
        ExerciseMaterial(*static_cast<Velto::Material*>(object));
    else
        ExerciseRegistry(*static_cast<ScriptMapper*>(object));
    DeleteObject(object);
    return 0;
}
