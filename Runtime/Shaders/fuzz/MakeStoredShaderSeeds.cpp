// Writes the seed corpus of the stored shader objects target with the engine's own writer: a
// shader, a material and a registry, each as a native stream, a byte-swapped stream and a
// converting read. Usage: fuzz_shaders_seeds <corpus folder>.
#include <cstdio>
#include <string>

#include "Runtime/BaseClasses/Core/ClassRegistry.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
Bytes WriteObject(Object& object)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite transfer(0);
    transfer.GetCachedWriter().InitWrite(blocks);
    object.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    Bytes bytes(MemoryLabel::TempAlloc);
    bytes.resize_uninitialized(blocks.GetFileLength());
    for (uint64_t at = 0; at < bytes.size(); at += BlockMemoryCacheWriter::kBlockSize)
    {
        const uint64_t left = bytes.size() - at;
        const uint64_t block = BlockMemoryCacheWriter::kBlockSize;
        const uint64_t n = left < block ? left : block;
        memcpy(bytes.data() + at, blocks.GetCacheBlocks()[at / BlockMemoryCacheWriter::kBlockSize], n);
    }
    return bytes;
}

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
    const Bytes native = WriteObject(object);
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
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    InitBuiltinShaderKeywords();
    RegisterLinkedClasses();
    RegisterEngineRenamedFields();
    RegisterBasicConversions();
    RegisterAllClasses();
    InitializeAllClasses();
    const std::string folder = argv[1];

    Shader* sprite = Shader::CreateFromText(FindBuiltinShaderText("Sprites-Default.shader"));
    WriteSeeds(folder, *sprite, 0, "shader-sprite");
    Shader* small = Shader::CreateFromText("Shader \"Seeds/Small\" { Properties { _Color (\"C\", Color) = (1,0,0,1) } "
                                           "SubShader { Tags { \"Queue\"=\"Transparent+1\" } Pass { Blend [_Src] One "
                                           "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\" } } Program \"fp\" { "
                                           "SubProgram \"gles \" { \"!!GLES\" } } } } Fallback \"Diffuse\" }");
    WriteSeeds(folder, *small, 0, "shader-small");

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
