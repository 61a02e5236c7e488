/*
 * Makes a Texture2D hold six square faces in one shared pixel block. InitTexture checks the shape
 * and fixes the image count at six, RebuildMipMap builds one mip chain per face, and UploadTexture
 * sends the block in a single device call. The block is reference counted and may still be in use
 * by the device, so the writing paths unshare it first. The stored form is the base texture's
 * followed by the source textures.
 */
#include "Runtime/Graphics/Texture/Cubemap.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/TransferFlags.h"

VELTO_IMPLEMENT_CLASS(Cubemap)

Cubemap::Cubemap(MemoryLabel label) : Texture2D(label), m_SourceTextures(6) {}

// The caller's image count is unnamed and unused. Passing six also keeps the base from delaying
// the fill, which it does for a single image.
bool Cubemap::InitTexture(int width, int height, int format, int flags, int, intptr_t nativeTexture)
{
    if (!IsPowerOfTwo(uint32_t(width)) || !IsPowerOfTwo(uint32_t(height)))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6, nativeTexture);
}

void Cubemap::UploadTexture(bool forceFresh)
{
    if (GetGLWidth() != GetGLHeight() || !m_TexData || m_TexData->GetImageCount() != 6)
    {
        ErrorString("GetGLWidth() != GetGLHeight() || GetImageCount() != 6");
        // Fewer than six faces would be read past their end: refuse them.
        if (!m_TexData || m_TexData->GetImageCount() < 6)
            return;
    }
    UnshareTextureData();
    // This extra reference belongs to the device, which gives it up through
    // ReleaseSharedTextureData; without a device it is dropped here.
    m_TexData->AddRef();
    const uint32_t flags = (forceFresh || !m_Uploaded) ? (kUploadKeepsPointer | kUploadCreate) : kUploadKeepsPointer;
    const int colorSpace = GetActiveTextureColorSpace();
    GfxDevice* device = GetTextureDevice();
    if (device)
    {
        // The device gets both the total and the size of one face, so it can step from face to
        // face: face i starts at i times the image size.
        device->UploadTextureCube(m_TexID, m_TexData->GetData(), 6 * m_TexData->GetImageSize(), m_TexData->GetImageSize(),
                                  GetGLWidth(), m_TexData->GetFormat(), CountMipmaps(), flags, colorSpace);
        device->ReleaseSharedTextureData(m_TexData);
    }
    else
        m_TexData->Release();
    TextureIDMap::Insert(m_TexID, this);
    // Clamp is set before ApplySettings, which sends the wrap mode to the device.
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_Uploaded = true;
    DropPendingUpload();
    if (device)
        device->SetTextureName(m_TexID, GetName());
    // The texture's own reference goes; the one handed over above keeps the pixels alive for a
    // device still reading them.
    if (!m_IsReadable)
    {
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (m_TexData && IsBlockCompressedTextureFormat(m_TexData->GetFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_TexData && m_TexData->GetImageCount() == 6)
    {
        UnshareTextureData();
        // The width stands for both sides because InitTexture refuses faces that are not square.
        for (int i = 0; i < 6; ++i)
            CreateMipMapChain(m_TexData->GetImageData(i), m_TexData->GetWidth(), m_TexData->GetWidth(), 1,
                              m_TexData->GetFormat());
        return;
    }
    ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures", AlignAfter);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Cubemap)

void RegisterClass_Cubemap()
{
    Object::RegisterClassCallbacks(Cubemap::kClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
}
