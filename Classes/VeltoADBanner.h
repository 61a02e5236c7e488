// The platform's advertising over the game: a banner placed over a parent view by a layout code,
// and a full-screen interstitial presented from a view controller. Both pause the engine while
// the user is in an advert and report loads and clicks to scripts through the shell-event step.
// Main thread only.
#pragma once

#include <memory>

#include "Platform/Shell/ShellAdViews.h"
#include "Platform/Shell/ShellListeners.h"

class VeltoADBanner : public ShellListener, public ShellADBannerViewDelegate
{
public:
    // layout -1 is manual (the centre given by PositionForUserLayout); otherwise bits 0-1 place
    // the banner vertically (top, bottom, middle, manual) and bits 2-3 horizontally (left, right,
    // middle, manual). adType 1 is the medium rectangle; an ordinary banner is always centred
    // horizontally and only bit 0 counts vertically.
    VeltoADBanner(ShellView* parent, int layout, int adType = 0);
    ~VeltoADBanner() override;

    void LayoutBanner(int layout);
    void PositionForUserLayout(float x, float y);
    void ShowBanner(bool show);
    bool AdVisible() const { return m_ShowingBanner; }
    ShellADBannerView& GetView() { return *m_View; }

    bool BannerViewActionShouldBegin(ShellADBannerView&, bool willLeaveApplication) override;
    void BannerViewActionDidFinish(ShellADBannerView&) override;
    void BannerViewDidLoadAd(ShellADBannerView&) override;
    void BannerViewDidFailToReceiveAd(ShellADBannerView&, const std::string& localizedDescription) override;

private:
    void LayoutBannerImpl();
    float LayoutXImpl(const ShellView& parent) const;
    float LayoutYImpl(const ShellView& parent) const;

    std::shared_ptr<ShellADBannerView> m_View;
    float m_UserLayoutX = 0, m_UserLayoutY = 0;
    int m_BannerLayout;
    bool m_ShowingBanner = false;
};

class VeltoInterstitialAd : public ShellListener, public ShellADInterstitialAdDelegate
{
public:
    VeltoInterstitialAd(ShellViewController* presentController, bool autoReload);
    ~VeltoInterstitialAd() override;

    void Show();
    // 0 idle, 1 shown, 2 covering the game view (process-wide).
    static int PresentationState();
    ShellADInterstitialAd* GetView() { return m_View.get(); }

    void InterstitialAdDidFail(ShellADInterstitialAd&, const std::string& localizedDescription) override;
    void InterstitialAdDidUnload(ShellADInterstitialAd&) override;
    void InterstitialAdActionDidFinish(ShellADInterstitialAd&) override;
    void InterstitialAdDidLoad(ShellADInterstitialAd&) override;

private:
    void UnloadAD();
    void ReloadAD();

    std::unique_ptr<ShellADInterstitialAd> m_View;
    ShellViewController* m_PresentController;
    bool m_AutoReload;
};
