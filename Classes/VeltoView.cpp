/*
 * Keeps the drawable's size, scale and orientation in step with the engine and rebuilds the GLES
 * surface when it no longer fits. Layout compares the new frame with the stored size and sets a
 * rebuild mark; the rebuild itself comes later, from the end of a rotation or from the check
 * against the engine's wanted settings. Either way the mark is cleared once the rebuild routine
 * has run.
 */
#include "Classes/VeltoView.h"

#include "Classes/EngineBridge.h"
#include "Classes/MainDisplaySurface.h"
#include "Classes/ScreenManager.h"
#include "Classes/TouchTable.h"
#include "Classes/VeltoAppController.h"

std::shared_ptr<VeltoView> VeltoView::InitFromMainScreen()
{
    const ShellScreen& screen = ShellScreen::Main();
    return std::make_shared<VeltoView>(screen.bounds, screen.scale);
}

VeltoView::VeltoView(const ShellRect& frame, float scale) : ShellView(frame)
{
    multipleTouchEnabled = true;
    exclusiveTouch = true;
    m_Scale = scale;
    OnUpdateSurfaceSize(frame.width, frame.height);
}

void VeltoView::OnUpdateSurfaceSize(float width, float height)
{
    m_SurfaceWidth = width;
    m_SurfaceHeight = height;
    const float s = m_Scale;
    // The frame is in points and the engine takes whole pixels, fractions cut off: 375 x 667 at
    // scale 2 gives 750 x 1334. The engine's answer replaces the stored orientation.
    m_CurOrientation = EngineUpdateSurfaceSize(unsigned(width * s), unsigned(height * s), m_CurOrientation);
}

void VeltoView::LayoutSubviews()
{
    // This comparison must come before OnUpdateSurfaceSize, which overwrites both stored sizes and
    // would hide the change.
    if (m_SurfaceWidth != frame.width || m_SurfaceHeight != frame.height)
        m_RecreateView = true;
    OnUpdateSurfaceSize(frame.width, frame.height);
}

void VeltoView::WillRotateToOrientation(int orientation, int fromOrientation)
{
    orientation = SanitizeInterfaceOrientation(orientation);
    fromOrientation = SanitizeInterfaceOrientation(fromOrientation);
    // A previous orientation of 0 means there is nothing to turn from, so the new one is taken as
    // it is. Otherwise the turn between the two is applied to the current content orientation.
    if (fromOrientation == 0)
        m_CurOrientation = orientation;
    else
        m_CurOrientation =
            OrientationAfterTransform(m_CurOrientation, RotationTransformBetween(fromOrientation, orientation));
}

void VeltoView::DidRotate()
{
    if (m_RecreateView)
        RecreateGLESSurface();
}

bool VeltoView::RecreateGLESSurfaceIfNeeded()
{
    int width = 0, height = 0;
    EngineGetTargetResolution(width, height);
    const int msaa = EngineGetSurfaceMSAASamples(0);
    const bool srgb = EngineIsLinearColorSpace();
    RenderingSurfaceParams current;
    const bool haveSurface = GetMainDisplaySurfaceParams(current);
    bool recreate = m_RecreateView;
    // Without a current surface to compare, the mark alone decides. Sample counts are compared
    // only where multisampling is supported, so a count the display cannot give does not force a
    // rebuild.
    if (haveSurface)
        recreate = recreate || current.width != width || current.height != height ||
                   (current.disableDepthAndStencil != 0) != EngineGetDisableDepthAndStencil() ||
                   (MainDisplaySupportsMultisampling() && current.samples != msaa) || (current.srgb != 0) != srgb;
    if (recreate)
        RecreateGLESSurface();
    return recreate;
}

void VeltoView::RecreateGLESSurface()
{
    // Before graphics start there is nothing to rebuild, so the mark is dropped; a later call
    // reads every setting from the engine again.
    if (!GetShellFlags().graphicsInitialized)
    {
        m_RecreateView = false;
        return;
    }
    RenderingSurfaceParams params;
    params.samples = EngineGetSurfaceMSAASamples(0);
    EngineGetTargetResolution(params.width, params.height);
    params.srgb = EngineIsLinearColorSpace() ? 1 : 0;
    params.disableDepthAndStencil = EngineGetDisableDepthAndStencil() ? 1 : 0;
    RecreateMainDisplaySurface(params);
    SetScreenSize(params.width, params.height);
    m_RecreateView = false;
}

void VeltoView::TouchesBegan(const ShellTouchSet& t, const ShellTouchSet& all) { EngineTouchesBegan(t, all); }
void VeltoView::TouchesMoved(const ShellTouchSet& t, const ShellTouchSet& all) { EngineTouchesMoved(t, all); }
void VeltoView::TouchesEnded(const ShellTouchSet& t, const ShellTouchSet& all) { EngineTouchesEnded(t, all); }
void VeltoView::TouchesCancelled(const ShellTouchSet& t, const ShellTouchSet& all) { EngineTouchesCancelled(t, all); }
