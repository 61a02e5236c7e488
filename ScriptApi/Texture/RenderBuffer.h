// Script API: the RenderBuffer record, a colour or depth surface of a render texture or of the
// screen (instance 0). Its own header so the screen and texture APIs share one definition.
#pragma once

#include <cstdint>

namespace VeltoEngine
{
struct RenderBuffer
{
    int32_t m_RenderTextureInstanceID = 0;
    void* m_BufferPtr = nullptr;
};
}
