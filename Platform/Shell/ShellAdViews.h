// The platform's advertising views, as record-only stand-ins: a banner view of an ad type and an
// interstitial advert. Nothing is fetched; loads, failures and the user's taps are scripted
// (the ...ForTests calls), and the views tell their delegates as the platform's would.
#pragma once

#include <string>

#include "Platform/Shell/ShellViews.h"

class ShellADBannerView;
class ShellADInterstitialAd;
class ShellViewController;

class ShellADBannerViewDelegate
{
public:
    virtual ~ShellADBannerViewDelegate() {}
    virtual bool BannerViewActionShouldBegin(ShellADBannerView&, bool willLeaveApplication) = 0;
    virtual void BannerViewActionDidFinish(ShellADBannerView&) = 0;
    virtual void BannerViewDidLoadAd(ShellADBannerView&) = 0;
    virtual void BannerViewDidFailToReceiveAd(ShellADBannerView&, const std::string& localizedDescription) = 0;
};

class ShellADBannerView : public ShellView
{
public:
    // Ad type 1 is the medium rectangle.
    explicit ShellADBannerView(int adType) : adType(adType) {}
    // 300 x 250 for the medium rectangle; the parent's width by 50 for the ordinary banner.
    ShellRect SizeThatFits(float parentWidth, float parentHeight) const;
    float CenterX() const { return frame.x + frame.width * 0.5f; }
    float CenterY() const { return frame.y + frame.height * 0.5f; }
    void SetCenter(float x, float y);

    void LoadAdForTests();
    void FailForTests(const std::string& localizedDescription);
    // The user taps the advert and, unless it leaves the application, closes it again.
    void TapForTests(bool leavesApplication);

    int adType;
    float contentScaleFactor = 1.0f;
    int autoresizingMask = 0;
    ShellADBannerViewDelegate* delegate = nullptr;
};

class ShellADInterstitialAdDelegate
{
public:
    virtual ~ShellADInterstitialAdDelegate() {}
    virtual bool InterstitialAdActionShouldBegin(ShellADInterstitialAd&, bool) { return true; }
    virtual void InterstitialAdDidFail(ShellADInterstitialAd&, const std::string& localizedDescription) = 0;
    virtual void InterstitialAdDidUnload(ShellADInterstitialAd&) = 0;
    virtual void InterstitialAdActionDidFinish(ShellADInterstitialAd&) = 0;
    virtual void InterstitialAdDidLoad(ShellADInterstitialAd&) = 0;
};

class ShellADInterstitialAd
{
public:
    // Made for each new advertisement; counts them so a test can tell a reload.
    ShellADInterstitialAd();
    static int CreatedCount();
    void PresentFromViewController(ShellViewController* controller) { presentedFrom = controller; }

    void LoadForTests();
    void FailForTests(const std::string& localizedDescription);
    void UnloadForTests();
    void FinishActionForTests();

    ShellADInterstitialAdDelegate* delegate = nullptr;
    ShellViewController* presentedFrom = nullptr;
};
