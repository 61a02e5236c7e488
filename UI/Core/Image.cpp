/*
 * Turns a sprite into the vertices of a UI quad mesh and answers layout and hit-test questions
 * about the same picture. Property setters store a value and mark the graphic dirty; a later
 * OnFillVBO picks a generator by m_Type, and the generators append four vertices per quad.
 * Drawing, hit testing, layout sizes and the texture go through ActiveSprite, where a live
 * override wins over m_Sprite. The radial fills share scratch corner arrays: SetCorners must fill
 * them before RadialCut trims them in place and AddCorners copies them out. The end of the code
 * registers the class, its fields and its methods with the managed runtime.
 */
#include "UI/Core/Image.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "ScriptApi/Application/Application.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/UILibrary.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UIVirtual.h"
#include "UI/Utility/SetPropertyUtility.h"

namespace VeltoEngine
{
namespace UI
{
namespace
{
// Asks the Object equality operator instead of testing the pointer, so whatever that operator
// treats as equal to null also counts as not alive here.
bool Alive(const Ref<Object>& object) { return !Object::op_Equality(object, Ref<Object>()); }

// Scratch corners shared by every build (main thread only).
Vector2 s_VertScratch[4];
Vector2 s_UVScratch[4];
// s_Xy and s_Uv describe one quad, with matching indices: 0 is (x0, y0), 1 is (x0, y1), 2 is (x1,
// y1) and 3 is (x1, y0). CutArray, SetCorners and the corner numbers passed to RadialCut all
// depend on this order.
Vector2 s_Xy[4];
Vector2 s_Uv[4];

float Axis(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Trims a four-point quad along a ray that starts at the given corner. The vertex count stays at
// four: points the ray cuts off slide onto the ray's exit point, so a cut below 45 degrees can
// leave a triangle with two equal points. With corner 0 on a unit square, invert false and an
// angle of 22.5 degrees, points 1 and 2 both land on (1, 0.414) and the part under the ray
// remains; invert true keeps the part above it.
void CutArray(Vector2* xy, float cos, float sin, bool invert, int32_t corner)
{
    // Counted from the pivot corner: i2 is the opposite corner, i1 and i3 are its neighbours. For
    // an odd corner i1 lies along x from the pivot, for an even one along y, which is why the two
    // branches mirror each other.
    const int32_t i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            // Scaling so that the larger of the two becomes 1 moves the point from the unit circle
            // to the edge of the unit square, giving Lerp factors for where the ray leaves the
            // quad.
            cos /= sin;
            sin = 1;
            if (invert)
            {
                xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i2].x = xy[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1;
            if (!invert)
            {
                xy[i2].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i3].y = xy[i2].y;
            }
        }
        else
        {
            // At exactly 45 degrees the ray passes through the opposite corner, so both factors
            // are 1 and i2 stays where it is.
            cos = 1;
            sin = 1;
        }
        // This last step reads i2 on the axis the branches above left alone: they move i2.y when
        // not inverted and i2.x when inverted, while this uses x and y respectively. Changing the
        // pairing would interpolate towards an already moved point.
        if (!invert)
            xy[i3].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
        else
            xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
    }
    else
    {
        if (cos > sin)
        {
            sin /= cos;
            cos = 1;
            if (!invert)
            {
                xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i2].y = xy[i1].y;
            }
        }
        else if (sin > cos)
        {
            cos /= sin;
            sin = 1;
            if (invert)
            {
                xy[i2].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i3].x = xy[i2].x;
            }
        }
        else
        {
            cos = 1;
            sin = 1;
        }
        if (invert)
            xy[i3].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
        else
            xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
    }
}

// Takes the vertex by value: position and uv0 are overwritten for each corner, and everything
// else, such as the colour, carries over from the template.
void AddCorners(Ref<VertexList> vbo, UIVertex v)
{
    for (int i = 0; i < 4; ++i)
    {
        v.position = Vector3(s_Xy[i].x, s_Xy[i].y, 0);
        v.uv0 = s_Uv[i];
        vbo->Add(v);
    }
}

// Corners of the part (fx0..fx1, fy0..fy1) of the drawing rect and its UVs.
void SetCorners(const Vector4& d, const Vector4& t, float fx0, float fx1, float fy0, float fy1)
{
    // Both vectors are (x0, y0, x1, y1), so x pairs with z and y with w. The same fractions go to
    // positions and UVs, so a half of the rect shows the matching half of the sprite.
    s_Xy[0].x = s_Xy[1].x = Mathf::Lerp(d.x, d.z, fx0);
    s_Xy[2].x = s_Xy[3].x = Mathf::Lerp(d.x, d.z, fx1);
    s_Xy[0].y = s_Xy[3].y = Mathf::Lerp(d.y, d.w, fy0);
    s_Xy[1].y = s_Xy[2].y = Mathf::Lerp(d.y, d.w, fy1);
    s_Uv[0].x = s_Uv[1].x = Mathf::Lerp(t.x, t.z, fx0);
    s_Uv[2].x = s_Uv[3].x = Mathf::Lerp(t.x, t.z, fx1);
    s_Uv[0].y = s_Uv[3].y = Mathf::Lerp(t.y, t.w, fy0);
    s_Uv[1].y = s_Uv[2].y = Mathf::Lerp(t.y, t.w, fy1);
}
} // namespace

Ref<Sprite> Image::ActiveSprite()
{
    // A sprite that is not alive falls through to the next choice and finally to nullptr, so
    // callers can test the result with a plain null check.
    if (Alive(m_OverrideSprite))
        return m_OverrideSprite;
    if (Alive(m_Sprite))
        return m_Sprite;
    return nullptr;
}

void Image::set_sprite(Ref<Sprite> value)
{
    // The sprite feeds the texture and the preferred size as well as the mesh, hence AllDirty here
    // where the shape properties below mark only the vertices.
    if (SetPropertyUtility::SetClass(m_Sprite, value))
        AllDirty(this);
}

// Returns the sprite in effect, so without a live override the caller gets m_Sprite and not null.
Ref<Sprite> Image::get_overrideSprite() { return ActiveSprite(); }

void Image::set_overrideSprite(Ref<Sprite> value)
{
    if (SetPropertyUtility::SetClass(m_OverrideSprite, value))
        AllDirty(this);
}

void Image::set_type(Type value)
{
    if (SetPropertyUtility::SetStruct(m_Type, value))
        VerticesDirty(this);
}
void Image::set_preserveAspect(bool value)
{
    if (SetPropertyUtility::SetStruct(m_PreserveAspect, value))
        VerticesDirty(this);
}
void Image::set_fillCenter(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillCenter, value))
        VerticesDirty(this);
}
void Image::set_fillMethod(FillMethod value)
{
    // The meaning and range of the origin depend on the method, so a change of method puts it back
    // to 0. Callers that set both must set the method first, or their origin is lost.
    if (SetPropertyUtility::SetStruct(m_FillMethod, value))
    {
        VerticesDirty(this);
        m_FillOrigin = 0;
    }
}
void Image::set_fillAmount(float value)
{
    // Clamping comes before the comparison, so what is stored stays within 0..1: passing 1.5 while
    // the amount is 1 hands over 1 again.
    if (SetPropertyUtility::SetStruct(m_FillAmount, Mathf::Clamp01(value)))
        VerticesDirty(this);
}
void Image::set_fillClockwise(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillClockwise, value))
        VerticesDirty(this);
}
void Image::set_fillOrigin(int32_t value)
{
    // Stored as given; GenerateFilledSprite limits it to 0..3 before using it as a corner index,
    // and the straight fills only ask whether it is 1.
    if (SetPropertyUtility::SetStruct(m_FillOrigin, value))
        VerticesDirty(this);
}

Ref<Texture> Image::get_mainTexture()
{
    Ref<Sprite> sprite = ActiveSprite();
    if (!sprite)
        return s_WhiteTexture;
    return sprite->get_texture();
}

bool Image::get_hasBorder()
{
    Ref<Sprite> sprite = ActiveSprite();
    if (!sprite)
        return false;
    const Vector4 b = sprite->get_border();
    // The sum of squares is above zero as soon as one side is non-zero.
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0;
}

// Gives the number of sprite pixels per canvas unit, by which pixel sizes are divided elsewhere. A
// sprite at 200 on a canvas at 100 gives 2, so a 20 pixel border is drawn 10 units wide. Both
// sides fall back to 100, which makes the ratio 1 when neither is available.
float Image::get_pixelsPerUnit()
{
    float spritePixelsPerUnit = 100;
    if (Alive(m_Sprite))
        spritePixelsPerUnit = m_Sprite->get_pixelsPerUnit();
    float referencePixelsPerUnit = 100;
    if (Alive(get_canvas()))
        referencePixelsPerUnit = get_canvas()->get_referencePixelsPerUnit();
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

void Image::OnAfterDeserialize()
{
    // Stored data from outside: enumerations out of range and bad numbers are brought back into
    // range, with one warning naming what was repaired.
    std::string repaired;
    if (int32_t(m_Type) < 0 || int32_t(m_Type) > 3)
    {
        m_Type = Type::Simple;
        repaired += " type";
    }
    if (int32_t(m_FillMethod) < 0 || int32_t(m_FillMethod) > 4)
    {
        m_FillMethod = FillMethod::Radial360;
        repaired += " fillMethod";
    }
    // Runs after the method has been repaired, because the allowed origins depend on it: 0..1 for
    // the straight fills, 0..3 for the others. A stored method of 7 with origin 3 becomes
    // Radial360 and keeps its origin. An origin reset adds nothing to the warning.
    const bool straight = m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical;
    if (m_FillOrigin < 0 || (straight && m_FillOrigin > 1) || m_FillOrigin > 3)
        m_FillOrigin = 0;
    // NaN has to be caught before the clamp, since it compares false with both bounds. A finite
    // amount outside 0..1 is just clamped, without a mention in the warning.
    if (std::isnan(m_FillAmount))
    {
        m_FillAmount = 1;
        repaired += " fillAmount";
    }
    m_FillAmount = Mathf::Clamp01(m_FillAmount);
    if (std::isnan(m_EventAlphaThreshold))
    {
        m_EventAlphaThreshold = 1;
        repaired += " eventAlphaThreshold";
    }
    if (!repaired.empty())
        Debug::LogWarning(ManagedStringNew(("Image: stored values out of range were reset:" + repaired).c_str()), this);
}

void Image::SetNativeSize()
{
    Ref<Sprite> sprite = ActiveSprite();
    if (!sprite)
        return;
    const float ppu = get_pixelsPerUnit();
    const Rect r = sprite->get_rect();
    Ref<RectTransform> rect = get_rectTransform();
    // The anchors are brought together first, because sizeDelta is the size itself only when they
    // coincide; with anchors apart it would be added to the distance between them.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(r.get_width() / ppu, r.get_height() / ppu));
    AllDirty(this);
}

float Image::get_preferredWidth()
{
    Ref<Sprite> sprite = ActiveSprite();
    if (!sprite)
        return 0;
    // A sliced or tiled image can stretch or repeat its middle, so it asks only for the sprite's
    // minimum size, while the other types ask for the full sprite rect. Both are converted from
    // pixels to canvas units.
    if (m_Type == Type::Sliced || m_Type == Type::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).x / get_pixelsPerUnit();
    return sprite->get_rect().get_width() / get_pixelsPerUnit();
}

float Image::get_preferredHeight()
{
    Ref<Sprite> sprite = ActiveSprite();
    if (!sprite)
        return 0;
    if (m_Type == Type::Sliced || m_Type == Type::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).y / get_pixelsPerUnit();
    return sprite->get_rect().get_height() / get_pixelsPerUnit();
}

// Shrinks opposite borders in proportion when the rect is too small for both, each axis on its
// own. Borders of 30 and 10 in a width of 20 get the ratio 0.5 and become 15 and 5, so they meet
// without overlapping. Borders that fit come back unchanged.
Vector4 Image::GetAdjustedBorders(Vector4 border, Rect rect)
{
    for (int axis = 0; axis <= 1; ++axis)
    {
        float& nearSide = axis == 0 ? border.x : border.y;
        float& farSide = axis == 0 ? border.z : border.w;
        const float size = axis == 0 ? rect.get_width() : rect.get_height();
        const float combined = nearSide + farSide;
        // The test against zero keeps the division below defined when an axis has no borders.
        if (combined != 0 && size < combined)
        {
            const float ratio = size / combined;
            nearSide *= ratio;
            farSide *= ratio;
        }
    }
    return border;
}

// Converts a point measured from the rect's minimum corner into sprite pixels, undoing the
// stretching or tiling done when drawing. The active sprite must exist; IsRaycastLocationValid
// checks that before calling.
Vector2 Image::MapCoordinate(Vector2 local, Rect rect)
{
    Ref<Sprite> sprite = ActiveSprite();
    const Rect spriteRect = sprite->get_rect();
    const Vector2 s(spriteRect.get_width(), spriteRect.get_height());
    // These types scale the whole sprite evenly over the rect, so a plain proportion is enough and
    // borders play no part.
    if (m_Type == Type::Simple || m_Type == Type::Filled)
        return Vector2(local.x * s.x / rect.get_width(), local.y * s.y / rect.get_height());
    const Vector4 border = sprite->get_border();
    const float ppu = get_pixelsPerUnit();
    const Vector4 adjusted = GetAdjustedBorders(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), rect);
    for (int axis = 0; axis <= 1; ++axis)
    {
        // A reference into local, so each assignment to p changes the returned point directly.
        float& p = Axis(local, axis);
        const float S = axis == 0 ? rect.get_width() : rect.get_height();
        const float nearBorder = axis == 0 ? border.x : border.y, farBorder = axis == 0 ? border.z : border.w;
        const float nearAdjusted = axis == 0 ? adjusted.x : adjusted.y, farAdjusted = axis == 0 ? adjusted.z : adjusted.w;
        const float size = Axis(s, axis);
        if (p <= nearAdjusted)
            continue;
        // In the far border the distance to the far edge is kept. With a rect of 300, a sprite of
        // 100 and p at 290, subtracting 200 gives 90, still 10 from the edge.
        if (S - p <= farAdjusted)
        {
            p -= S - size;
            continue;
        }
        // The middle depends on the type. With borders of 20 on each side, a sprite of 100, a rect
        // of 300 and one pixel per unit, p = 150 is halfway through the stretched middle and maps
        // to 50 when sliced; when tiled, 130 past the border wraps at 60 to 10 and maps to 30.
        if (m_Type == Type::Sliced)
            p = Mathf::Lerp(nearBorder, size - farBorder, Mathf::InverseLerp(nearAdjusted, S - farAdjusted, p));
        else
            p = Mathf::Repeat(p - nearAdjusted, size - nearBorder - farBorder) + nearBorder;
    }
    return local;
}

// Decides whether a point hits the image by comparing the sprite's alpha there with the threshold.
// When there is no alpha to compare, the point counts as a hit.
bool Image::IsRaycastLocationValid(Vector2 screenPoint, Ref<Object> eventCamera)
{
    // Thresholds of 1 and above skip the alpha test altogether, so no texture is read.
    if (m_EventAlphaThreshold >= 1)
        return true;
    Ref<Sprite> sprite = ActiveSprite();
    if (!sprite)
        return true;
    Vector2 local(0, 0);
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform(), screenPoint, eventCamera, local);
    const Rect rect = GetPixelAdjustedRect();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    // The local point is relative to the pivot; adding the pivot's offset makes it relative to the
    // minimum corner, as MapCoordinate expects. With a pivot of 0.5 and a width of 200, -100
    // becomes 0.
    local.x += pivot.x * rect.get_width();
    local.y += pivot.y * rect.get_height();
    local = MapCoordinate(local, rect);
    const Rect textureRect = sprite->get_textureRect();
    Ref<Texture2D> texture = sprite->get_texture();
    // A sprite without a texture (or of no size) has no alpha to read: the point counts.
    if (!Alive(texture) || textureRect.get_width() <= 0 || textureRect.get_height() <= 0)
        return true;
    const Vector2 normalized(local.x / textureRect.get_width(), local.y / textureRect.get_height());
    // The sprite may be only a part of its texture, so the position is moved into textureRect and
    // then divided by the whole texture's width. For x = 64, a width of 32, a texture of 256 and a
    // normalized 0.5, that is 80 / 256 = 0.3125.
    const float u = Mathf::Lerp(textureRect.get_x(), textureRect.get_x() + textureRect.get_width(), normalized.x) / texture->get_width();
    const float v = Mathf::Lerp(textureRect.get_y(), textureRect.get_y() + textureRect.get_height(), normalized.y) / texture->get_height();
    try
    {
        return texture->GetPixelBilinear(u, v).a >= m_EventAlphaThreshold;
    }
    catch (const ManagedThrownException& thrown)
    {
        ManagedObject* exception = thrown.GetException();
        // Only an engine exception is taken to mean an unreadable texture: it is logged and the
        // point counts as a hit. Other managed exceptions travel on to the caller.
        if (!ManagedObjectIsInstance(exception, ManagedClassOf<VeltoException>()))
            throw;
        const std::string text = std::string("Using clickAlphaThreshold lower than 1 on Image whose sprite texture cannot be read. ") +
                                 ManagedStringToCpp(ManagedExceptionGetMessage(exception)).c_str() +
                                 " Also make sure to disable sprite packing for this sprite.";
        Debug::LogError(ManagedStringNew(text.c_str()), this);
        return true;
    }
}

// Converts the colour once per build; the quads then copy this vertex and change only position and
// uv0.
UIVertex Image::TemplateVertex()
{
    UIVertex v = UIVertex::s_DefaultVertex;
    v.color = Color32(m_Color);
    return v;
}

void Image::AddQuad(Ref<VertexList> vbo, UIVertex v, Vector2 posMin, Vector2 posMax, Vector2 uvMin, Vector2 uvMax)
{
    // Every image writes its quads on every rebuild: the four corners go straight into the
    // list's storage, grown as Add grows it.
    VertexList& list = *vbo.Get();
    const int32_t first = list.get_Count();
    // At least doubling keeps the cost of many quads low: starting from an empty list the capacity
    // goes 4, 8, 16.
    if (list.get_Capacity() < first + 4)
        list.Reserve(std::max(first + 4, first * 2));
    // Must be read after Reserve, which may have replaced the storage.
    UIVertex* out = list._items->Elements() + first;
    const float corners[4][4] = {{posMin.x, posMin.y, uvMin.x, uvMin.y},
                                 {posMin.x, posMax.y, uvMin.x, uvMax.y},
                                 {posMax.x, posMax.y, uvMax.x, uvMax.y},
                                 {posMax.x, posMin.y, uvMax.x, uvMin.y}};
    for (const auto& corner : corners)
    {
        v.position = Vector3(corner[0], corner[1], 0);
        v.uv0 = Vector2(corner[2], corner[3]);
        *out++ = v;
    }
    // Writing past Add skips the list's own bookkeeping, so size and version are brought up to
    // date by hand.
    list._size = first + 4;
    ++list._version;
}

void Image::OnFillVBO(Ref<VertexList> vbo)
{
    // Without a sprite the base class draws the graphic, matching the white texture from
    // get_mainTexture.
    if (!ActiveSprite())
    {
        Graphic::OnFillVBO(vbo);
        return;
    }
    // Only simple and filled images honour m_PreserveAspect. A type outside the four cases adds no
    // vertices.
    switch (m_Type)
    {
    case Type::Simple: GenerateSimpleSprite(vbo, m_PreserveAspect); break;
    case Type::Sliced: GenerateSlicedSprite(vbo); break;
    case Type::Tiled: GenerateTiledSprite(vbo); break;
    case Type::Filled: GenerateFilledSprite(vbo, m_PreserveAspect); break;
    }
}

// (x0, y0, x1, y1); a sprite rect that rounds to nothing gives NaN, which the callers draw as nothing.
Vector4 Image::GetDrawingDimensions(bool shouldPreserveAspect)
{
    Ref<Sprite> sprite = ActiveSprite();
    const Vector4 padding = Sprites::DataUtility::GetPadding(sprite);
    const Rect spriteRect = sprite->get_rect();
    const Vector2 size(spriteRect.get_width(), spriteRect.get_height());
    Rect r = GetPixelAdjustedRect();
    const float w = std::round(size.x), h = std::round(size.y);
    if (w == 0 || h == 0)
        return Vector4(NAN, NAN, NAN, NAN);
    // Padding as fractions of the sprite: with a width of 100, 10 padded at the near side and 20
    // at the far side, the drawn part runs from 0.1 to 0.8, which in a rect 200 wide from 0 is 20
    // to 160.
    const Vector4 f(padding.x / w, padding.y / h, (w - padding.z) / w, (h - padding.w) / h);
    if (shouldPreserveAspect && size.x * size.x + size.y * size.y > 0)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.get_width() / r.get_height();
        const Vector2 pivot = get_rectTransform()->get_pivot();
        // The side that is too long for the sprite's ratio is shortened, and the freed space is
        // split by the pivot. A 200 by 100 sprite in a 100 by 100 rect gets a height of 50, and a
        // pivot of 0.5 moves y up by 25.
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.get_height();
            r.set_height(r.get_width() * (1.0f / spriteRatio));
            r.set_y(r.get_y() + (oldHeight - r.get_height()) * pivot.y);
        }
        else
        {
            const float oldWidth = r.get_width();
            r.set_width(r.get_height() * spriteRatio);
            r.set_x(r.get_x() + (oldWidth - r.get_width()) * pivot.x);
        }
    }
    return Vector4(r.get_x() + r.get_width() * f.x, r.get_y() + r.get_height() * f.y, r.get_x() + r.get_width() * f.z,
                   r.get_y() + r.get_height() * f.w);
}

void Image::GenerateSimpleSprite(Ref<VertexList> vbo, bool preserveAspect)
{
    const Vector4 d = GetDrawingDimensions(preserveAspect);
    // Testing one component is enough, as GetDrawingDimensions returns either four NaNs or none
    // from its size check.
    if (std::isnan(d.x))
        return;
    const Vector4 uv = Sprites::DataUtility::GetOuterUV(ActiveSprite());
    AddQuad(vbo, TemplateVertex(), Vector2(d.x, d.y), Vector2(d.z, d.w), Vector2(uv.x, uv.y), Vector2(uv.z, uv.w));
}

// Draws a three by three grid in which the corners keep their size, the edges stretch along one
// axis and the centre along both. Without borders there is nothing to keep, so it falls back to
// the simple quad and ignores aspect.
void Image::GenerateSlicedSprite(Ref<VertexList> vbo)
{
    if (!get_hasBorder())
    {
        GenerateSimpleSprite(vbo, false);
        return;
    }
    Ref<Sprite> sprite = ActiveSprite();
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite);
    const Vector4 padding = Sprites::DataUtility::GetPadding(sprite);
    const Vector4 border = sprite->get_border();
    const float ppu = get_pixelsPerUnit();
    const Rect r = GetPixelAdjustedRect();
    const Vector4 b = GetAdjustedBorders(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), r);
    const Vector4 p(padding.x / ppu, padding.y / ppu, padding.z / ppu, padding.w / ppu);
    s_VertScratch[0] = Vector2(p.x, p.y);
    s_VertScratch[3] = Vector2(r.get_width() - p.z, r.get_height() - p.w);
    s_VertScratch[1] = Vector2(b.x, b.y);
    s_VertScratch[2] = Vector2(r.get_width() - b.z, r.get_height() - b.w);
    for (Vector2& line : s_VertScratch)
    {
        line.x += r.get_x();
        line.y += r.get_y();
    }
    s_UVScratch[0] = Vector2(outer.x, outer.y);
    s_UVScratch[1] = Vector2(inner.x, inner.y);
    s_UVScratch[2] = Vector2(inner.z, inner.w);
    s_UVScratch[3] = Vector2(outer.z, outer.w);
    const UIVertex v = TemplateVertex();
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            // Leaving out the centre gives eight quads, 32 vertices, in place of nine.
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            AddQuad(vbo, v, Vector2(s_VertScratch[x].x, s_VertScratch[y].y), Vector2(s_VertScratch[x + 1].x, s_VertScratch[y + 1].y),
                    Vector2(s_UVScratch[x].x, s_UVScratch[y].y), Vector2(s_UVScratch[x + 1].x, s_UVScratch[y + 1].y));
        }
}

// Repeats the sprite's middle over the area inside the borders, then repeats the edges along their
// sides, and draws each corner once. Coordinates are relative to the rect until the quad lambda
// adds its position.
void Image::GenerateTiledSprite(Ref<VertexList> vbo)
{
    Ref<Sprite> sprite = ActiveSprite();
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite);
    const Vector4 border = sprite->get_border();
    const Rect spriteRect = sprite->get_rect();
    const float ppu = get_pixelsPerUnit();
    const Rect r = GetPixelAdjustedRect();
    float tileWidth = (spriteRect.get_width() - border.x - border.z) / ppu;
    float tileHeight = (spriteRect.get_height() - border.y - border.w) / ppu;
    const Vector4 b = GetAdjustedBorders(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), r);
    const Vector2 uvMin(inner.x, inner.y), uvMax(inner.z, inner.w);
    const float xMin = b.x, xMax = r.get_width() - b.z, yMin = b.y, yMax = r.get_height() - b.w;
    // At most a hundred tiles per axis; a tile of no size would never finish.
    if (xMax - xMin > tileWidth * 100 || yMax - yMin > tileHeight * 100)
    {
        // Exceeding the limit on either axis replaces the tile size on both, so the sprite's own
        // tile proportions are given up in that case.
        tileWidth = (xMax - xMin) / 100;
        tileHeight = (yMax - yMin) / 100;
    }
    // Written as a negated comparison so that NaN also ends up here; a step that is not positive
    // would keep the loops below from advancing.
    if (!(tileWidth > 0) || !(tileHeight > 0))
        return;
    const UIVertex v = TemplateVertex();
    const Vector2 at(r.get_x(), r.get_y());
    auto quad = [&](float x1, float y1, float x2, float y2, Vector2 uv0, Vector2 uv1) {
        AddQuad(vbo, v, Vector2(x1 + at.x, y1 + at.y), Vector2(x2 + at.x, y2 + at.y), uv0, uv1);
    };
    if (m_FillCenter)
    {
        for (float y1 = yMin; y1 < yMax; y1 += tileHeight)
        {
            float y2 = y1 + tileHeight, clippedV = uvMax.y;
            if (y2 > yMax)
            {
                // The last tile is cut together with its UVs so that the picture is not squeezed.
                // With tiles of 20 and an end at 50, the tile 40..60 shows half of its UV range.
                // The UV must be computed before y2 is overwritten, because it needs the uncut
                // length.
                clippedV = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                y2 = yMax;
            }
            // Starts afresh for each row; otherwise the cut made in the last column would carry
            // over to the full tiles of the next row.
            float clippedU = uvMax.x;
            for (float x1 = xMin; x1 < xMax; x1 += tileWidth)
            {
                float x2 = x1 + tileWidth;
                if (x2 > xMax)
                {
                    clippedU = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                    x2 = xMax;
                }
                quad(x1, y1, x2, y2, uvMin, Vector2(clippedU, clippedV));
            }
        }
    }
    if (!get_hasBorder())
        return;
    float clippedV = uvMax.y;
    for (float y1 = yMin; y1 < yMax; y1 += tileHeight)
    {
        float y2 = y1 + tileHeight;
        if (y2 > yMax)
        {
            clippedV = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
            y2 = yMax;
        }
        // Side strips take their U range from the borders and their V range from the middle, so
        // they repeat in step with the centre rows.
        quad(0, y1, xMin, y2, Vector2(outer.x, uvMin.y), Vector2(uvMin.x, clippedV));
        quad(xMax, y1, r.get_width(), y2, Vector2(uvMax.x, uvMin.y), Vector2(outer.z, clippedV));
    }
    float clippedU = uvMax.x;
    for (float x1 = xMin; x1 < xMax; x1 += tileWidth)
    {
        float x2 = x1 + tileWidth;
        if (x2 > xMax)
        {
            clippedU = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
            x2 = xMax;
        }
        // The same for the bottom and top strips, with the axes exchanged.
        quad(x1, 0, x2, yMin, Vector2(uvMin.x, outer.y), Vector2(clippedU, uvMin.y));
        quad(x1, yMax, x2, r.get_height(), Vector2(uvMin.x, uvMax.y), Vector2(clippedU, outer.w));
    }
    quad(0, 0, xMin, yMin, Vector2(outer.x, outer.y), Vector2(uvMin.x, uvMin.y));
    quad(xMax, 0, r.get_width(), yMin, Vector2(uvMax.x, outer.y), Vector2(outer.z, uvMin.y));
    quad(0, yMax, xMin, r.get_height(), Vector2(outer.x, uvMax.y), Vector2(uvMin.x, outer.w));
    quad(xMax, yMax, r.get_width(), r.get_height(), Vector2(uvMax.x, uvMax.y), Vector2(outer.z, outer.w));
}

// Cuts positions and UVs to a share of a quarter turn around one corner, in place. False means the
// part is too small to draw and must not be added; true means the arrays are ready for AddCorners.
bool Image::RadialCut(Vector2* xy, Vector2* uv, float fill, bool invert, int32_t corner)
{
    if (fill < 0.001f)
        return false;
    // Neighbouring corners have their x and y edges in opposite order, so flipping odd ones keeps
    // the turning direction the same around every corner.
    if ((corner & 1) == 1)
        invert = !invert;
    if (!invert && fill > 0.999f)
        return true;
    float angle = Mathf::Clamp01(fill);
    // An inverted cut keeps the far side of the ray, so the angle is measured from the other edge:
    // a fill of 0.25 cuts at 67.5 degrees, leaving the remaining 22.5.
    if (invert)
        angle = 1.0f - angle;
    angle *= 1.5707964f;
    const float cos = std::cos(angle), sin = std::sin(angle);
    // Both arrays get the same angle, so the visible part of the texture stays in place while the
    // fill changes. CutArray rescales its own copies of cos and sin.
    CutArray(xy, cos, sin, invert, corner);
    CutArray(uv, cos, sin, invert, corner);
    return true;
}

void Image::GenerateFilledSprite(Ref<VertexList> vbo, bool preserveAspect)
{
    // Same lower bound as in RadialCut, so an almost empty fill adds no vertices with any method.
    if (m_FillAmount < 0.001f)
        return;
    Vector4 d = GetDrawingDimensions(preserveAspect);
    if (std::isnan(d.x))
        return;
    Vector4 t = Sprites::DataUtility::GetOuterUV(ActiveSprite());
    const UIVertex v = TemplateVertex();
    // Corners index four-point arrays: an origin out of range is taken as the nearest corner.
    const int32_t origin = std::clamp(m_FillOrigin, 0, 3);
    if (m_FillMethod == FillMethod::Horizontal)
    {
        const float fill = (t.z - t.x) * m_FillAmount;
        // The edge at the origin stays put and the other one moves, with the UVs following. For a
        // quad from 0 to 200 with an amount of 0.25, origin 1 keeps 150..200 and other origins
        // keep 0..50.
        if (m_FillOrigin == 1)
        {
            d.x = d.z - (d.z - d.x) * m_FillAmount;
            t.x = t.z - fill;
        }
        else
        {
            d.z = d.x + (d.z - d.x) * m_FillAmount;
            t.z = t.x + fill;
        }
    }
    else if (m_FillMethod == FillMethod::Vertical)
    {
        const float fill = (t.w - t.y) * m_FillAmount;
        if (m_FillOrigin == 1)
        {
            d.y = d.w - (d.w - d.y) * m_FillAmount;
            t.y = t.w - fill;
        }
        else
        {
            d.w = d.y + (d.w - d.y) * m_FillAmount;
            t.w = t.y + fill;
        }
    }
    // Sets the whole quad for the straight, full and Radial90 cases; the methods with several
    // parts set the corners again for each part.
    SetCorners(d, t, 0, 1, 0, 1);
    if (m_FillAmount < 1 && m_FillMethod != FillMethod::Horizontal && m_FillMethod != FillMethod::Vertical)
    {
        if (m_FillMethod == FillMethod::Radial90)
        {
            // The origin is itself the index of the corner around which the single quarter turn
            // sweeps.
            if (RadialCut(s_Xy, s_Uv, m_FillAmount, m_FillClockwise, origin))
                AddCorners(vbo, v);
            return;
        }
        if (m_FillMethod == FillMethod::Radial180)
        {
            for (int side = 0; side < 2; ++side)
            {
                // Chooses which half comes first for this origin, so that a clockwise fill always
                // begins with side 0. Origins 0 and 2 split the quad into left and right halves, 1
                // and 3 into upper and lower ones.
                const int even = origin > 1 ? 1 : 0;
                float fx0, fx1, fy0, fy1;
                if (origin == 0 || origin == 2)
                {
                    fy0 = 0;
                    fy1 = 1;
                    fx0 = side == even ? 0.0f : 0.5f;
                    fx1 = side == even ? 0.5f : 1.0f;
                }
                else
                {
                    fx0 = 0;
                    fx1 = 1;
                    fy0 = side == even ? 0.5f : 0.0f;
                    fy1 = side == even ? 1.0f : 0.5f;
                }
                SetCorners(d, t, fx0, fx1, fy0, fy1);
                // Each half covers half of the amount. At 0.75 clockwise, side 0 gets 1.5 clamped
                // to 1 and side 1 gets 0.5; counter-clockwise the two swap.
                const float value = Mathf::Clamp01(m_FillAmount * 2 - (m_FillClockwise ? side : 1 - side));
                // The corner formula makes both halves turn around the same edge midpoint: for
                // origin 0 it gives corner 3 of the left half and corner 0 of the right half,
                // which are the same point.
                if (RadialCut(s_Xy, s_Uv, value, m_FillClockwise, (side + origin + 3) % 4))
                    AddCorners(vbo, v);
            }
            return;
        }
        if (m_FillMethod == FillMethod::Radial360)
        {
            for (int q = 0; q < 4; ++q)
            {
                const float fx0 = q < 2 ? 0.0f : 0.5f, fx1 = q < 2 ? 0.5f : 1.0f;
                const float fy0 = (q == 0 || q == 3) ? 0.0f : 0.5f, fy1 = (q == 0 || q == 3) ? 0.5f : 1.0f;
                // Corners must be set anew for every quadrant, as the previous cut changed them in
                // place.
                SetCorners(d, t, fx0, fx1, fy0, fy1);
                const int s = (q + origin) % 4;
                // s is the quadrant's place in the clockwise order. With origin 0 and an amount of
                // 0.6, the clockwise values are 1, 1, 0.4 and 0 for q = 0 to 3, and the empty
                // quadrant is skipped by RadialCut.
                const float value = Mathf::Clamp01(m_FillAmount * 4 - (m_FillClockwise ? s : 3 - s));
                // (q + 2) % 4 is the corner of each quadrant that touches the middle of the quad,
                // so all four turn around the centre.
                if (RadialCut(s_Xy, s_Uv, value, m_FillClockwise, (q + 2) % 4))
                    AddCorners(vbo, v);
            }
            return;
        }
    }
    // Reached by straight fills, already shortened above, and by a full amount, for which one
    // uncut quad replaces the radial parts.
    AddCorners(vbo, v);
}

namespace
{
// These objects register by being constructed during static initialization. The slash in the name
// marks an enumeration nested in Image.
ManagedEnumRegistration<Image::Type> s_Type(kUIImageName, kUINamespace, "Image/Type");
ManagedEnumRegistration<Image::FillMethod> s_FillMethod(kUIImageName, kUINamespace, "Image/FillMethod");
ManagedEnumRegistration<Image::OriginHorizontal> s_OriginHorizontal(kUIImageName, kUINamespace, "Image/OriginHorizontal");
ManagedEnumRegistration<Image::OriginVertical> s_OriginVertical(kUIImageName, kUINamespace, "Image/OriginVertical");
ManagedEnumRegistration<Image::Origin90> s_Origin90(kUIImageName, kUINamespace, "Image/Origin90");
ManagedEnumRegistration<Image::Origin180> s_Origin180(kUIImageName, kUINamespace, "Image/Origin180");
ManagedEnumRegistration<Image::Origin360> s_Origin360(kUIImageName, kUINamespace, "Image/Origin360");

ManagedClassRegistration<Image, MaskableGraphic> s_Image(
    kUIImageName, kUINamespace, "Image", [](ManagedClassBuilder<Image>& c) {
        // The quoted names are what managed code and stored data go by, so renaming a C++ member
        // must leave its string alone. Data saved under the former name m_Frame still loads into
        // m_Sprite. The override sprite and the alpha threshold are marked as not serialized, so
        // they are runtime state only.
        c.Field("m_Sprite", &Image::m_Sprite, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(ManagedClassOf<FormerlySerializedAsAttribute>(), FormerName("m_Frame"))
            .Field("m_OverrideSprite", &Image::m_OverrideSprite, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_Type", &Image::m_Type, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_PreserveAspect", &Image::m_PreserveAspect, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_FillCenter", &Image::m_FillCenter, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_FillMethod", &Image::m_FillMethod, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_FillAmount", &Image::m_FillAmount, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_FillClockwise", &Image::m_FillClockwise, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_FillOrigin", &Image::m_FillOrigin, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_EventAlphaThreshold", &Image::m_EventAlphaThreshold, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("get_sprite", &Image::get_sprite)
            .Method("set_sprite", &Image::set_sprite)
            .Method("get_overrideSprite", &Image::get_overrideSprite)
            .Method("set_overrideSprite", &Image::set_overrideSprite)
            .Method("get_type", &Image::get_type)
            .Method("set_type", &Image::set_type)
            .Method("get_preserveAspect", &Image::get_preserveAspect)
            .Method("set_preserveAspect", &Image::set_preserveAspect)
            .Method("get_fillCenter", &Image::get_fillCenter)
            .Method("set_fillCenter", &Image::set_fillCenter)
            .Method("get_fillMethod", &Image::get_fillMethod)
            .Method("set_fillMethod", &Image::set_fillMethod)
            .Method("get_fillAmount", &Image::get_fillAmount)
            .Method("set_fillAmount", &Image::set_fillAmount)
            .Method("get_fillClockwise", &Image::get_fillClockwise)
            .Method("set_fillClockwise", &Image::set_fillClockwise)
            .Method("get_fillOrigin", &Image::get_fillOrigin)
            .Method("set_fillOrigin", &Image::set_fillOrigin)
            .Method("get_eventAlphaThreshold", &Image::get_eventAlphaThreshold)
            .Method("set_eventAlphaThreshold", &Image::set_eventAlphaThreshold)
            .Method("get_hasBorder", &Image::get_hasBorder)
            .Method("get_pixelsPerUnit", &Image::get_pixelsPerUnit)
            .VirtualMethod(UI_VIRTUAL(Image, get_mainTexture))
            .VirtualMethod(UI_VIRTUAL(Image, OnFillVBO))
            .VirtualMethod(UI_VIRTUAL(Image, SetNativeSize))
            .VirtualMethod(UI_VIRTUAL(Image, OnBeforeSerialize))
            .VirtualMethod(UI_VIRTUAL(Image, OnAfterDeserialize))
            .VirtualMethod(UI_VIRTUAL(Image, CalculateLayoutInputHorizontal))
            .VirtualMethod(UI_VIRTUAL(Image, CalculateLayoutInputVertical))
            .VirtualMethod(UI_VIRTUAL(Image, get_minWidth))
            .VirtualMethod(UI_VIRTUAL(Image, get_preferredWidth))
            .VirtualMethod(UI_VIRTUAL(Image, get_flexibleWidth))
            .VirtualMethod(UI_VIRTUAL(Image, get_minHeight))
            .VirtualMethod(UI_VIRTUAL(Image, get_preferredHeight))
            .VirtualMethod(UI_VIRTUAL(Image, get_flexibleHeight))
            .VirtualMethod(UI_VIRTUAL(Image, get_layoutPriority))
            .VirtualMethod(UI_VIRTUAL(Image, IsRaycastLocationValid))
            .Implements<ICanvasRaycastFilter>()
            .Implements<ISerializationCallbackReceiver>()
            .Implements<ILayoutElement>();
    });
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(Image)
