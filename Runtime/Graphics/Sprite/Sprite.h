// Sprites: a rectangle of a texture with its pivot, borders, pixels-per-unit scale and a
// ready-made triangle mesh in sprite-local units.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Serialize/MathTransfers.h"

class Polygon2D;
class Texture2D;

// pos and uv sit together so renderers copy vertices straight into device buffers.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos", 0x200000);
        // Version 1 also stored the uv; it is recomputed at wake anyway.
        if (transfer.IsOldVersion(1))
            transfer.Transfer(uv, "uv", 0x200000);
    }
};

struct SpriteRenderData
{
    PPtr<Texture2D> texture;
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Rectf textureRect = Rectf(0, 0, 0, 0);
    Vector2f textureRectOffset = Vector2f(0, 0);
    uint32_t settingsRaw = 0;
    Vector4f uvTransform = Vector4f(1, 0, 1, 0);
    bool uvsStale = true;

    // Recomputes the vertex uv from pos and uvTransform over the texture's device size; stays
    // stale while the texture is missing.
    void UpdateUVs();

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Sprite : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Sprite, 213, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Sprite(MemoryLabel label);
    ~Sprite() override;

    void Awake(int awakeMode) override;
    void CleanupOnDestroy() override;

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    AABB GetBounds(const Vector2f& offset = Vector2f(0, 0)) const;
    // (left, bottom, right, top) texture coordinates.
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    // Margins of the rect outside the texture rect, in pixels: left, bottom, right, top.
    Vector4f GetPadding() const;

    // Fills out with the outline paths of the opaque pixels (alpha above tolerance) of the
    // sprite's rectangle, in sprite-local units around the pivot; a negative extrude takes the
    // sprite's own. out is left as it was without texture, with a rectangle outside the texture
    // or with pixels that cannot be read (logged).
    void GenerateOutline(int tolerance, bool holes, Polygon2D& out, int extrude, float detail) const;

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    void SetPixelsToUnits(float pixels) { m_PixelsToUnits = pixels; }

    // The CPU fence of the last dynamic batch that read the mesh; destruction waits for it.
    void SetRenderFence(uint64_t fence)
    {
        m_RenderFence = fence;
        m_FencePending = true;
    }
    bool IsFencePending() const { return m_FencePending; }

private:
    Rectf m_Rect = Rectf(0, 0, 0, 0);
    Vector2f m_Offset = Vector2f(0, 0);
    Vector4f m_Border = Vector4f(0, 0, 0, 0);
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    uint64_t m_RenderFence = 0;
    bool m_FencePending = false;
};

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset", 0x200000);
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform", 0x200000);
    if (transfer.IsReading())
        uvsStale = true;
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    transfer.Transfer(m_Border, "m_Border", 0x200000);
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
}

// Sets the stale flag of every loaded sprite; the texture code calls it after reloading textures.
void MarkAllSpriteUVsStale();

void RegisterClass_Sprite();
