// VeltoView: the main view every frame is drawn in. It owns the drawable size, marks the surface
// for rebuilding (size, orientation, anti-aliasing, colour space, depth buffer), follows the
// interface orientation while the device rotates, and forwards its touches to the engine.
#pragma once

#include <functional>

#include "Classes/OrientationSupport.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellViews.h"
// The six integers of a surface (re)creation.
#include "Runtime/GfxDeviceGLES/DisplaySurfaceGLES.h"

class VeltoView : public ShellView
{
public:
    static std::shared_ptr<VeltoView> InitFromMainScreen();
    explicit VeltoView(const ShellRect& frame, float scale = 1.0f);

    void OnUpdateSurfaceSize(float width, float height);
    void LayoutSubviews();
    void WillRotateToOrientation(int orientation, int fromOrientation);
    void DidRotate();
    bool RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();

    void TouchesBegan(const ShellTouchSet& touches, const ShellTouchSet& all);
    void TouchesMoved(const ShellTouchSet& touches, const ShellTouchSet& all);
    void TouchesEnded(const ShellTouchSet& touches, const ShellTouchSet& all);
    void TouchesCancelled(const ShellTouchSet& touches, const ShellTouchSet& all);

    int ContentOrientation() const { return m_CurOrientation; }
    float ContentScaleFactor() const { return m_Scale; }
    void SetContentScaleFactor(float scale) { m_Scale = scale; }
    bool NeedsRecreate() const { return m_RecreateView; }
    void SetNeedsRecreate() { m_RecreateView = true; }
    float SurfaceWidth() const { return m_SurfaceWidth; }
    float SurfaceHeight() const { return m_SurfaceHeight; }

    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    int autoresizingMask = 0;

private:
    float m_SurfaceWidth = 0, m_SurfaceHeight = 0;
    float m_Scale = 1.0f;
    int m_CurOrientation = 0;
    bool m_RecreateView = false;
};
