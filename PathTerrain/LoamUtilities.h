// Path terrain: the kit's small utilities: colour-space conversions and a gradient sampler, a
// cursor laying out rectangles in a row or a column, a component pinning a sprite to a place of
// a camera's view at its pixel size, and a registry of claimed render layers.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "ScriptApi/Sprite/Sprite.h"

namespace Loam
{
// The three conversions to RGB take hue in turns, where 0 and 1 are both red, while RGBToHSV
// returns it in radians.
struct ColorUtil : ManagedObject
{
    static inline float Sqrt3 = 1.7320508f;

    static VeltoEngine::Color HSLToRGB(float hue, float saturation, float lightness);
    static VeltoEngine::Color HSVToRGB(float hue, float saturation, float value);
    static VeltoEngine::Color HCYToRGB(float hue, float chroma, float luma);
    static VeltoEngine::Vector3 RGBToHSV(float r, float g, float b);
    // Repeats with period 1 in t; a missing or empty array gives white.
    static VeltoEngine::Color SampleGradient(Ref<System::Array<VeltoEngine::Color>> colors, float t);
};

// Moves a cursor along one axis and remembers the last step. GetRect looks at the place where the
// next step begins, the GetLast methods at the one just taken, and only Step changes anything.
struct LayoutAdvancer : ManagedObject
{
    enum class Direction : int32_t
    {
        Vertical = 0,
        Horizontal = 1,
    };

    VeltoEngine::Vector2 cursor{0, 0};
    Direction direction = Direction::Vertical;
    VeltoEngine::Vector2 lastSize{0, 0};
    VeltoEngine::Vector2 previous{0, 0};

    LayoutAdvancer() = default;
    // With previous at the start and lastSize zero, GetLastRect before the first Step is an empty
    // rectangle at the start.
    LayoutAdvancer(VeltoEngine::Vector2 start, Direction along) : cursor(start), direction(along), previous(start) {}

    float CurrentX() { return cursor.x; }
    float CurrentY() { return cursor.y; }
    Direction GetDirection() { return direction; }
    void Step(float width, float height);
    VeltoEngine::Rect GetLastRect();
    VeltoEngine::Rect GetLastRectAcross(float size);
    VeltoEngine::Rect GetRect(float width, float height);
    VeltoEngine::Rect GetLastRectInset(float insetX, float insetY);
    VeltoEngine::Rect GetLastRectInset(float inset) { return GetLastRectInset(inset, inset); }
};

// Placed once, in Start: a later change of screen size, camera or fields shows only after another
// Apply.
struct LogoLock : VeltoEngine::MonoBehaviour
{
    // One enum serves both axes, so each outer value names a side for either.
    enum class LockPosition : int32_t
    {
        LeftOrTop = 0,
        Center = 1,
        RightOrBottom = 2,
    };

    // Left empty, it is filled with the main camera by Apply.
    Ref<VeltoEngine::Camera> targetCamera;
    LockPosition horizontal = LockPosition::LeftOrTop;
    LockPosition vertical = LockPosition::LeftOrTop;
    // In screen pixels, measured inwards from the chosen edge; it has no effect on Center.
    float margin = 0;
    // Multiplies the pixel-size scale, so 1 shows the sprite at its texture's size.
    float scale = 1;

    void Apply();
    void Start() { Apply(); }
    static VeltoEngine::Vector2 GetViewSize(Ref<VeltoEngine::Camera> camera, float distance);
    static VeltoEngine::Vector3 GetLockPosition(Ref<VeltoEngine::Camera> camera, LockPosition horizontal, LockPosition vertical,
                                                float margin);
    static float GetPixelScale(Ref<VeltoEngine::Camera> camera, Ref<VeltoEngine::Sprite> sprite);
};

// The disabled behaviour the render utility hangs on its hidden object.
struct RenderUtilityComponent : VeltoEngine::MonoBehaviour
{
};

// The state is static and shared by its callers. Claims pile up here, as no method gives a layer
// back.
struct RenderUtility : ManagedObject
{
    static inline Ref<System::Collections::Generic::List<int32_t>> claimedLayers;
    static inline Ref<RenderUtilityComponent> utilityComponent;

    static int32_t FindFreeLayer();
    static void ClaimLayer(int32_t layer);
    // Made on first use, then reused for as long as the component exists.
    static Ref<RenderUtilityComponent> GetUtilityComponent();
};

struct SOUtil : ManagedObject
{
};
}
