/*
 * Computes banner geometry and turns each scripted ad event into a call on the view's delegate.
 * Without a delegate the events do nothing.
 */
#include "Platform/Shell/ShellAdViews.h"

namespace
{
// Raised by each construction through the default constructor and not lowered on destruction, so
// it tells how many were made, not how many exist.
int g_InterstitialsCreated = 0;
}

ShellRect ShellADBannerView::SizeThatFits(float parentWidth, float) const
{
    if (adType == 1)
        return ShellRect{0, 0, 300, 250};
    return ShellRect{0, 0, parentWidth, 50};
}

void ShellADBannerView::SetCenter(float x, float y)
{
    // Works from the current size, so set the size first: a frame 320 wide centred on 160 gets x
    // 0, and resizing it later moves the centre.
    frame.x = x - frame.width * 0.5f;
    frame.y = y - frame.height * 0.5f;
}

void ShellADBannerView::LoadAdForTests()
{
    if (delegate)
        delegate->BannerViewDidLoadAd(*this);
}

void ShellADBannerView::FailForTests(const std::string& localizedDescription)
{
    if (delegate)
        delegate->BannerViewDidFailToReceiveAd(*this, localizedDescription);
}

void ShellADBannerView::TapForTests(bool leavesApplication)
{
    if (!delegate || !delegate->BannerViewActionShouldBegin(*this, leavesApplication))
        return;
    // The delegate is tested again because its own answer to the tap may have cleared the pointer.
    if (!leavesApplication && delegate)
        delegate->BannerViewActionDidFinish(*this);
}

ShellADInterstitialAd::ShellADInterstitialAd()
{
    ++g_InterstitialsCreated;
}

int ShellADInterstitialAd::CreatedCount()
{
    return g_InterstitialsCreated;
}

void ShellADInterstitialAd::LoadForTests()
{
    if (delegate)
        delegate->InterstitialAdDidLoad(*this);
}

void ShellADInterstitialAd::FailForTests(const std::string& localizedDescription)
{
    if (delegate)
        delegate->InterstitialAdDidFail(*this, localizedDescription);
}

void ShellADInterstitialAd::UnloadForTests()
{
    if (delegate)
        delegate->InterstitialAdDidUnload(*this);
}

void ShellADInterstitialAd::FinishActionForTests()
{
    if (delegate)
        delegate->InterstitialAdActionDidFinish(*this);
}
