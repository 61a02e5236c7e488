// GI kit: a dynamic cube map whose faces the solver writes into host texture storage.
#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKit.h"

namespace GIKit
{
class CubeMap
{
public:
    CubeMap(const GeoGuid& guid, int edge, int kitFormat) : m_Guid(guid), m_Edge(edge), m_Format(kitFormat) {}
    // Releases the texture it holds.
    ~CubeMap() { SetGpuTexture(nullptr); }
    CubeMap(const CubeMap&) = delete;
    CubeMap& operator=(const CubeMap&) = delete;

    // Takes the texture when its format matches; otherwise reports the mismatch, keeps the one
    // it had and leaves the texture to the caller. Null releases the held texture.
    bool SetGpuTexture(IGpuTexture* texture);
    IGpuTexture* GetGpuTexture() const { return m_Texture; }

    // Every texel of every face and mip level 0 set to one RGBA8 colour (the solver's output).
    void WriteFaces(const uint8_t rgba[4]);
    // Uploads when the faces were written since the last upload; true when it did.
    bool UploadIfWritten();

    const GeoGuid& GetGuid() const { return m_Guid; }
    int GetEdge() const { return m_Edge; }
    int GetFormat() const { return m_Format; }

private:
    GeoGuid m_Guid;
    int m_Edge;
    int m_Format;
    IGpuTexture* m_Texture = nullptr;
    bool m_Written = false;
};
}  // namespace GIKit
