// Sprites: texture coordinates, bounds, texture rectangles and the render fence.
#include "Runtime/Graphics/Sprite/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Geometry/OutlineGenerator.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Graphics/Sprite/Polygon2D.h"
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
    // A texture without a size would mean dividing by zero. The stale flag stays set, so a later
    // call tries again.
    if (w <= 0.0f || h <= 0.0f)
        return;
    for (SpriteVertex& v : vertices)
    {
        // The transform holds scale and offset for x, then for y, and leads to texture pixels.
        // With scale 100, offset 206 and a width of 512, a position of 0.5 gives (50 + 206) / 512
        // = 0.5.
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
            // Leaving the loop is required, because clearing the indices has invalidated the
            // iterators it runs on.
            break;
        }
    }
    m_RD.UpdateUVs();
}

void Sprite::CleanupOnDestroy()
{
    if (m_FencePending)
    {
        // A batch may still be reading the vertices, so the wait has to come before the mesh is
        // freed. Without a device the flag is simply dropped.
        if (GfxDevice* device = GetGfxDevice())
            device->WaitOnCPUFence(m_RenderFence);
        m_FencePending = false;
    }
    Super::CleanupOnDestroy();
}

void Sprite::GenerateOutline(int tolerance, bool holes, Polygon2D& out, int extrude, float detail) const
{
    // The limit is applied while the value is unsigned, so a huge stored number cannot turn
    // negative in the conversion.
    if (extrude < 0)
        extrude = int(std::min<uint32_t>(m_Extrude, 32u));
    Texture2D* texture = m_RD.texture;
    if (texture == nullptr)
        return;
    // NaN would pass the range test below, since its comparisons are false, and would then be
    // converted to an integer.
    if (!std::isfinite(m_Rect.x) || !std::isfinite(m_Rect.y) || !std::isfinite(m_Rect.width) ||
        !std::isfinite(m_Rect.height))
        return;
    const int textureWidth = texture->GetDataWidth();
    const int textureHeight = texture->GetDataHeight();
    // The rectangle grows outwards to whole pixels: x 10.5 with width 20 covers 10 to 31. Doubles
    // are kept until the range is checked, so large values do not overflow an int.
    const double xMin = std::floor(double(m_Rect.x));
    const double yMin = std::floor(double(m_Rect.y));
    double xMax = std::ceil(double(m_Rect.x) + m_Rect.width);
    double yMax = std::ceil(double(m_Rect.y) + m_Rect.height);
    // Up to one pixel beyond the far edges is tolerated and cut off below; anything further out is
    // refused.
    if (xMin < 0 || yMin < 0 || xMax > textureWidth + 1.0 || yMax > textureHeight + 1.0)
        return;
    xMax = std::min(xMax, double(textureWidth));
    yMax = std::min(yMax, double(textureHeight));
    const int x0 = int(xMin), y0 = int(yMin);
    const int blockWidth = std::max(0, int(xMax) - x0);
    const int blockHeight = std::max(0, int(yMax) - y0);

    const int pixelCount = textureWidth * textureHeight;
    std::vector<Color32> pixels(size_t(std::max(pixelCount, 0)));
    if (pixelCount <= 0 || !texture->GetPixels32(0, pixels.data(), pixelCount))
    {
        ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the "
                    "texture readable?");
        return;
    }
    // The generator takes the rectangle as a tightly packed block, so its rows are copied out of
    // the wider texture.
    std::vector<uint8_t> block(size_t(blockWidth) * size_t(blockHeight) * 4);
    for (int y = 0; y < blockHeight; ++y)
        std::memcpy(&block[size_t(y) * blockWidth * 4], &pixels[size_t(y0 + y) * textureWidth + x0],
                    size_t(blockWidth) * 4);
    // The copy of the whole texture is released before tracing to keep peak memory down.
    pixels.clear();
    pixels.shrink_to_fit();

    // Detail is turned round for the generator: 0.25 becomes 0.75. Negative values pass unchanged.
    const float usedDetail = detail >= 0.0f ? 1.0f - std::clamp(detail, 0.0f, 1.0f) : detail;
    const int usedExtrude = extrude == 0 ? 1 : std::min(extrude, 32);
    OutlineGenerator generator;
    generator.Generate(block.data(), blockWidth, blockHeight, tolerance, holes, usedExtrude, usedDetail, 1.0f);

    // For a rectangle on whole pixels the last term is zero. With width 64, offset 0 and 100
    // pixels per unit, the centre is 32 and a point at 64 lands at 0.32.
    const float cx = blockWidth * 0.5f + m_Offset.x - (m_Rect.x - float(x0));
    const float cy = blockHeight * 0.5f + m_Offset.y - (m_Rect.y - float(y0));
    const float p = m_PixelsToUnits;
    // The count comes first because SetPath refuses indices beyond it.
    out.SetPathCount(generator.GetPathCount());
    std::vector<Vector2f> points;
    for (int i = 0; i < generator.GetPathCount(); ++i)
    {
        const OutlinePath path = generator.GetPath(i);
        points.clear();
        for (const OutlinePoint& point : path.points)
            points.push_back(Vector2f((point.x - cx) / p, (point.y - cy) / p));
        out.SetPath(i, points.data(), int(points.size()));
    }
}

AABB Sprite::GetBounds(const Vector2f& offset) const
{
    const float p = m_PixelsToUnits;
    const float w = m_Rect.width / p, h = m_Rect.height / p;
    const float ox = m_Offset.x / p, oy = m_Offset.y / p;
    // The box is given as centre and half size. A 200 x 100 rectangle with offset (50, 0) at 100
    // pixels per unit has its centre at (-0.5, 0) and half sizes 1 and 0.5. The 0.1 keeps the flat
    // sprite from having no thickness.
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
    // Borders are measured from the full rectangle, so the trimmed margin is taken off first. With
    // width 100, texture rectangle x 200 and width 80, offset 10 and borders of 15, the margins
    // are 10 and the inner edges lie at 205 and 275.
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
    // Only the flag is set here; the coordinates change at the next UpdateUVs. Identifiers that no
    // longer resolve are skipped.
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
