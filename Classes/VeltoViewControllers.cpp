/*
 * Chooses the root view controller for the orientation the engine requests and carries each
 * orientation change through to the main view. Controllers are kept in a five-slot table: slot 0
 * holds the autorotating one, slots 1 to 4 the locked ones, and comparing the current root with
 * slot 0 tells which mode is active. A change runs in a fixed order: the view is told of the new
 * orientation, it is laid out, and then it is told the rotation is over, which rebuilds a surface
 * that layout has marked. Startup first creates the controller, then gives it the view, shows the
 * splash, and later swaps that for the game view.
 */
#include "Classes/VeltoViewControllers.h"

#include <algorithm>

#include "Classes/EngineBridge.h"
#include "Classes/ScreenManager.h"
#include "Classes/SplashScreen.h"
#include "Classes/VeltoAppController.h"
#include "Platform/Shell/KeyboardDelegate.h"
#include "Platform/Shell/ShellBundle.h"

int ConvertToIosScreenOrientation(int engineOrientation)
{
    // Zero and negative values pass through unchanged, so they reach the checks in
    // CreateRootViewControllerForOrientation.
    return engineOrientation > 4 ? 1 : engineOrientation;
}

VeltoViewControllerBase::VeltoViewControllerBase() {}

bool VeltoViewControllerBase::PrefersStatusBarHidden() const
{
    // Read from the bundle once, on the first call, and shared by every controller; later changes
    // to the setting are not seen.
    static const bool hidden = ShellBundle::Main().GetInfo().GetBool("UIStatusBarHidden", true);
    return hidden;
}

int VeltoViewControllerBase::PreferredStatusBarStyle() const
{
    static const int style = [] {
        const std::string value = ShellBundle::Main().GetInfo().GetString("UIStatusBarStyle");
        return value == "UIStatusBarStyleBlackOpaque" || value == "UIStatusBarStyleBlackTranslucent" ? 1 : 0;
    }();
    return style;
}

void VeltoViewControllerBase::ViewWillAppear(ViewHandling*)
{
    ShellPostViewNotification("kVeltoViewWillAppear");
}

void VeltoViewControllerBase::ViewDidAppear()
{
    ShellPostViewNotification("kVeltoViewDidAppear");
}

void VeltoViewControllerBase::ViewWillDisappear()
{
    ShellPostViewNotification("kVeltoViewWillDisappear");
}

void VeltoViewControllerBase::ViewDidDisappear()
{
    ShellPostViewNotification("kVeltoViewDidDisappear");
}

bool VeltoViewControllerBase::ViewWillTransition(ViewHandling* delegate, const ShellAffineTransform& target)
{
    const int c = SanitizeInterfaceOrientation(interfaceOrientation);
    const int t = SanitizeInterfaceOrientation(OrientationAfterTransform(c, target));
    // The mask is tested before anything is changed, so a refused turn leaves no trace. For t = 3
    // the bit is 8; a controller locked to 1 has mask 2, the result is 0 and the turn is refused.
    if ((SupportedInterfaceOrientations() & (1u << t)) == 0)
        return false;
    if (delegate)
    {
        // Animations stay on during the turn only if the engine uses the system's autorotation;
        // the completion switches them on again in either case.
        delegate->animationsEnabled = EngineGetUseOSAutorotation();
        delegate->InterfaceWillChangeOrientationTo(t);
    }
    interfaceOrientation = t;
    // The transition's completion.
    if (delegate)
    {
        // Layout has to come before the end of the rotation is reported: LayoutSubviews sets the
        // rebuild mark, and DidRotate acts on it.
        if (delegate->veltoView)
            delegate->veltoView->LayoutSubviews();
        delegate->InterfaceDidChangeOrientationFrom(c);
        delegate->animationsEnabled = true;
    }
    return true;
}

// First half of a pair with DidRotateFromInterfaceOrientation, which ends the keyboard's
// reorientation and turns animations back on. Unlike ViewWillTransition, it neither checks the
// supported mask nor updates interfaceOrientation.
void VeltoViewControllerBase::WillRotateToInterfaceOrientation(ViewHandling* delegate, int to)
{
    if (delegate)
    {
        delegate->animationsEnabled = EngineGetUseOSAutorotation();
        delegate->InterfaceWillChangeOrientationTo(to);
    }
    KeyboardDelegate::StartReorientation();
    ShellPostViewNotification("kVeltoInterfaceWillChangeOrientation");
}

void VeltoViewControllerBase::DidRotateFromInterfaceOrientation(ViewHandling* delegate, int from)
{
    if (delegate)
    {
        if (delegate->veltoView)
            delegate->veltoView->LayoutSubviews();
        delegate->InterfaceDidChangeOrientationFrom(from);
        delegate->animationsEnabled = true;
    }
    KeyboardDelegate::FinishReorientation();
    ShellPostViewNotification("kVeltoInterfaceDidChangeOrientation");
}

unsigned VeltoDefaultViewController::SupportedInterfaceOrientations() const
{
    if (!IsAutorotationRequested())
        ShellAssertionFailure("supportedInterfaceOrientations", "Classes/UI/VeltoViewControllerBase", 103,
                              "VeltoDefaultViewController should be used only if velto is set to autorotate");
    // With orientations 1 and 3 enabled the mask is 2 | 8 = 10. With none enabled it is 0, and
    // ViewWillTransition then refuses every turn.
    return (EngineIsOrientationEnabled(1) ? 2u : 0u) | (EngineIsOrientationEnabled(2) ? 4u : 0u) |
           (EngineIsOrientationEnabled(3) ? 8u : 0u) | (EngineIsOrientationEnabled(4) ? 16u : 0u);
}

VeltoLockedViewController::VeltoLockedViewController(int orientation, const char* name) : m_Orientation(orientation)
{
    className = name;
    // Replaces the base class default of 1, because root creation and the sizing in
    // TransitionToViewController read this field rather than the locked value.
    interfaceOrientation = orientation;
}

void VeltoLockedViewController::ViewWillAppear(ViewHandling* delegate)
{
    // The delegate is updated before the notification goes out, so observers already find the new
    // orientation in place.
    if (delegate)
        delegate->UpdateAppOrientation(m_Orientation);
    VeltoViewControllerBase::ViewWillAppear(delegate);
}

std::shared_ptr<VeltoViewControllerBase> CreateVeltoPortraitOnlyViewController()
{
    return std::make_shared<VeltoLockedViewController>(1, "VeltoPortraitOnlyViewController");
}

std::shared_ptr<VeltoViewControllerBase> CreateVeltoPortraitUpsideDownOnlyViewController()
{
    return std::make_shared<VeltoLockedViewController>(2, "VeltoPortraitUpsideDownOnlyViewController");
}

std::shared_ptr<VeltoViewControllerBase> CreateVeltoLandscapeRightOnlyViewController()
{
    return std::make_shared<VeltoLockedViewController>(3, "VeltoLandscapeRightOnlyViewController");
}

std::shared_ptr<VeltoViewControllerBase> CreateVeltoLandscapeLeftOnlyViewController()
{
    return std::make_shared<VeltoLockedViewController>(4, "VeltoLandscapeLeftOnlyViewController");
}

std::shared_ptr<VeltoView> ViewHandling::CreateVeltoView()
{
    return VeltoView::InitFromMainScreen();
}

std::shared_ptr<VeltoViewControllerBase> ViewHandling::CreateAutorotatingVeltoViewController()
{
    return std::make_shared<VeltoDefaultViewController>();
}

std::shared_ptr<VeltoViewControllerBase> ViewHandling::CreateVeltoViewControllerForOrientation(int orientation)
{
    switch (orientation)
    {
    case 1: return CreateVeltoPortraitOnlyViewController();
    case 2: return CreateVeltoPortraitUpsideDownOnlyViewController();
    case 3: return CreateVeltoLandscapeRightOnlyViewController();
    case 4: return CreateVeltoLandscapeLeftOnlyViewController();
    default:
        ShellAssertionFailure("createVeltoViewControllerForOrientation:", "Classes/UI/ViewHandling", __LINE__,
                              "bad UIInterfaceOrientation provided");
        return nullptr;
    }
}

std::shared_ptr<VeltoViewControllerBase> ViewHandling::CreateRootViewControllerForOrientation(int orientation)
{
    if (orientation == 0)
    {
        ShellAssertionFailure("createRootViewControllerForOrientation:", "Classes/UI/ViewHandling", __LINE__,
                              "Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    // Values outside 1 to 4 must not index the table. A 7, for example, goes to the switch's
    // default case, which reports it and returns null.
    if (orientation < 1 || orientation > 4)
        return CreateVeltoViewControllerForOrientation(orientation);
    // Each locked controller is created on first request and reused, so asking again for the same
    // orientation gives the same object.
    if (!viewControllerForOrientation[orientation])
        viewControllerForOrientation[orientation] = CreateVeltoViewControllerForOrientation(orientation);
    return viewControllerForOrientation[orientation];
}

std::shared_ptr<VeltoViewControllerBase> ViewHandling::CreateRootViewController()
{
    std::shared_ptr<VeltoViewControllerBase> controller;
    if (EngineIsAutorotationRequested())
    {
        if (!viewControllerForOrientation[0])
            viewControllerForOrientation[0] = CreateAutorotatingVeltoViewController();
        controller = viewControllerForOrientation[0];
    }
    else
        controller = CreateRootViewControllerForOrientation(ConvertToIosScreenOrientation(EngineGetRequestedOrientation()));
    // Runs only while no orientation has been set, as at startup. A locked controller supplies its
    // own orientation, the autorotating one the default of 1.
    if (curOrientation == 0 && controller)
        UpdateAppOrientation(controller->interfaceOrientation);
    return controller;
}

void ViewHandling::WillStartWithViewController(VeltoViewControllerBase*)
{
    if (veltoView)
    {
        veltoView->SetContentScaleFactor(ShellScreen::Main().scale);
        veltoView->autoresizingMask = 18;
    }
    rootView = veltoView;
    if (rootController)
    {
        rootController->view = rootView;
        rootController->wantsFullScreenLayout = true;
    }
}

void ViewHandling::WillTransitionToViewController(VeltoViewControllerBase* to, VeltoViewControllerBase* from)
{
    // The old controller lets go of the view before the new one receives it. If both are the same
    // object, the reverse order would leave it without a view.
    if (from)
        from->view.reset();
    if (to)
        to->view = rootView;
}

void ViewHandling::TransitionToViewController(const std::shared_ptr<VeltoViewControllerBase>& controller)
{
    // Must run while rootController still holds the outgoing controller, since that is the one to
    // be detached.
    WillTransitionToViewController(controller.get(), rootController.get());
    rootController = controller;
    if (window)
        window->rootViewController = controller;
    // The platform lays the root view out for its controller: landscape bounds for 3 and 4.
    if (window && rootView && controller)
    {
        // The autorotating controller follows the current orientation, a locked one its own.
        // Taking the longer and shorter side makes the result independent of how the window is
        // turned: a 375 x 667 window gives 667 x 375 for orientation 3.
        const int o = controller == viewControllerForOrientation[0] ? curOrientation : controller->interfaceOrientation;
        const float longSide = std::max(window->frame.width, window->frame.height);
        const float shortSide = std::min(window->frame.width, window->frame.height);
        const bool landscape = o == 3 || o == 4;
        rootView->frame.width = landscape ? longSide : shortSide;
        rootView->frame.height = landscape ? shortSide : longSide;
    }
    // Only after the frame is set can layout notice a new size and mark the surface for
    // rebuilding.
    if (veltoView && rootView == veltoView)
        veltoView->LayoutSubviews();
}

void ViewHandling::InterfaceWillChangeOrientationTo(int orientation)
{
    const int old = curOrientation;
    curOrientation = orientation;
    if (veltoView)
        veltoView->WillRotateToOrientation(orientation, old);
}

void ViewHandling::InterfaceDidChangeOrientationFrom(int)
{
    if (veltoView)
        veltoView->DidRotate();
}

void ViewHandling::UpdateAppOrientation(int orientation)
{
    curOrientation = orientation;
    if (veltoView)
    {
        // Passing 0 as the previous orientation makes the view adopt this one outright instead of
        // turning from its current one. DidRotate follows at once, so a pending rebuild is not
        // left waiting.
        veltoView->WillRotateToOrientation(orientation, 0);
        veltoView->DidRotate();
    }
}

std::shared_ptr<ShellView> ViewHandling::CreateSnapshotView()
{
    return rootView ? rootView->SnapshotView() : nullptr;
}

void ViewHandling::CreateUI()
{
    if (!veltoView)
        ShellAssertionFailure("createUI", "Classes/UI/ViewHandling", __LINE__, "_veltoView should be inited at this point");
    if (!window)
        ShellAssertionFailure("createUI", "Classes/UI/ViewHandling", __LINE__, "_window should be inited at this point");
    rootController = CreateRootViewController();
    WillStartWithViewController(rootController.get());
    if (!rootView)
        ShellAssertionFailure("createUI", "Classes/UI/ViewHandling", __LINE__, "_rootView  should be inited at this point");
    if (!rootController)
        ShellAssertionFailure("createUI", "Classes/UI/ViewHandling", __LINE__,
                              "_rootController should be inited at this point");
    if (!window)
        return;
    window->MakeKeyAndVisible();
    // Animations stay off from here until ShowGameUI has replaced the splash.
    animationsEnabled = false;
    ShowSplashScreen(*window);
    const int style = activityIndicatorStyle
                          ? activityIndicatorStyle()
                          : ShellBundle::Main().GetInfo().GetInt("Velto_LoadingActivityIndicatorStyle", -1);
    if (SplashScreenController* splash = GetSplashScreenController())
        ShowActivityIndicator(splash->splashView.get(), style);
}

void ViewHandling::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    // The surface is rebuilt whether or not it is marked, before the view is added to the window.
    if (veltoView)
        veltoView->RecreateGLESSurface();
    if (window && rootView)
    {
        window->AddSubview(rootView);
        window->rootViewController = rootController;
        window->BringSubviewToFront(rootView.get());
    }
    // Set before the repaint; from now on OrientInterface also finishes rendering before it
    // changes the view.
    GetShellFlags().engineReady = true;
    if (repaint)
        repaint();
    animationsEnabled = true;
}

void ViewHandling::OrientInterface(int orientation)
{
    // An unchanged orientation can be skipped only if the root is not the autorotating controller.
    // Otherwise the locked one must still take its place, even when the device already stands that
    // way.
    if (orientation == curOrientation && rootController != viewControllerForOrientation[0])
        return;
    // Outstanding rendering is finished first, because the steps below may resize the view and
    // rebuild the surface it draws to.
    if (GetShellFlags().engineReady)
        EngineFinishRendering();
    const int old = curOrientation;
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    InterfaceDidChangeOrientationFrom(old);
    statusBarOrientation = orientation;
}

void ViewHandling::OrientVelto(int engineOrientation)
{
    OrientInterface(ConvertToIosScreenOrientation(engineOrientation));
}

void ViewHandling::CheckOrientationRequest()
{
    if (EngineIsAutorotationRequested())
    {
        // The autorotating controller is already root, so repeated calls do nothing. Otherwise it
        // is made root first, and only then is the platform asked to turn to the device's
        // orientation.
        if (rootController && rootController == viewControllerForOrientation[0])
            return;
        TransitionToViewController(CreateRootViewController());
        AttemptRotationToDeviceOrientation();
        return;
    }
    OrientVelto(EngineGetRequestedOrientation());
}
