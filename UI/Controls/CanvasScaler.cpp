/*
 * Computes a scale factor and a reference pixels-per-unit value for a root canvas and pushes both
 * to it. OnEnable finds the canvas, checks the stored modes and runs Handle, which Update then
 * repeats each frame. Handle picks one of four rules: world canvas, constant pixels, screen size
 * or physical size. Each rule ends in SetScaleFactor and SetReferencePixelsPerUnit, which remember
 * the last value written and touch the canvas only when it changes. OnDisable sends 1 and 100
 * through the same two setters, so the remembered values stay in step with the canvas.
 */
#include "UI/Controls/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "ScriptApi/Attributes/Attributes.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/Screen/Screen.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/EventSystem/UIRegistration.h"
#include "UI/UILibrary.h"
#include "UI/UIVirtual.h"

namespace VeltoEngine
{
namespace UI
{
using EventSystems::Alive;

namespace
{
// Divides two natural logs in double and narrows only the result: 1.42 gives about 0.506. The
// input must be above zero for a finite answer.
float Log2(float value) { return static_cast<float>(std::log(double(value)) / std::log(2.0)); }
}

// The canvas and the three modes must be settled before Handle runs: Handle returns at once
// without a live canvas, and its switch has no default case.
void CanvasScaler::OnEnable()
{
    UIBehaviour::OnEnable();
    m_Canvas = GetComponent<Canvas>();
    using EventSystems::CheckStoredEnum;
    // After the value come the lowest and highest accepted numbers and the fallback. A stored mode
    // of 4 is outside 0 to 2, so it becomes 0, ConstantPixelSize.
    m_UiScaleMode = ScaleMode(CheckStoredEnum(int32_t(m_UiScaleMode), 0, 2, 0, "m_UiScaleMode", this));
    m_ScreenMatchMode = ScreenMatchMode(CheckStoredEnum(int32_t(m_ScreenMatchMode), 0, 2, 0, "m_ScreenMatchMode", this));
    // The fallback here is 3, Points, the same unit the field starts with.
    m_PhysicalUnit = Unit(CheckStoredEnum(int32_t(m_PhysicalUnit), 0, 4, 3, "m_PhysicalUnit", this));
    Handle();
}

void CanvasScaler::OnDisable()
{
    SetScaleFactor(1);
    SetReferencePixelsPerUnit(100);
    UIBehaviour::OnDisable();
}

// Polling each frame is what applies property changes, since the property setters only store. It
// also picks up a new screen size or DPI.
void CanvasScaler::Update() { Handle(); }

void CanvasScaler::Handle()
{
    // These callers are function statics, set up on the first call to Handle and shared by every
    // scaler afterwards.
    static auto s_World = UI_VIRTUAL_CALL(CanvasScaler, HandleWorldCanvas);
    static auto s_Pixel = UI_VIRTUAL_CALL(CanvasScaler, HandleConstantPixelSize);
    static auto s_Screen = UI_VIRTUAL_CALL(CanvasScaler, HandleScaleWithScreenSize);
    static auto s_Physical = UI_VIRTUAL_CALL(CanvasScaler, HandleConstantPhysicalSize);
    // A nested canvas is skipped, so a scaler placed on one writes nothing to it.
    if (!Alive(m_Canvas) || !m_Canvas->get_isRootCanvas())
        return;
    // World canvases are caught before the mode switch, so m_UiScaleMode has no effect on them.
    if (m_Canvas->get_renderMode() == 2)
    {
        s_World(this);
        return;
    }
    switch (m_UiScaleMode)
    {
    case ScaleMode::ConstantPixelSize: s_Pixel(this); break;
    case ScaleMode::ScaleWithScreenSize: s_Screen(this); break;
    case ScaleMode::ConstantPhysicalSize: s_Physical(this); break;
    }
}

void CanvasScaler::HandleWorldCanvas()
{
    SetScaleFactor(m_DynamicPixelsPerUnit);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleConstantPixelSize()
{
    SetScaleFactor(m_ScaleFactor);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

// Static and free of canvas state, so the rule can be tested with plain numbers. Both reference
// sides must be non-zero for a finite ratio.
float CanvasScaler::ScreenSizeScale(Vector2 screen, Vector2 reference, ScreenMatchMode mode, float match)
{
    switch (mode)
    {
    case ScreenMatchMode::MatchWidthOrHeight:
    {
        // Blending the logs treats doubling and halving as equal and opposite. A screen twice as
        // wide and half as tall gives 1 and -1, so a match of 0.5 yields scale 1, where averaging
        // the plain ratios would yield 1.25.
        const float logWidth = Log2(screen.x / reference.x);
        const float logHeight = Log2(screen.y / reference.y);
        const float logWeighted = Mathf::Lerp(logWidth, logHeight, match);
        return std::pow(2.0f, logWeighted);
    }
    case ScreenMatchMode::Expand:
        // The smaller ratio keeps the whole reference area on screen: 1136x640 against 800x600
        // gives min(1.42, 1.0667) = 1.0667, a canvas of about 1065x600 units.
        return std::min(screen.x / reference.x, screen.y / reference.y);
    case ScreenMatchMode::Shrink:
        // The larger ratio keeps the canvas within the reference size: the same screen gives 1.42,
        // about 800x451 units.
        return std::max(screen.x / reference.x, screen.y / reference.y);
    }
    // Reached only by a number outside the enum.
    return 0;
}

void CanvasScaler::HandleScaleWithScreenSize()
{
    const Vector2 screen(static_cast<float>(Screen::get_width()), static_cast<float>(Screen::get_height()));
    SetScaleFactor(ScreenSizeScale(screen, m_ReferenceResolution, m_ScreenMatchMode, m_MatchWidthOrHeight));
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

// Tells how many of the unit make up one inch, for example 72 points. A number outside the enum
// counts as inches.
float CanvasScaler::UnitsPerInch(Unit unit)
{
    switch (unit)
    {
    case Unit::Centimeters: return 2.54f;
    case Unit::Millimeters: return 25.4f;
    case Unit::Inches: return 1;
    case Unit::Points: return 72;
    case Unit::Picas: return 6;
    }
    return 1;
}

void CanvasScaler::HandleConstantPhysicalSize()
{
    const float screenDpi = Screen::get_dpi();
    // A reported DPI of exactly 0 selects the fallback; other values are used as they are.
    const float dpi = screenDpi == 0 ? m_FallbackScreenDPI : screenDpi;
    const float targetDpi = UnitsPerInch(m_PhysicalUnit);
    // At 326 DPI in points this is 326 / 72, about 4.53 pixels per point.
    SetScaleFactor(dpi / targetDpi);
    // Sprites are rescaled to the chosen unit: 72 * 100 / 96 = 75 with the default fields.
    SetReferencePixelsPerUnit(targetDpi * m_ReferencePixelsPerUnit / m_DefaultSpriteDPI);
}

// The comparison is exact and made against the last value this scaler wrote, not against what the
// canvas holds now. The remembered value moves only after a real write, so a call without a live
// canvas leaves it unchanged.
void CanvasScaler::SetScaleFactor(float scaleFactor)
{
    if (scaleFactor == m_PrevScaleFactor || !Alive(m_Canvas))
        return;
    m_Canvas->set_scaleFactor(scaleFactor);
    m_PrevScaleFactor = scaleFactor;
}

void CanvasScaler::SetReferencePixelsPerUnit(float referencePixelsPerUnit)
{
    if (referencePixelsPerUnit == m_PrevReferencePixelsPerUnit || !Alive(m_Canvas))
        return;
    m_Canvas->set_referencePixelsPerUnit(referencePixelsPerUnit);
    m_PrevReferencePixelsPerUnit = referencePixelsPerUnit;
}

namespace
{
ManagedEnumRegistration<CanvasScaler::ScaleMode> s_ScaleMode(kUIImageName, kUINamespace, "CanvasScaler/ScaleMode");
ManagedEnumRegistration<CanvasScaler::ScreenMatchMode> s_ScreenMatchMode(kUIImageName, kUINamespace,
                                                                         "CanvasScaler/ScreenMatchMode");
ManagedEnumRegistration<CanvasScaler::Unit> s_Unit(kUIImageName, kUINamespace, "CanvasScaler/Unit");
// The Handle methods are registered as virtual to match the UI_VIRTUAL_CALL callers in Handle.
ManagedClassRegistration<CanvasScaler, EventSystems::UIBehaviour> s_CanvasScaler(
    kUIImageName, kUINamespace, "CanvasScaler", [](ManagedClassBuilder<CanvasScaler>& c) {
        typedef CanvasScaler S;
        // The ten settings carry SerializeField. The canvas reference and the two remembered
        // values do not, as they are working state that OnEnable and the setters fill.
        c.Field("m_UiScaleMode", &S::m_UiScaleMode, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_ReferencePixelsPerUnit", &S::m_ReferencePixelsPerUnit, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_ScaleFactor", &S::m_ScaleFactor, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_ReferenceResolution", &S::m_ReferenceResolution, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_ScreenMatchMode", &S::m_ScreenMatchMode, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_MatchWidthOrHeight", &S::m_MatchWidthOrHeight, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_PhysicalUnit", &S::m_PhysicalUnit, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_FallbackScreenDPI", &S::m_FallbackScreenDPI, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_DefaultSpriteDPI", &S::m_DefaultSpriteDPI, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_DynamicPixelsPerUnit", &S::m_DynamicPixelsPerUnit, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Canvas", &S::m_Canvas, kManagedFieldPrivate)
            .Field("m_PrevScaleFactor", &S::m_PrevScaleFactor, kManagedFieldPrivate)
            .Field("m_PrevReferencePixelsPerUnit", &S::m_PrevReferencePixelsPerUnit, kManagedFieldPrivate)
            .Method("get_uiScaleMode", &S::get_uiScaleMode)
            .Method("set_uiScaleMode", &S::set_uiScaleMode)
            .Method("get_scaleFactor", &S::get_scaleFactor)
            .Method("set_scaleFactor", &S::set_scaleFactor)
            .Method("get_matchWidthOrHeight", &S::get_matchWidthOrHeight)
            .Method("set_matchWidthOrHeight", &S::set_matchWidthOrHeight)
            .VirtualMethod(UI_VIRTUAL(S, OnEnable))
            .VirtualMethod(UI_VIRTUAL(S, OnDisable))
            .Method("Update", &S::Update)
            .VirtualMethod(UI_VIRTUAL(S, Handle))
            .VirtualMethod(UI_VIRTUAL(S, HandleWorldCanvas))
            .VirtualMethod(UI_VIRTUAL(S, HandleConstantPixelSize))
            .VirtualMethod(UI_VIRTUAL(S, HandleScaleWithScreenSize))
            .VirtualMethod(UI_VIRTUAL(S, HandleConstantPhysicalSize))
            .Method("SetScaleFactor", &S::SetScaleFactor)
            .Method("SetReferencePixelsPerUnit", &S::SetReferencePixelsPerUnit);
    });
}
}
}

VELTO_UI_UNIT(CanvasScaler)
