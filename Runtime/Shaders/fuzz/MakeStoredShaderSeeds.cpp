// Writes the seed corpus of the stored shader objects target with the engine's own writer: a
// shader, a material and a registry, each as a native stream, a byte-swapped stream and a
// converting read. Usage: fuzz_shaders_seeds <corpus folder>.
#include <cstdio>
#include <string>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
void Put(const std::string& folder, const std::string& name, int which, int kind, const Bytes& bytes)
{
    const std::string path = folder + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    const uint8_t head[2] = {uint8_t(which), uint8_t(kind)};
    fwrite(head, 1, 2, f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void WriteSeeds(const std::string& folder, Object& object, int which, const char* name)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(object, tree, 0);
    // The swapped copy is made by the serialization tests' helper, which works on their byte arrays.
    const std::vector<uint8_t> written = FuzzWriteObject(object);
    Bytes native(MemoryLabel::TempAlloc);
    native.assign(written.data(), written.data() + written.size());
    Put(folder, std::string(name) + "-stream", which, 0, native);
    Put(folder, std::string(name) + "-swapped", which, 1, SwappedCopy(tree, native));
    Put(folder, std::string(name) + "-converting", which, 2, native);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    (void)&RegisterClass_Shader;
    (void)&RegisterClass_Material;
    (void)&RegisterClass_ScriptMapper;
    StartFuzzObjectClasses(&InitBuiltinShaderKeywords);
    const std::string folder = argv[1];

    Shader* sprite = Shader::CreateFromText(FindBuiltinShaderText("Sprites-Default.shader"));
    WriteSeeds(folder, *sprite, 0, "shader-sprite");
    Shader* small = Shader::CreateFromText("Shader \"Seeds/Small\" { Properties { _Color (\"C\", Color) = (1,0,0,1) } "
                                           "SubShader { Tags { \"Queue\"=\"Transparent+1\" } Pass { Blend [_Src] One "
                                           "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\" } } Program \"fp\" { "
                                           "SubProgram \"gles \" { \"!!GLES\" } } } } Fallback \"Diffuse\" }");
    WriteSeeds(folder, *small, 0, "shader-small");
    // Metal snippets beside the OpenGL ES ones: a vertex and a fragment function, one of them
    // without its entry point.
    Shader* metal = Shader::CreateFromText(
        "Shader \"Seeds/Metal\" { SubShader { Pass { Program \"vp\" { SubProgram \"metal \" { \"metal_vs\n"
        "#include <metal_stdlib>\nvertex float4 xlatMtlMain(uint v [[vertex_id]]) { return float4(0); }\" } "
        "SubProgram \"gles \" { \"!!GLES\" } } Program \"fp\" { SubProgram \"metal \" { \"metal_fs\n"
        "fragment half4 otherEntry() { return half4(1); }\" } SubProgram \"gles \" { \"!!GLES\" } } } } }");
    WriteSeeds(folder, *metal, 0, "shader-metal");

    Velto::Material* material = Velto::Material::CreateMaterial(sprite, 0);
    material->SetShaderKeywords("SEED_A SEED_B");
    material->SetTag(Prismor::GetTagID("RenderType"), Prismor::GetTagID("Opaque"));
    material->SetFloat(FastPropertyName("_Cutoff"), 0.25f);
    WriteSeeds(folder, *material, 1, "material-sprite");
    Velto::Material* empty = Velto::Material::CreateFromCode(4);
    WriteSeeds(folder, *empty, 1, "material-empty");

    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    mapper->AddShader(sprite, "Sprites/Default");
    mapper->AddShader(small, "Legacy Shaders/Diffuse");
    mapper->m_PreloadShaders = true;
    WriteSeeds(folder, *mapper, 2, "registry");
    return 0;
}
