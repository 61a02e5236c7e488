/*
 * Places a banner advert over a parent view and runs a full-screen interstitial, pausing the
 * engine around both. Showing, moving, a finished rotation and a failed load all end in
 * LayoutBannerImpl, which works out size and centre afresh from the stored state. The interstitial
 * steps through g_InterstitialState: Show sets 1, the game view disappearing pauses the engine and
 * sets 2, and its return resumes it and sets 0.
 */
#include "Classes/VeltoADBanner.h"

#include <cstdio>

#include "Classes/EngineBridge.h"
#include "Classes/TouchTable.h"

namespace
{
// Shared by all interstitials in the process: with two alive, the first listener to answer makes
// the transition and the second finds it made.
int g_InterstitialState = 0;
// Flexible width and height.
constexpr int kFlexibleSize = 18;
} // namespace

VeltoADBanner::VeltoADBanner(ShellView* parent, int layout, int adType)
    : m_View(std::make_shared<ShellADBannerView>(adType)), m_BannerLayout(layout)
{
    Answer("interfaceWillChangeOrientation:", [this](const ShellNotification&) { m_View->hidden = true; });
    Answer("interfaceDidChangeOrientation:", [this](const ShellNotification&) {
        // A banner that is off stays hidden after the turn, until ShowBanner clears the flag.
        if (m_ShowingBanner)
            m_View->hidden = false;
        LayoutBannerImpl();
    });
    ShellRegisterViewControllerListener(this);
    m_View->contentScaleFactor = ShellScreen::Main().scale;
    if (parent)
        m_View->frame = ShellRect{0, 0, parent->frame.width, parent->frame.height};
    m_View->autoresizingMask = kFlexibleSize;
    m_View->delegate = this;
    if (parent)
        parent->AddSubview(m_View);
    // Has to follow AddSubview, since layout does nothing without a superview.
    LayoutBannerImpl();
    EngineSetViewTouchMode(m_View.get(), 1);
}

VeltoADBanner::~VeltoADBanner()
{
    ShellUnregisterViewControllerListener(this);
    // The touch table holds a bare pointer to the view, so the entry goes while the view still
    // exists.
    EngineClearViewTouchMode(m_View.get());
    m_View->delegate = nullptr;
    m_View->RemoveFromSuperview();
}

void VeltoADBanner::LayoutBanner(int layout)
{
    m_BannerLayout = layout;
    LayoutBannerImpl();
}

void VeltoADBanner::PositionForUserLayout(float x, float y)
{
    m_UserLayoutX = x;
    m_UserLayoutY = y;
    LayoutBannerImpl();
}

// Switching off does not set hidden; the layout moves the banner below the parent instead.
// Clearing the flag undoes a hide left by a rotation.
void VeltoADBanner::ShowBanner(bool show)
{
    m_View->hidden = false;
    m_ShowingBanner = show;
    LayoutBannerImpl();
}

float VeltoADBanner::LayoutXImpl(const ShellView& parent) const
{
    const float width = parent.frame.width, half = m_View->frame.width * 0.5f;
    if (m_View->adType != 1)
        return width * 0.5f;
    if (m_BannerLayout == -1)
        return m_UserLayoutX;
    // Code 6 is binary 0110: bits 2-3 give 1, right, so a banner 300 wide in a parent 320 wide is
    // centred at 170.
    switch ((m_BannerLayout >> 2) & 3)
    {
    case 0: return half;
    case 1: return width - half;
    case 2: return width * 0.5f;
    default: return m_UserLayoutX;
    }
}

float VeltoADBanner::LayoutYImpl(const ShellView& parent) const
{
    const float height = parent.frame.height, half = m_View->frame.height * 0.5f;
    // For a 50 high banner in a 480 high parent the centre is 530 and the top edge 505, clear of
    // the parent.
    if (!m_ShowingBanner)
        return height + m_View->frame.height;
    // Tested before adType, so an ordinary banner takes a manual y too. Further down, the set low
    // bit of -1 would place it at the bottom.
    if (m_BannerLayout == -1)
        return m_UserLayoutY;
    if (m_View->adType != 1)
        return (m_BannerLayout & 1) ? height - half : half;
    switch (m_BannerLayout & 3)
    {
    case 0: return half;
    case 1: return height - half;
    case 2: return height * 0.5f;
    default: return m_UserLayoutY;
    }
}

void VeltoADBanner::LayoutBannerImpl()
{
    const ShellView* parent = m_View->GetSuperview();
    if (!parent)
        return;
    // The size first: the centre depends on it.
    const ShellRect size = m_View->SizeThatFits(parent->frame.width, parent->frame.height);
    m_View->frame.width = size.width;
    m_View->frame.height = size.height;
    m_View->SetCenter(LayoutXImpl(*parent), LayoutYImpl(*parent));
}

bool VeltoADBanner::BannerViewActionShouldBegin(ShellADBannerView&, bool willLeaveApplication)
{
    if (!willLeaveApplication)
        EngineSetPaused(true);
    return true;
}

void VeltoADBanner::BannerViewActionDidFinish(ShellADBannerView&)
{
    EngineSetPaused(false);
    EngineOnBannerEvent();
}

void VeltoADBanner::BannerViewDidLoadAd(ShellADBannerView&)
{
    EngineOnBannerLoaded();
}

void VeltoADBanner::BannerViewDidFailToReceiveAd(ShellADBannerView&, const std::string& localizedDescription)
{
    std::printf("ADBannerView error: %s\n", localizedDescription.c_str());
    // A later load does not bring the banner back; that takes another ShowBanner(true).
    m_ShowingBanner = false;
    LayoutBannerImpl();
}

VeltoInterstitialAd::VeltoInterstitialAd(ShellViewController* presentController, bool autoReload)
    : m_View(std::make_unique<ShellADInterstitialAd>()), m_PresentController(presentController), m_AutoReload(autoReload)
{
    Answer("viewDidDisappear:", [](const ShellNotification&) {
        // The game view can disappear for other reasons, so the engine pauses only after Show.
        if (g_InterstitialState == 1)
        {
            EngineSetPaused(true);
            g_InterstitialState = 2;
        }
    });
    Answer("viewWillAppear:", [](const ShellNotification&) {
        if (g_InterstitialState == 2)
        {
            EngineSetPaused(false);
            g_InterstitialState = 0;
        }
    });
    ShellRegisterViewControllerListener(this);
    m_View->delegate = this;
}

VeltoInterstitialAd::~VeltoInterstitialAd()
{
    ShellUnregisterViewControllerListener(this);
    UnloadAD();
}

int VeltoInterstitialAd::PresentationState()
{
    return g_InterstitialState;
}

void VeltoInterstitialAd::Show()
{
    // Set before presenting, so a disappearance reported during that call already counts as the
    // advert's.
    g_InterstitialState = 1;
    if (m_View)
        m_View->PresentFromViewController(m_PresentController);
}

void VeltoInterstitialAd::UnloadAD()
{
    // Cut first, so the advert has no delegate to call while it is destroyed.
    if (m_View)
        m_View->delegate = nullptr;
    m_View.reset();
}

void VeltoInterstitialAd::ReloadAD()
{
    UnloadAD();
    m_View = std::make_unique<ShellADInterstitialAd>();
    m_View->delegate = this;
}

// Reloads whatever m_AutoReload says; the flag decides only after an unload or a finished action.
void VeltoInterstitialAd::InterstitialAdDidFail(ShellADInterstitialAd&, const std::string& localizedDescription)
{
    std::printf("ADInterstitialAd error: %s\n", localizedDescription.c_str());
    ReloadAD();
}

void VeltoInterstitialAd::InterstitialAdDidUnload(ShellADInterstitialAd&)
{
    if (m_AutoReload)
        ReloadAD();
    else
        UnloadAD();
}

void VeltoInterstitialAd::InterstitialAdActionDidFinish(ShellADInterstitialAd&)
{
    if (m_AutoReload)
        ReloadAD();
    else
        UnloadAD();
}

void VeltoInterstitialAd::InterstitialAdDidLoad(ShellADInterstitialAd&)
{
    EngineOnInterstitialEvent();
}
