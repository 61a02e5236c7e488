/*
 * Connects the laid-out text cache of TextMeshGenerator to the engine. RegisterModule enters
 * Create and Destroy in the module table; Create installs the interface object, a player loop hook
 * that collects old generators and a level-load callback that flushes them, and Destroy takes
 * these back. The interface methods keep no state and pass straight on to TextMeshGenerator or the
 * font. The cache itself is static, so generators can still be made while no module is installed,
 * but these hooks don't clean them up then.
 */
#include "Runtime/Text/TextRenderingModule.h"

#include <vector>

#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"

namespace
{
// This and the collector below are named functions so that Destroy can recognise and withdraw by
// address exactly what Create installed.
void FlushAllTextMeshGenerators()
{
    TextMeshGenerator::FlushAll();
}

void CollectTextMeshGenerators()
{
    TextMeshGenerator::GarbageCollect();
}
} // namespace

void RebuildTextMeshesAfterTextureRebuild()
{
    // Flushed first, so no layout cached before the texture rebuild can serve the meshes
    // regenerated below.
    TextMeshGenerator::FlushAll();
    std::vector<Object*> meshes;
    Object::FindObjectsOfType(TextRenderingPrivate::TextMesh::kClassID, &meshes, false);
    for (Object* object : meshes)
        static_cast<TextRenderingPrivate::TextMesh*>(object)->ApplyToMesh();
}

void TextRenderingModule::RegisterModule()
{
    ModuleCallbackArrays& modules = GetModuleCallbackArrays();
    modules.initialize.RegisterOnce(&TextRenderingModule::Create);
    modules.cleanup.RegisterOnce(&TextRenderingModule::Destroy);
}

void TextRenderingModule::Create()
{
    // A second Create keeps the interface object already installed, and RegisterOnce keeps the
    // callback single.
    if (GetITextRendering() == nullptr)
        SetITextRendering(VELTO_NEW(TextRenderingModule, MemoryLabel::Font)());
    INSTALL_PLAYER_LOOP_HOOK(TextGarbageCollect, &CollectTextMeshGenerators);
    GlobalCallbacks::Get().didLoadLevel.RegisterOnce(&FlushAllTextMeshGenerators);
}

// The hooks go with the module, so nothing calls into a text layer that is shut down.
void TextRenderingModule::Destroy()
{
    // Cast once: the delete names its pointer again after the destructor has run.
    if (TextRenderingModule* module = static_cast<TextRenderingModule*>(GetITextRendering()))
        VELTO_DELETE(module, MemoryLabel::Font);
    SetITextRendering(nullptr);
    // Cleared only while it still points at this module's collector; a hook set by other code
    // stays.
    if (GetPlayerLoopHooks().TextGarbageCollect == &CollectTextMeshGenerators)
        GetPlayerLoopHooks().TextGarbageCollect = nullptr;
    GlobalCallbacks::Get().didLoadLevel.Unregister(&FlushAllTextMeshGenerators);
    // With the hooks gone nothing here would empty the cache later, so what is left goes now.
    TextMeshGenerator::FlushAll();
}

TextMeshGenerator* TextRenderingModule::GetTextMeshGenerator(const Utf16Text& text, TextRenderingPrivate::Font* font,
                                                             int32_t anchor, int32_t alignment, bool richText,
                                                             bool pixelCorrect, ColorRGBA32 color, int32_t fontSize,
                                                             float wrapWidth, float tabSize, float lineSpacing,
                                                             int32_t fontStyle)
{
    return TextMeshGenerator::Get(text, font, anchor, alignment, richText, pixelCorrect, color, fontSize, wrapWidth,
                                  tabSize, lineSpacing, fontStyle);
}

Vector2f TextRenderingModule::GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index)
{
    return generator.GetCursorPosition(rect, index);
}

int32_t TextRenderingModule::GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect,
                                                      Vector2f position)
{
    return generator.GetCursorIndexAtPosition(rect, position);
}

void TextRenderingModule::FlushTextMeshGenerators()
{
    TextMeshGenerator::FlushAll();
}

int32_t TextRenderingModule::GetCharacterIndexAtWidth(TextRenderingPrivate::Font& font, const Utf16Text& text,
                                                      int32_t size, int32_t style, float width)
{
    return font.GetCharacterIndexAtWidth(text.text, text.length, size, style, width);
}

void RegisterModule_TextRendering()
{
    TextRenderingModule::RegisterModule();
}
