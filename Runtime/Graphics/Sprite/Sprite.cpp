// Sprites: texture coordinates, bounds, texture rectangles and the render fence.
#include "Runtime/Graphics/Sprite/Sprite.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(Sprite)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Sprite)

void SpriteRenderData::UpdateUVs()
{
    if (!uvsStale)
        return;
    Texture2D* tex = texture;
    if (!tex)
        return;
    const float w = float(tex->GetGLWidth()), h = float(tex->GetGLHeight());
    if (w <= 0.0f || h <= 0.0f)
        return;
    for (SpriteVertex& v : vertices)
    {
        v.uv.x = (v.pos.x * uvTransform.x + uvTransform.y) / w;
        v.uv.y = (v.pos.y * uvTransform.z + uvTransform.w) / h;
    }
    uvsStale = false;
}

Sprite::Sprite(MemoryLabel label) : NamedObject(label) {}

Sprite::~Sprite() = default;

void Sprite::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Stored meshes come from outside bytes: an index past the vertices would make every draw
    // read beyond the array, so such a mesh is dropped.
    const size_t count = m_RD.vertices.size();
    for (uint16_t index : m_RD.indices)
    {
        if (index >= count)
        {
            ErrorStringObject("Sprite mesh has an index beyond its vertices; the mesh is cleared", GetInstanceID());
            m_RD.vertices.clear();
            m_RD.indices.clear();
            break;
        }
    }
    m_RD.UpdateUVs();
}

void Sprite::CleanupOnDestroy()
{
    if (m_FencePending)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->WaitOnCPUFence(m_RenderFence);
        m_FencePending = false;
    }
    Super::CleanupOnDestroy();
}

AABB Sprite::GetBounds(const Vector2f& offset) const
{
    const float p = m_PixelsToUnits;
    const float w = m_Rect.width / p, h = m_Rect.height / p;
    const float ox = m_Offset.x / p, oy = m_Offset.y / p;
    return AABB(Vector3f(offset.x - ox, offset.y - oy, 0.0f), Vector3f(std::fabs(w) * 0.5f, std::fabs(h) * 0.5f, 0.1f));
}

Vector4f Sprite::GetOuterUV() const
{
    const Texture2D* tex = m_RD.texture;
    if (!tex)
        return Vector4f(0, 0, 1, 1);
    const float W = float(tex->GetGLWidth()), H = float(tex->GetGLHeight());
    const Rectf& r = m_RD.textureRect;
    return Vector4f(r.x / W, r.y / H, (r.x + r.width) / W, (r.y + r.height) / H);
}

Vector4f Sprite::GetInnerUV() const
{
    const Texture2D* tex = m_RD.texture;
    if (!tex)
        return Vector4f(0, 0, 1, 1);
    const float W = float(tex->GetGLWidth()), H = float(tex->GetGLHeight());
    const Rectf& r = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    const Vector4f& b = m_Border;
    const Rectf& R = m_Rect;
    return Vector4f((r.x + b.x - o.x) / W, (r.y + b.y - o.y) / H,
                    (r.x + r.width - (b.z - (R.width - (o.x + r.width)))) / W,
                    (r.y + r.height - (b.w - (R.height - (o.y + r.height)))) / H);
}

Vector4f Sprite::GetPadding() const
{
    const Rectf& r = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + r.width), m_Rect.height - (o.y + r.height));
}

void MarkAllSpriteUVsStale()
{
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(Sprite::kClassID, &ids, false);
    for (int32_t id : ids)
        if (Sprite* sprite = PPtr<Sprite>(id))
            sprite->GetRenderData().uvsStale = true;
}

void RegisterClass_Sprite()
{
    Object::RegisterClassCallbacks(Sprite::kClassID, &Sprite::RegisterClass, nullptr, nullptr, nullptr);
}
