/*
 * Creates the pixel-less blit texture in labelled memory and wakes it, and at clean-up drops its
 * native binding before the base class runs.
 */
#include "Runtime/Graphics/RenderTexture/LowerResBlitTexture.h"

#include <new>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/NativeTextureRegistry.h"

void LowerResBlitTexture::CleanupOnDestroy()
{
    GetNativeTextureRegistry().Unregister(m_TexID);
    Texture::CleanupOnDestroy();
}

LowerResBlitTexture* LowerResBlitTexture::Create()
{
    void* memory = AllocateWithLabel(sizeof(LowerResBlitTexture), 16, MemoryLabel::Texture, 0, "", __LINE__);
    // A failed allocation returns null before anything is constructed, so callers must check the
    // result.
    if (!memory)
        return nullptr;
    LowerResBlitTexture* texture = static_cast<LowerResBlitTexture*>(
        Object::AllocateInstanceID(new (memory) LowerResBlitTexture(MemoryLabel::Texture)));
    texture->Reset();
    texture->Awake(4);
    texture->SetHideFlags(61);
    return texture;
}
