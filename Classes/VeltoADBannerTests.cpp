// Advertising banners and interstitials: the layout codes, hiding below the parent, pausing the
// engine while an advert is open, and reloading after a failure.
#include <gtest/gtest.h>

#include "Classes/EngineBridge.h"
#include "Classes/VeltoADBanner.h"
#include "Runtime/Player/Loop/PlayerStartup.h"

namespace
{
// Expected centres follow from half the banner's size: 300 by 250 for adType 1, 50 high for an
// ordinary banner. Code 9 is binary 1001: the low bits give 1, bottom, so y is 480 - 125 = 355,
// and the high bits give 2, middle, so x is 320 / 2 = 160.
TEST(VeltoADBanner, LayoutCodesPlaceTheBannerInItsParent)
{
    ShellView parent(ShellRect{0, 0, 320, 480});
    struct Case
    {
        int adType, layout;
        float x, y;
    };
    const Case cases[] = {
        {1, 9, 160, 355}, {1, 6, 170, 240}, {1, 0, 150, 125}, {1, 5, 170, 355},
        // An ordinary banner: centred across, only bit 0 counts.
        {0, 1, 160, 455}, {0, 0, 160, 25}, {0, 2, 160, 25}, {0, 4, 160, 25},
    };
    for (const Case& c : cases)
    {
        VeltoADBanner banner(&parent, c.layout, c.adType);
        // Until it is shown, a banner sits below the parent whatever its layout code, and the y
        // values would not match.
        banner.ShowBanner(true);
        EXPECT_EQ(banner.GetView().CenterX(), c.x) << c.adType << " " << c.layout;
        EXPECT_EQ(banner.GetView().CenterY(), c.y) << c.adType << " " << c.layout;
    }
    // Uses adType 1 because an ordinary banner ignores the manual x.
    VeltoADBanner manual(&parent, -1, 1);
    manual.ShowBanner(true);
    manual.PositionForUserLayout(100, 200);
    EXPECT_EQ(manual.GetView().CenterX(), 100);
    EXPECT_EQ(manual.GetView().CenterY(), 200);
    // Each banner of the loop left the parent when it was destroyed, so just the manual one
    // remains.
    EXPECT_EQ(parent.GetSubviews().size(), 1u);
}

TEST(VeltoADBanner, AHiddenOrFailedBannerWaitsBelowTheParent)
{
    ShellView parent(ShellRect{0, 0, 320, 480});
    VeltoADBanner banner(&parent, 1);
    // No ShowBanner call yet, so the centre lies one banner height below the parent. Once shown,
    // code 1 puts it at 480 - 25 = 455.
    EXPECT_EQ(banner.GetView().CenterY(), 480 + 50);
    banner.ShowBanner(true);
    EXPECT_EQ(banner.GetView().CenterY(), 455);
    banner.GetView().FailForTests("no fill");
    EXPECT_FALSE(banner.AdVisible());
    EXPECT_EQ(banner.GetView().CenterY(), 480 + 50);
    // Hidden while the interface turns, back after.
    banner.ShowBanner(true);
    ShellNotificationCenter::Default().Post("kVeltoInterfaceWillChangeOrientation", nullptr);
    EXPECT_TRUE(banner.GetView().hidden);
    // The banner comes back because it was switched on before the turn; one that was off would
    // stay hidden.
    ShellNotificationCenter::Default().Post("kVeltoInterfaceDidChangeOrientation", nullptr);
    EXPECT_FALSE(banner.GetView().hidden);
}

TEST(VeltoADBanner, AnAdvertThatStaysInTheApplicationPausesTheEngineUntilItCloses)
{
    ShellView parent(ShellRect{0, 0, 320, 480});
    VeltoADBanner banner(&parent, 0);
    bool pausedDuring = false;
    // Passes each call on to the banner and notes the pause state right after the begin call. The
    // test body cannot see that moment, as the engine is running again when TapForTests returns.
    struct Watcher : ShellADBannerViewDelegate
    {
        VeltoADBanner* banner;
        bool* paused;
        bool BannerViewActionShouldBegin(ShellADBannerView& v, bool leave) override
        {
            const bool begin = banner->BannerViewActionShouldBegin(v, leave);
            *paused = EngineIsPaused();
            return begin;
        }
        void BannerViewActionDidFinish(ShellADBannerView& v) override { banner->BannerViewActionDidFinish(v); }
        void BannerViewDidLoadAd(ShellADBannerView& v) override { banner->BannerViewDidLoadAd(v); }
        void BannerViewDidFailToReceiveAd(ShellADBannerView& v, const std::string& e) override
        {
            banner->BannerViewDidFailToReceiveAd(v, e);
        }
    } watcher;
    watcher.banner = &banner;
    watcher.paused = &pausedDuring;
    banner.GetView().delegate = &watcher;
    banner.GetView().TapForTests(false);
    EXPECT_TRUE(pausedDuring);
    EXPECT_FALSE(EngineIsPaused());
    // This advert leaves the application, so the begin call does not pause and the watcher
    // overwrites the earlier true with false.
    banner.GetView().TapForTests(true);
    EXPECT_FALSE(pausedDuring);
    // The watcher is declared after the banner and destroyed before it, so the view must stop
    // pointing at it.
    banner.GetView().delegate = &banner;
}

// Posts the game view's notifications by hand to walk the presentation state from 0 through 1 and
// 2 back to 0, then counts when new adverts are made.
TEST(VeltoInterstitialAd, PausesOnlyWhileItCoversTheGameAndReloadsAfterAFailure)
{
    ShellViewController controller;
    VeltoInterstitialAd ad(&controller, false);
    ShellNotificationCenter& center = ShellNotificationCenter::Default();
    // Not shown: the view disappearing is something else.
    center.Post("kVeltoViewDidDisappear", nullptr);
    EXPECT_FALSE(EngineIsPaused());
    ad.Show();
    EXPECT_EQ(ad.GetView()->presentedFrom, &controller);
    EXPECT_EQ(VeltoInterstitialAd::PresentationState(), 1);
    center.Post("kVeltoViewDidDisappear", nullptr);
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_EQ(VeltoInterstitialAd::PresentationState(), 2);
    center.Post("kVeltoViewWillAppear", nullptr);
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_EQ(VeltoInterstitialAd::PresentationState(), 0);

    // A failure loads a new advert even without auto-reload; an unload without it drops the ad.
    const int made = ShellADInterstitialAd::CreatedCount();
    ad.GetView()->FailForTests("no fill");
    EXPECT_EQ(ShellADInterstitialAd::CreatedCount(), made + 1);
    // An ASSERT, since the next line goes through this pointer.
    ASSERT_NE(ad.GetView(), nullptr);
    ad.GetView()->UnloadForTests();
    EXPECT_EQ(ad.GetView(), nullptr);
    VeltoInterstitialAd reloading(&controller, true);
    reloading.GetView()->FinishActionForTests();
    // Three since the count was taken: the reload after the failure, the advert made by the second
    // constructor and the reload after its finished action. The unload added none.
    EXPECT_EQ(ShellADInterstitialAd::CreatedCount(), made + 3);
    EXPECT_NE(reloading.GetView(), nullptr);
}
} // namespace
