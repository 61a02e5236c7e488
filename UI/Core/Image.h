// The sprite graphic: a sprite drawn simple, sliced, tiled or filled, answering the layout with
// the sprite's size and, below an alpha threshold, refusing raycasts on transparent parts.
#pragma once

#include "ScriptApi/Sprite/Sprite.h"
#include "UI/Core/Masking.h"

namespace VeltoEngine
{
namespace UI
{
// Drawing, layout answers and raycast filtering all read the same m_ fields. Stored data can fill
// those fields without passing through a setter, so OnAfterDeserialize has to bring them back into
// range.
struct Image : MaskableGraphic
{
    enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    enum class OriginHorizontal : int32_t { Left = 0, Right = 1 };
    enum class OriginVertical : int32_t { Bottom = 0, Top = 1 };
    enum class Origin90 : int32_t { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
    // The numbering differs between the origin enums: 1 is Left here but Right in Origin360. An
    // origin number means something only together with the fill method.
    enum class Origin180 : int32_t { Bottom = 0, Left = 1, Top = 2, Right = 3 };
    enum class Origin360 : int32_t { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    Ref<Sprite> m_Sprite;
    Ref<Sprite> m_OverrideSprite;
    Type m_Type = Type::Simple;
    bool m_PreserveAspect = false;
    bool m_FillCenter = true;
    FillMethod m_FillMethod = FillMethod::Radial360;
    float m_FillAmount = 1.0f;
    bool m_FillClockwise = true;
    // A plain integer, because m_FillMethod decides which Origin enum it belongs to. Changing the
    // method sets it back to 0, so set the method first and the origin second.
    int32_t m_FillOrigin = 0;
    // At the default of 1 each point of the image counts as hit and the sprite's texture is not
    // read. A lower value compares the texture's alpha at the point with the threshold.
    float m_EventAlphaThreshold = 1.0f;

    Ref<Sprite> get_sprite() { return m_Sprite; }
    void set_sprite(Ref<Sprite> value);
    Ref<Sprite> get_overrideSprite();
    void set_overrideSprite(Ref<Sprite> value);
    Type get_type() { return m_Type; }
    void set_type(Type value);
    bool get_preserveAspect() { return m_PreserveAspect; }
    void set_preserveAspect(bool value);
    bool get_fillCenter() { return m_FillCenter; }
    void set_fillCenter(bool value);
    FillMethod get_fillMethod() { return m_FillMethod; }
    void set_fillMethod(FillMethod value);
    float get_fillAmount() { return m_FillAmount; }
    void set_fillAmount(float value);
    bool get_fillClockwise() { return m_FillClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillOrigin() { return m_FillOrigin; }
    void set_fillOrigin(int32_t value);
    float get_eventAlphaThreshold() { return m_EventAlphaThreshold; }
    // Stores the value as given, without clamping it or marking anything dirty: the threshold
    // affects hits, not vertices.
    void set_eventAlphaThreshold(float value) { m_EventAlphaThreshold = value; }
    Ref<Texture> get_mainTexture();
    bool get_hasBorder();
    float get_pixelsPerUnit();

    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
    void SetNativeSize();
    void OnFillVBO(Ref<VertexList> vbo);

    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0; }
    float get_preferredWidth();
    // A negative answer states no wish of its own; LayoutUtility reports 0 for an image that
    // answers -1.
    float get_flexibleWidth() { return -1; }
    float get_minHeight() { return 0; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1; }
    int32_t get_layoutPriority() { return 0; }
    bool IsRaycastLocationValid(Vector2 screenPoint, Ref<Object> eventCamera);

    // Border (left, bottom, right, top) shrunk per axis so that the two sides fit the rect.
    static Vector4 GetAdjustedBorders(Vector4 border, Rect rect);
    // The vertex arrives by value, so one template can serve many quads: what is written into it
    // here does not reach the caller's copy.
    static void AddQuad(Ref<VertexList> vbo, UIVertex v, Vector2 posMin, Vector2 posMax, Vector2 uvMin, Vector2 uvMax);
    // The cut of a quad to the wedge a radial fill of the value shows from corner; false draws nothing.
    static bool RadialCut(Vector2* xy, Vector2* uv, float fill, bool invert, int32_t corner);

private:
    Ref<Sprite> ActiveSprite();
    UIVertex TemplateVertex();
    Vector4 GetDrawingDimensions(bool shouldPreserveAspect);
    Vector2 MapCoordinate(Vector2 local, Rect rect);
    void GenerateSimpleSprite(Ref<VertexList> vbo, bool preserveAspect);
    void GenerateSlicedSprite(Ref<VertexList> vbo);
    void GenerateTiledSprite(Ref<VertexList> vbo);
    void GenerateFilledSprite(Ref<VertexList> vbo, bool preserveAspect);
};
} // namespace UI
} // namespace VeltoEngine
