/*
 * Draws a texture as one quad and keeps the graphic's dirty flags in step with its two inputs, the
 * texture and the UV rect. The setters store a changed value and mark what depends on it; the quad
 * itself is built later, when OnFillVBO is called. That fill and SetNativeSize take the pixel size
 * from one helper, so both round it the same way. The block at the end describes the class to the
 * managed runtime.
 */
#include "UI/Core/RawImage.h"

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "UI/UILibrary.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UIVirtual.h"

namespace VeltoEngine
{
namespace UI
{
namespace
{
bool Alive(const Ref<Object>& object) { return !Object::op_Equality(object, Ref<Object>()); }

// The texture's size under the UV rect, to whole pixels.
void NativeSize(Ref<Texture> texture, const Rect& uv, int32_t& w, int32_t& h)
{
    // A texture 100 pixels wide under a UV width of 0.505 gives 50.5, which rounds to 51.
    w = Mathf::RoundToInt(float(texture->get_width()) * uv.get_width());
    h = Mathf::RoundToInt(float(texture->get_height()) * uv.get_height());
}
} // namespace

Ref<Texture> RawImage::get_mainTexture()
{
    if (Alive(m_Texture))
        return m_Texture;
    return s_WhiteTexture;
}

void RawImage::set_texture(Ref<Texture> value)
{
    if (Object::op_Equality(m_Texture, value))
        return;
    m_Texture = value;
    // The texture's size shapes the quad, as an odd one shortens it, so the vertices are marked
    // along with the material.
    VerticesDirty(this);
    MaterialDirty(this);
}

void RawImage::set_uvRect(Rect value)
{
    if (m_UVRect.m_XMin == value.m_XMin && m_UVRect.m_YMin == value.m_YMin && m_UVRect.m_Width == value.m_Width &&
        m_UVRect.m_Height == value.m_Height)
        return;
    m_UVRect = value;
    // The UV rect reaches the screen through the vertices alone, so the material stays as it is.
    VerticesDirty(this);
}

void RawImage::SetNativeSize()
{
    Ref<Texture> texture = MainTextureOf(this);
    if (!Alive(texture))
        return;
    int32_t w, h;
    NativeSize(texture, m_UVRect, w, h);
    Ref<RectTransform> rect = get_rectTransform();
    // With both anchors at one point sizeDelta is the size itself; apart, it would be added to the
    // span between them.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(float(w), float(h)));
}

void RawImage::OnFillVBO(Ref<VertexList> vbo)
{
    Ref<Texture> texture = MainTextureOf(this);
    if (!Alive(texture))
        return;
    int32_t w, h;
    NativeSize(texture, m_UVRect, w, h);
    // An odd size is drawn on the even one above it, so texels stay whole.
    const int32_t paddedW = w + (w & 1), paddedH = h + (h & 1);
    Ref<RectTransform> rectTransform = get_rectTransform();
    const Vector2 pivot = rectTransform->get_pivot();
    const Rect rect = rectTransform->get_rect();
    const float width = rect.get_width(), height = rect.get_height();
    const float x0 = -pivot.x * width, y0 = -pivot.y * height;
    // A width of 65 is padded to 66, so on a rect 200 wide with pivot 0.5 the right edge lands at
    // (65 / 66 - 0.5) * 200, about 96.97. A width of zero puts it on the left edge instead of
    // dividing by zero.
    const float x1 = (paddedW != 0 ? float(w) / float(paddedW) - pivot.x : -pivot.x) * width;
    const float y1 = (paddedH != 0 ? float(h) / float(paddedH) - pivot.y : -pivot.y) * height;

    vbo->Clear();
    UIVertex vertex = UIVertex::s_DefaultVertex;
    vertex.color = Color32(m_Color);
    const float xMin = m_UVRect.get_xMin(), yMin = m_UVRect.get_yMin(), xMax = m_UVRect.get_xMax(),
                yMax = m_UVRect.get_yMax();
    // Each row is x, y, u, v, going from bottom left over top left and top right to bottom right.
    const float corners[4][4] = {{x0, y0, xMin, yMin}, {x0, y1, xMin, yMax}, {x1, y1, xMax, yMax}, {x1, y0, xMax, yMin}};
    for (const auto& corner : corners)
    {
        vertex.position = Vector3(corner[0], corner[1], 0);
        vertex.uv0 = Vector2(corner[2], corner[3]);
        vbo->Add(vertex);
    }
}

namespace
{
ManagedClassRegistration<RawImage, MaskableGraphic> s_RawImage(
    kUIImageName, kUINamespace, "RawImage", [](ManagedClassBuilder<RawImage>& c) {
        c.Field("m_Texture", &RawImage::m_Texture, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(ManagedClassOf<FormerlySerializedAsAttribute>(), FormerName("m_Tex"))
            .Field("m_UVRect", &RawImage::m_UVRect, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .VirtualMethod(UI_VIRTUAL(RawImage, get_mainTexture))
            .Method("get_texture", &RawImage::get_texture)
            .Method("set_texture", &RawImage::set_texture)
            .Method("get_uvRect", &RawImage::get_uvRect)
            .Method("set_uvRect", &RawImage::set_uvRect)
            .VirtualMethod(UI_VIRTUAL(RawImage, SetNativeSize))
            .VirtualMethod(UI_VIRTUAL(RawImage, OnFillVBO));
    });
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(RawImage)
