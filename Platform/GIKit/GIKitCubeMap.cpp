/*
 * Holds one host texture, fills its six faces with a single colour between the updater's begin and
 * end calls, and hands the result on with Upload. A written flag links the steps: WriteFaces sets
 * it, while an upload or a newly set texture clears it, so an upload needs a write to the texture
 * now held.
 */
#include "Platform/GIKit/GIKitCubeMap.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace GIKit
{
bool CubeMap::SetGpuTexture(IGpuTexture* texture)
{
    if (texture)
    {
        IGpuTextureUpdater* updater = texture->GetUpdater();
        if (!updater || !updater->IsFormatCompatible(m_Format))
        {
            ErrorString("SetGpuTexture: incompatible cube map texture format");
            return false;
        }
    }
    // Setting the texture already held must not release it, or the map would keep a pointer it had
    // given up.
    if (m_Texture && m_Texture != texture)
        m_Texture->Release();
    m_Texture = texture;
    m_Written = false;
    return true;
}

void CubeMap::WriteFaces(const uint8_t rgba[4])
{
    IGpuTextureUpdater* updater = m_Texture ? m_Texture->GetUpdater() : nullptr;
    if (!updater)
        return;
    updater->OnBeginWrite();
    for (int face = 0; face < 6; ++face)
    {
        uint8_t* texels = static_cast<uint8_t*>(updater->GetFaceData(face));
        if (!texels)
            continue;
        for (int y = 0; y < m_Edge; ++y)
        {
            uint8_t* row = texels + int64_t(y) * updater->GetRowBytes();
            for (int x = 0; x < m_Edge; ++x)
                std::memcpy(row + 4 * x, rgba, 4);
        }
    }
    updater->OnEndWrite();
    m_Written = true;
}

bool CubeMap::UploadIfWritten()
{
    if (!m_Written || !m_Texture || !m_Texture->GetUpdater())
        return false;
    m_Texture->GetUpdater()->Upload();
    m_Written = false;
    return true;
}
}  // namespace GIKit
