// Sets the root canvas's scale factor and reference pixels per unit every frame, so a UI laid
// out for one screen keeps its size rule on others.
#pragma once

#include "ScriptApi/Canvas/Canvas.h"
#include "UI/EventSystem/UIBehaviour.h"

namespace VeltoEngine
{
namespace UI
{
// The property setters only store their value; the canvas sees it when Handle next runs.
struct CanvasScaler : EventSystems::UIBehaviour
{
    // These numbers are the stored form. A new mode needs a wider range check in OnEnable and a
    // case in Handle.
    enum class ScaleMode : int32_t
    {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2,
    };
    // The first mode blends the width and height ratios, Expand takes the smaller and Shrink the
    // larger.
    enum class ScreenMatchMode : int32_t
    {
        MatchWidthOrHeight = 0,
        Expand = 1,
        Shrink = 2,
    };
    // OnEnable relies on this numbering: it accepts 0 to 4 and falls back to 3.
    enum class Unit : int32_t
    {
        Centimeters = 0,
        Millimeters = 1,
        Inches = 2,
        Points = 3,
        Picas = 4,
    };

    ScaleMode m_UiScaleMode = ScaleMode::ConstantPixelSize;
    // Passed on unchanged by three of the rules; the physical-size rule first multiplies it by
    // units per inch over m_DefaultSpriteDPI.
    float m_ReferencePixelsPerUnit = 100;
    // An input to ConstantPixelSize only. The factor last sent to the canvas is in
    // m_PrevScaleFactor.
    float m_ScaleFactor = 1;
    // Divides the screen size, so neither side may be zero.
    Vector2 m_ReferenceResolution{800, 600};
    ScreenMatchMode m_ScreenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // 0 follows the width and 1 the height; values between blend the two. The other match modes
    // ignore it.
    float m_MatchWidthOrHeight = 0;
    Unit m_PhysicalUnit = Unit::Points;
    // Used only when the screen reports a DPI of 0.
    float m_FallbackScreenDPI = 96;
    float m_DefaultSpriteDPI = 96;
    // Becomes the scale factor of a world canvas, whatever the scale mode.
    float m_DynamicPixelsPerUnit = 1;
    // Looked up again on each OnEnable.
    Ref<Canvas> m_Canvas;
    // Starts at 1, as the next field starts at 100, so a first result equal to these is not
    // written to the canvas.
    float m_PrevScaleFactor = 1;
    float m_PrevReferencePixelsPerUnit = 100;

    ScaleMode get_uiScaleMode() const { return m_UiScaleMode; }
    void set_uiScaleMode(ScaleMode value) { m_UiScaleMode = value; }
    float get_referencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() const { return m_ScaleFactor; }
    void set_scaleFactor(float value) { m_ScaleFactor = value; }
    Vector2 get_referenceResolution() const { return m_ReferenceResolution; }
    void set_referenceResolution(Vector2 value) { m_ReferenceResolution = value; }
    ScreenMatchMode get_screenMatchMode() const { return m_ScreenMatchMode; }
    void set_screenMatchMode(ScreenMatchMode value) { m_ScreenMatchMode = value; }
    float get_matchWidthOrHeight() const { return m_MatchWidthOrHeight; }
    void set_matchWidthOrHeight(float value) { m_MatchWidthOrHeight = value; }
    Unit get_physicalUnit() const { return m_PhysicalUnit; }
    void set_physicalUnit(Unit value) { m_PhysicalUnit = value; }
    float get_fallbackScreenDPI() const { return m_FallbackScreenDPI; }
    void set_fallbackScreenDPI(float value) { m_FallbackScreenDPI = value; }
    float get_defaultSpriteDPI() const { return m_DefaultSpriteDPI; }
    void set_defaultSpriteDPI(float value) { m_DefaultSpriteDPI = value; }
    float get_dynamicPixelsPerUnit() const { return m_DynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }

    void OnEnable();
    void OnDisable();
    void Update();
    void Handle();
    void HandleWorldCanvas();
    void HandleConstantPixelSize();
    void HandleScaleWithScreenSize();
    void HandleConstantPhysicalSize();
    void SetScaleFactor(float scaleFactor);
    void SetReferencePixelsPerUnit(float referencePixelsPerUnit);

    // The scale factor of a screen against a reference resolution (the screen-size rule).
    static float ScreenSizeScale(Vector2 screen, Vector2 reference, ScreenMatchMode mode, float match);
    // Screen pixels per unit of length (the physical-size rule).
    static float UnitsPerInch(Unit unit);
};
}
}
