// Root view controllers: one that auto-rotates within the enabled orientations and four locked to
// one orientation, the status-bar answers of the bundle settings, the rotation callbacks, and the
// view handling of the application controller (which controller is root, splash, game view,
// following the orientation scripts request).
#pragma once

#include <memory>
#include <string>

#include "Classes/VeltoView.h"
#include "Platform/Shell/ShellViews.h"

class ViewHandling;

class VeltoViewControllerBase : public ShellViewController
{
public:
    VeltoViewControllerBase();
    virtual bool ShouldAutorotate() const { return true; }
    // Interface-orientation mask: bit 1 << n for orientation n.
    virtual unsigned SupportedInterfaceOrientations() const { return 0x1E; }
    // "UIStatusBarHidden" of the bundle settings (hidden when absent).
    bool PrefersStatusBarHidden() const;
    // 1 (light content) for the black status-bar styles, else 0.
    int PreferredStatusBarStyle() const;
    virtual void ViewWillAppear(ViewHandling* delegate);
    void ViewDidAppear();
    void ViewWillDisappear();
    void ViewDidDisappear();

    // The rotation of the iOS 8 path: returns false when the target orientation is not supported
    // (nothing happens then).
    bool ViewWillTransition(ViewHandling* delegate, const ShellAffineTransform& targetTransform);
    void WillRotateToInterfaceOrientation(ViewHandling* delegate, int to);
    void DidRotateFromInterfaceOrientation(ViewHandling* delegate, int from);

    // The orientation the platform shows this controller in.
    int interfaceOrientation = 1;
    bool wantsFullScreenLayout = false;
    const char* className = "VeltoViewControllerBase";
};

class VeltoDefaultViewController : public VeltoViewControllerBase
{
public:
    VeltoDefaultViewController() { className = "VeltoDefaultViewController"; }
    unsigned SupportedInterfaceOrientations() const override;
};

// One orientation only: mask 1 << orientation; appearing tells the delegate the orientation.
class VeltoLockedViewController : public VeltoViewControllerBase
{
public:
    VeltoLockedViewController(int orientation, const char* name);
    unsigned SupportedInterfaceOrientations() const override { return 1u << m_Orientation; }
    void ViewWillAppear(ViewHandling* delegate) override;
    int LockedOrientation() const { return m_Orientation; }

private:
    int m_Orientation;
};

std::shared_ptr<VeltoViewControllerBase> CreateVeltoPortraitOnlyViewController();
std::shared_ptr<VeltoViewControllerBase> CreateVeltoPortraitUpsideDownOnlyViewController();
std::shared_ptr<VeltoViewControllerBase> CreateVeltoLandscapeRightOnlyViewController();
std::shared_ptr<VeltoViewControllerBase> CreateVeltoLandscapeLeftOnlyViewController();

// The application controller's view handling: main view, root controller, splash, orientation.
class ViewHandling
{
public:
    virtual ~ViewHandling() {}

    virtual std::shared_ptr<VeltoView> CreateVeltoView();
    std::shared_ptr<VeltoViewControllerBase> CreateAutorotatingVeltoViewController();
    std::shared_ptr<VeltoViewControllerBase> CreateVeltoViewControllerForOrientation(int orientation);
    std::shared_ptr<VeltoViewControllerBase> CreateRootViewControllerForOrientation(int orientation);
    std::shared_ptr<VeltoViewControllerBase> CreateRootViewController();
    void WillStartWithViewController(VeltoViewControllerBase* controller);
    void WillTransitionToViewController(VeltoViewControllerBase* to, VeltoViewControllerBase* from);
    void TransitionToViewController(const std::shared_ptr<VeltoViewControllerBase>& controller);
    void InterfaceWillChangeOrientationTo(int orientation);
    void InterfaceDidChangeOrientationFrom(int orientation);
    void UpdateAppOrientation(int orientation);
    std::shared_ptr<ShellView> CreateSnapshotView();
    void CreateUI();
    void ShowGameUI();
    void OrientInterface(int orientation);
    void OrientVelto(int engineOrientation);
    void CheckOrientationRequest();

    std::shared_ptr<VeltoView> veltoView;
    std::shared_ptr<ShellWindow> window;
    std::shared_ptr<ShellView> rootView;
    std::shared_ptr<VeltoViewControllerBase> rootController;
    std::shared_ptr<VeltoViewControllerBase> viewControllerForOrientation[5];
    int curOrientation = 0;
    int statusBarOrientation = 0;
    bool animationsEnabled = true;
    // Sends repaint to the application controller (ShowGameUI's second frame).
    std::function<void()> repaint;
    // Reads "Velto_LoadingActivityIndicatorStyle"; -1 when absent.
    std::function<int()> activityIndicatorStyle;
};

// Maps an engine orientation to an interface orientation: 1 to 4 kept, anything above 4 is 1.
int ConvertToIosScreenOrientation(int engineOrientation);
