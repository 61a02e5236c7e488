/*
 * Converts and samples colours, lays out rectangles, pins a sprite into a camera's view and looks
 * up free render layers. The three conversions to RGB share one path: Sector builds a colour of
 * the wanted hue and chroma, and Shifted moves its channels equally to reach the wanted
 * brightness. LogoLock's Apply chains the static helpers, which agree on a plane one unit in front
 * of the camera. RenderUtility keeps static state: FindFreeLayer only reports a layer, so a caller
 * has to pass it to ClaimLayer before the next search, or the same layer comes back.
 */
#include "PathTerrain/LoamUtilities.h"

#include <algorithm>
#include <cmath>

#include "PathTerrain/PathTerrainUnit.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/ValueTypes.h"
#include "ScriptApi/Object/Object.h"
#include "ScriptApi/Renderer/Renderer.h"

// Defined in the unit that includes the screen header, which cannot be included together with the
// texture's.
float LoamScreenWidth();
float LoamScreenHeight();

using VeltoEngine::Color;
using VeltoEngine::Rect;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace Loam
{
namespace
{
// The sector colour of hue h with chroma c, before the shift.
Color Sector(float h, float c)
{
    // Hue is counted in turns, so 1 wraps to 0, and a turn has six sectors. Hue 0.5 gives sector
    // 3, where x equals c, and the result is cyan.
    const float sector = std::fmod(h, 1.0f) * 360.0f / 60.0f;
    const float x = c * (1 - std::fabs(std::fmod(sector, 2.0f) - 1));
    if (sector < 1)
        return Color(c, x, 0, 1);
    if (sector < 2)
        return Color(x, c, 0, 1);
    if (sector < 3)
        return Color(0, c, x, 1);
    if (sector < 4)
        return Color(0, x, c, 1);
    if (sector < 5)
        return Color(x, 0, c, 1);
    return Color(c, 0, x, 1);
}

// Adding the same amount to the three channels keeps hue and chroma. Nothing is clamped, and alpha
// is set to 1.
Color Shifted(Color c, float m) { return Color(c.r + m, c.g + m, c.b + m, 1); }
}

Color ColorUtil::HSLToRGB(float h, float s, float l)
{
    // Chroma peaks at lightness 0.5 and vanishes at 0 and 1. The shift by l - c / 2 puts the
    // lightness midway between the largest and smallest channel.
    const float c = (1 - std::fabs(2 * l - 1)) * s;
    return Shifted(Sector(h, c), l - c / 2);
}

Color ColorUtil::HSVToRGB(float h, float s, float v)
{
    // Shifting by v - c makes the largest channel equal v.
    const float c = s * v;
    return Shifted(Sector(h, c), v - c);
}

Color ColorUtil::HCYToRGB(float h, float c, float y)
{
    const Color raw = Sector(h, c);
    // The weights sum to 1, so adding the difference to the channels brings the weighted sum to
    // exactly y.
    return Shifted(raw, y - (0.3f * raw.r + 0.59f * raw.g + 0.11f * raw.b));
}

Vector3 ColorUtil::RGBToHSV(float r, float g, float b)
{
    const float most = std::max({r, g, b}), least = std::min({r, g, b});
    // This hue is an angle in radians: pure red gives atan2(2, 0), a quarter turn. HSVToRGB counts
    // in whole turns with red at 0.
    const float hue = std::atan2(2 * r - g - b, (g - b) * Sqrt3);
    // Black has no largest channel to divide by, so its saturation is 0.
    return Vector3(hue, most == 0 ? 0 : 1 - least / most, most);
}

Color ColorUtil::SampleGradient(Ref<System::Array<Color>> colors, float t)
{
    t = std::fmod(t, 1.0f);
    if (!colors || colors->get_Length() == 0)
        return Color(1, 1, 1, 1);
    const int32_t n = colors->get_Length();
    const int32_t i0 = std::min(n - 1, std::max(0, static_cast<int32_t>(t * n)));
    const int32_t i1 = static_cast<int32_t>(std::min(t * n + 1, static_cast<float>(n - 1)));
    return Color::Lerp((*colors.Get())[i0], (*colors.Get())[std::max(0, i1)], (t - static_cast<float>(i0) / n) * n);
}

void LayoutAdvancer::Step(float width, float height)
{
    // Saved before the cursor moves, because the last-rectangle methods start from here.
    previous = cursor;
    if (direction == Direction::Vertical)
        cursor.y += height;
    else
        cursor.x += width;
    lastSize = Vector2(width, height);
}

Rect LayoutAdvancer::GetLastRect() { return Rect(previous.x, previous.y, lastSize.x, lastSize.y); }

// Replaces the extent along the layout's direction and keeps the other: after a vertical step of
// 100 by 30, size 5 gives 100 by 5.
Rect LayoutAdvancer::GetLastRectAcross(float size)
{
    return direction == Direction::Horizontal ? Rect(previous.x, previous.y, size, lastSize.y)
                                              : Rect(previous.x, previous.y, lastSize.x, size);
}

Rect LayoutAdvancer::GetRect(float width, float height) { return Rect(cursor.x, cursor.y, width, height); }

Rect LayoutAdvancer::GetLastRectInset(float px, float py)
{
    // The inset comes off both sides: a width of 100 with inset 2 leaves 96.
    return Rect(previous.x + px, previous.y + py, lastSize.x - 2 * px, lastSize.y - 2 * py);
}

// Gives the width and height of the view at a distance from the camera, taking the main camera
// when none is given. An orthographic view ignores the distance.
Vector2 LogoLock::GetViewSize(Ref<VeltoEngine::Camera> camera, float distance)
{
    if (!VeltoEngine::Object::op_Implicit(camera))
        camera = VeltoEngine::Camera::get_main();
    if (camera->get_orthographic())
    {
        const float o = camera->get_orthographicSize();
        return Vector2(2 * o * LoamScreenWidth() /
                           LoamScreenHeight(),
                       2 * o);
    }
    // The factor turns degrees into radians. A field of view of 90 degrees at distance 1 gives a
    // height of 2.
    const float h = 2 * distance * std::tan(camera->get_fieldOfView() * 0.5f * 0.017453292f);
    return Vector2(h * camera->get_aspect(), h);
}

Vector3 LogoLock::GetLockPosition(Ref<VeltoEngine::Camera> camera, LockPosition horizontal, LockPosition vertical, float margin)
{
    // Distance 1 must match the z of 1 returned below, or the edges computed here would not be the
    // view's edges at that depth.
    const Vector2 view = GetViewSize(camera, 1);
    // Converts the margin from screen pixels to units of the plane, for both axes alike.
    const float m = view.x / LoamScreenWidth() * margin;
    float x = 0, y = 0;
    if (horizontal == LockPosition::LeftOrTop)
        x = -view.x / 2 + m;
    else if (horizontal == LockPosition::RightOrBottom)
        x = view.x / 2 - m;
    // The signs are the reverse of the horizontal case because y grows upwards; Center leaves 0.
    if (vertical == LockPosition::LeftOrTop)
        y = view.y / 2 - m;
    else if (vertical == LockPosition::RightOrBottom)
        y = -view.y / 2 + m;
    return Vector3(x, y, 1);
}

// Finds the scale at which the sprite covers as many screen pixels as its texture rectangle is
// wide. In a view 2 units wide on a 1000 pixel screen, a 100 pixel sprite needs 0.2 units; with
// bounds 1 unit wide the scale is 0.2.
float LogoLock::GetPixelScale(Ref<VeltoEngine::Camera> camera, Ref<VeltoEngine::Sprite> sprite)
{
    const float w = GetViewSize(camera, 1).x;
    const float s = w * (sprite->get_textureRect().m_Width / LoamScreenWidth());
    return s / (2 * sprite->get_bounds().get_extents().x);
}

// Needs a SpriteRenderer with a sprite on the same object.
void LogoLock::Apply()
{
    if (!VeltoEngine::Object::op_Implicit(targetCamera))
        targetCamera = VeltoEngine::Camera::get_main();
    Ref<VeltoEngine::Transform> transform = get_transform();
    // Parenting comes first, since the position, scale and rotation set below are local to the
    // camera.
    transform->set_parent(targetCamera->get_transform());
    transform->set_localPosition(GetLockPosition(targetCamera, horizontal, vertical, margin));
    const float k = GetPixelScale(targetCamera, GetComponent<VeltoEngine::SpriteRenderer>()->get_sprite());
    transform->set_localScale(Vector3(k, k, k) * scale);
    transform->set_localRotation(VeltoEngine::Quaternion::get_identity());
}

int32_t RenderUtility::FindFreeLayer()
{
    for (int32_t layer = 16; layer <= 31; ++layer)
    {
        Ref<ManagedString> name = VeltoEngine::LayerMask::LayerToName(layer);
        const bool unnamed = !name || name->m_Length == 0;
        // A layer may be claimed without having a name, so both are checked. No list yet means
        // nothing is claimed.
        const bool claimed = claimedLayers && claimedLayers->IndexOf(layer) >= 0;
        if (unnamed && !claimed)
            return layer;
    }
    VeltoEngine::Debug::LogError(ManagedStringNew("No free render layer was found (layers 16 to 31 are named or claimed)"));
    return -1;
}

void RenderUtility::ClaimLayer(int32_t layer)
{
    if (!claimedLayers)
        claimedLayers = ManagedNew<System::Collections::Generic::List<int32_t>>();
    // Claiming a layer twice stores it twice, which does not change what FindFreeLayer answers.
    claimedLayers->Add(layer);
}

Ref<RenderUtilityComponent> RenderUtility::GetUtilityComponent()
{
    // The engine's own test also fails for a destroyed object, whose reference is not null, so a
    // lost component is made again.
    if (!VeltoEngine::Object::op_Implicit(utilityComponent))
    {
        Ref<VeltoEngine::GameObject> object = ManagedNew<VeltoEngine::GameObject>(ManagedStringNew("Loam render utility"));
        utilityComponent = object->AddComponent<RenderUtilityComponent>();
        object->set_hideFlags(VeltoEngine::HideFlags(61));
        utilityComponent->set_enabled(false);
    }
    return utilityComponent;
}

namespace
{
ManagedClassRegistration<ColorUtil> s_ColorUtil(kPathTerrainImage, "Loam", "ColorUtil", [](ManagedClassBuilder<ColorUtil>& c) {
    c.StaticField("Sqrt3", &ColorUtil::Sqrt3)
        .Method("HSLToRGB", &ColorUtil::HSLToRGB)
        .Method("HSVToRGB", &ColorUtil::HSVToRGB)
        .Method("HCYToRGB", &ColorUtil::HCYToRGB)
        .Method("RGBToHSV", &ColorUtil::RGBToHSV)
        .Method("SampleGradient", &ColorUtil::SampleGradient);
});
ManagedEnumRegistration<LayoutAdvancer::Direction> s_LayoutDirection(kPathTerrainImage, "Loam", "LayoutAdvancer/Direction");
ManagedClassRegistration<LayoutAdvancer> s_LayoutAdvancer(
    kPathTerrainImage, "Loam", "LayoutAdvancer", [](ManagedClassBuilder<LayoutAdvancer>& c) {
        c.Serializable();
        c.Field("cursor", &LayoutAdvancer::cursor)
            .Field("direction", &LayoutAdvancer::direction)
            .Field("lastSize", &LayoutAdvancer::lastSize)
            .Field("previous", &LayoutAdvancer::previous)
            .Method("CurrentX", &LayoutAdvancer::CurrentX)
            .Method("CurrentY", &LayoutAdvancer::CurrentY)
            .Method("Step", &LayoutAdvancer::Step)
            .Method("GetLastRect", &LayoutAdvancer::GetLastRect)
            .Method("GetLastRectAcross", &LayoutAdvancer::GetLastRectAcross)
            .Method("GetRect", &LayoutAdvancer::GetRect);
    });
ManagedEnumRegistration<LogoLock::LockPosition> s_LockPosition(kPathTerrainImage, "Loam", "LogoLock/LockPosition");
ManagedClassRegistration<LogoLock, VeltoEngine::MonoBehaviour> s_LogoLock(
    kPathTerrainImage, "Loam", "LogoLock", [](ManagedClassBuilder<LogoLock>& c) {
        c.Field("targetCamera", &LogoLock::targetCamera)
            .Field("horizontal", &LogoLock::horizontal)
            .Field("vertical", &LogoLock::vertical)
            .Field("margin", &LogoLock::margin)
            .Field("scale", &LogoLock::scale)
            .Method("Start", &LogoLock::Start)
            .Method("Apply", &LogoLock::Apply);
    });
ManagedClassRegistration<RenderUtilityComponent, VeltoEngine::MonoBehaviour> s_RenderUtilityComponent(
    kPathTerrainImage, "Loam", "RenderUtilityComponent", nullptr);
ManagedClassRegistration<RenderUtility> s_RenderUtility(
    kPathTerrainImage, "Loam", "RenderUtility", [](ManagedClassBuilder<RenderUtility>& c) {
        c.StaticField("claimedLayers", &RenderUtility::claimedLayers)
            .StaticField("utilityComponent", &RenderUtility::utilityComponent)
            .Method("FindFreeLayer", &RenderUtility::FindFreeLayer)
            .Method("ClaimLayer", &RenderUtility::ClaimLayer)
            .Method("GetUtilityComponent", &RenderUtility::GetUtilityComponent);
    });
ManagedClassRegistration<SOUtil> s_SOUtil(kPathTerrainImage, "Loam", "SOUtil", nullptr);
}
}

VELTO_PATH_TERRAIN_UNIT(LoamUtilities)
