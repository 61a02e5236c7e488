/*
 * Builds a texture, a material and a font object from an installed font file and hands them to the
 * writer. The identifiers are looked up and the file is read first, so each early return leaves
 * both the writer and made untouched. After that the order follows the references: the material
 * takes the texture's instance ID, and the font takes those of both.
 */
#include "Tools/DataFolder/BuiltinFontResources.h"

#include <cstring>

#include "Platform/Shell/PlatformServices.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Tools/DataFolder/BuiltinShaderResources.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using TextRenderingPrivate::Font;

namespace
{
const char* const kBuiltinFontName = "Arial.ttf";
const char* const kFontShader = "Font.shader";
// The size the built-in font's metrics are computed at; texts ask for their own sizes.
const int kBuiltinFontSize = 16;
} // namespace

// An empty path is taken by the caller as a font file that cannot be read.
std::string BuiltinFontFilePath()
{
    return GetSystemFontPath("DejaVu Sans");
}

bool AddBuiltinFontResources(SerializedFileWriter& writer, std::vector<Object*>& made, std::string& error)
{
    // One name stands for three entries of the table, told apart by class ID alone.
    const int64_t fontLocal = BuiltinResourceLocalIdentifier(kBuiltinFontName, Font::kClassID);
    const int64_t materialLocal = BuiltinResourceLocalIdentifier(kBuiltinFontName, Velto::Material::kClassID);
    const int64_t textureLocal = BuiltinResourceLocalIdentifier(kBuiltinFontName, Texture2D::kClassID);
    // If one of the three entries is absent nothing is packed and the call still succeeds, so a
    // font is not stored without its material or texture.
    if (fontLocal == 0 || materialLocal == 0 || textureLocal == 0)
        return true;
    const std::string path = BuiltinFontFilePath();
    std::string bytes;
    // An existing but empty file fails as well, since it would give a font without glyph data.
    if (path.empty() || !ReadStringFromFile(&bytes, path.c_str()) || bytes.empty())
    {
        error = "cannot read the built-in font file (DejaVu Sans, from fonts-dejavu-core)";
        return false;
    }
    // Made holds objects of several classes, so the class ID is tested before the cast. The search
    // runs to the end, so the last shader of that name wins.
    Shader* shader = nullptr;
    // Found by the file name it is stored under; its own name is the one its text gives.
    for (Object* object : made)
        if (object->GetClassIDVirtual() == Shader::kClassID &&
            strcmp(static_cast<Shader*>(object)->NamedObject::GetName(), kFontShader) == 0)
            shader = static_cast<Shader*>(object);

    // A small texture: the font makes it the size it needs when it wakes.
    Texture2D* texture = CreateTexture2D(kDefaultAwake, MemoryLabel::Font);
    texture->SetName("Font Texture");
    texture->InitTexture(4, 4, kTexFormatAlpha8);
    made.push_back(texture);
    writer.AddObject(textureLocal, *texture);

    Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
    material->SetName("Font Material");
    static const FastPropertyName kMainTex("_MainTex");
    material->SetTexture(kMainTex, texture->GetInstanceID());
    made.push_back(material);
    writer.AddObject(materialLocal, *material);

    Font* font = Object::Produce<Font>(MemoryLabel::Font);
    font->Reset();
    font->SetName("Arial");
    font->SetConvertCase(TextRenderingPrivate::kDynamicFont);
    font->SetFontSize(kBuiltinFontSize);
    // The object carries the bytes of the whole DejaVu Sans file, while its name and font names
    // say Arial.
    font->SetFontData(bytes.data(), bytes.size());
    font->GetFontNames() = {"Arial"};
    font->SetMaterial(PPtr<Velto::Material>(material->GetInstanceID()));
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    made.push_back(font);
    writer.AddObject(fontLocal, *font);
    return true;
}
