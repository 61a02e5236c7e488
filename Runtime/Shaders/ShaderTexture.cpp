/*
 * Keeps the link between a texture and the slots bound to it, and supplies decode values and
 * default textures. Each slot stores its texture and its own place in the texture's list, so
 * removal needs no search, and the notifications walk that list.
 */
#include "Runtime/Shaders/ShaderTexture.h"

#include <cmath>

#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/PropertySheet.h"

ShaderTexture::~ShaderTexture()
{
    // Slots still bound must not keep a pointer to a texture that is gone.
    while (!m_TexEnvUsers.empty())
        RemoveTexEnvUser(m_TexEnvUsers.back(), int(m_TexEnvUsers.size()) - 1);
}

// The slot must not be bound elsewhere: its old texture and index are overwritten without telling
// the old list.
void ShaderTexture::AddTexEnvUser(Prismor::TexEnv* user)
{
    user->texture = this;
    user->userIndex = int(m_TexEnvUsers.size());
    m_TexEnvUsers.push_back(user);
}

void ShaderTexture::RemoveTexEnvUser(Prismor::TexEnv* user, int index)
{
    if (index < 0 || size_t(index) >= m_TexEnvUsers.size() || m_TexEnvUsers[index] != user)
        return;
    m_TexEnvUsers[index] = m_TexEnvUsers.back();
    // With slots A, B, C and index 0, C moves to place 0. If the slot is itself the last, this
    // writes its own index, so its fields are cleared only afterwards.
    m_TexEnvUsers[index]->userIndex = index;
    m_TexEnvUsers.pop_back();
    user->texture = nullptr;
    user->userIndex = -1;
}

void ShaderTexture::NotifyMipBiasChanged()
{
    for (Prismor::TexEnv* user : m_TexEnvUsers)
        user->SetMipBias(GetMipBias());
}

void ShaderTexture::NotifyUVScaleChanged()
{
    for (Prismor::TexEnv* user : m_TexEnvUsers)
        user->SetTextureScale(GetUVScaleX(), GetUVScaleY());
}

void GetTextureDecodeValues(int usageMode, int linearSampling, float intensity, float out[4])
{
    out[0] = 1.0f;
    out[1] = 0.01f;
    out[2] = 0.0f;
    out[3] = 0.0f;
    switch (usageMode)
    {
        case 0: out[0] = linearSampling ? GammaToLinearSpace(intensity) : intensity; break;
        case 1:
        case 7: out[0] = 2.0f * intensity; break;
        case 2:
        case 5:
            // Intensity 2 without linear sampling gives 10, 1, 0, 0.
            out[0] = linearSampling ? 34.493244f * GammaToLinearSpace(intensity) : 5.0f * intensity;
            out[1] = linearSampling ? 2.2f : 1.0f;
            break;
        case 4:
            out[0] = 2.0f;
            out[2] = -1.0f;
            break;
        default: break;
    }
}

namespace
{
DefaultTextureIDProvider s_DefaultTextureIDs;
}

void SetDefaultTextureIDProvider(DefaultTextureIDProvider provider) { s_DefaultTextureIDs = provider; }

TextureID GetDefaultTextureID(int dimension) { return s_DefaultTextureIDs ? s_DefaultTextureIDs(dimension) : 0; }
