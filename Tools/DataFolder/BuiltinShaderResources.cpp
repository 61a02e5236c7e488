// Packing of the built-in shaders into the built-in resource file.
#include "Tools/DataFolder/BuiltinShaderResources.h"

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
const char* const kSpriteShader = "Sprites-Default.shader";
const char* const kSpriteMaterial = "Sprites-Default.mat";
const int kSoftCookieSize = 64;

} // namespace

// Both the name and the class must match, since one name can cover several objects: "Arial.ttf" is
// asked for as a font, a material and a texture. The first match wins, and the packing functions
// take 0 as having no place to store the object.
int64_t BuiltinResourceLocalIdentifier(const char* name, int classID)
{
    BuiltinResourceTable& table = GetBuiltinResources();
    if (!table.IsReady())
        table.InitializeResources();
    for (const BuiltinResourceEntry& entry : table.GetEntries())
        if (entry.classID == classID && std::string(entry.name) == name)
            return entry.localIdentifier;
    return 0;
}

int64_t DefaultSpriteMaterialLocalIdentifier()
{
    return BuiltinResourceLocalIdentifier(kSpriteMaterial, Velto::Material::kClassID);
}

void AddBuiltinShaderResources(SerializedFileWriter& writer, std::vector<Object*>& made)
{
    // Remembered during the loop, because the sprite material can be made only once its shader
    // exists.
    Shader* sprite = nullptr;
    for (const BuiltinShaderText& t : GetBuiltinShaderTexts())
    {
        const int64_t local = BuiltinResourceLocalIdentifier(t.resourceName.c_str(), Shader::kClassID);
        // Tested before the text is parsed, so no shader is created that would not reach made.
        if (local == 0)
            continue;
        Shader* shader = Shader::CreateFromText(t.text.c_str());
        // A text that gives no shader is passed over without a report; the caller sees only that
        // the object is absent.
        if (!shader)
            continue;
        // The stored name is the file name the table finds it by; the text gives its shader name.
        shader->NamedObject::SetName(t.resourceName.c_str());
        made.push_back(shader);
        writer.AddObject(local, *shader);
        if (t.resourceName == kSpriteShader)
            sprite = shader;
    }
    const int64_t materialLocal = DefaultSpriteMaterialLocalIdentifier();
    // The material is stored only when its shader was, so it does not end up referring to a shader
    // the file lacks.
    if (sprite && materialLocal != 0)
    {
        Velto::Material* material = Velto::Material::CreateMaterial(sprite, 0);
        material->SetName("Sprites-Default");
        made.push_back(material);
        writer.AddObject(materialLocal, *material);
    }
}

void AddBuiltinTextureResources(SerializedFileWriter& writer, std::vector<Object*>& made)
{
    const int64_t local = BuiltinResourceLocalIdentifier("Soft.psd", Texture2D::kClassID);
    if (local == 0)
        return;
    Texture2D* soft = CreateSoftCookieTexture(kSoftCookieSize);
    made.push_back(soft);
    writer.AddObject(local, *soft);
}

bool WriteBuiltinShaderResourceFile(const std::string& path, std::string& error)
{
    std::vector<Object*> made;
    bool written;
    {
        // The inner scope ends the writer before the objects it was given are deleted below.
        SerializedFileWriter writer;
        AddBuiltinShaderResources(writer, made);
        written = writer.WriteToFile(path);
    }
    // Newest first: the material goes before the shader it refers to. This runs whether or not the
    // file was written.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DeleteObject(*it);
    if (!written)
        error = "cannot write " + path;
    return written;
}
