// Orientation helpers, the screen manager and its platform screen state, the view controllers and
// the view handling's orientation requests, the main view's rotation, and the splash names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Classes/OrientationSupport.h"
#include "Classes/ScreenManager.h"
#include "Classes/ScreenStateTestSupport.h"
#include "Classes/SplashScreen.h"
#include <cstdio>
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Platform/Shell/ShellBundle.h"
#include "Classes/VeltoAppController.h"
#include "Classes/VeltoView.h"
#include "Classes/VeltoViewControllers.h"
#include "Platform/Shell/PlatformServices.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/NativeTextureRegistry.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture/LowerResBlitTexture.h"

namespace
{
// Messages of the shell assertions raised during a test. It is global because the handler that
// fills it captures nothing.
std::vector<std::string> g_Assertions;

// Gives each test a zeroed screen state, no screen manager and an empty assertion log.
class OrientationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetIPhoneScreenStateForTests();
        // The next GetScreenManager call then builds a new manager, with an empty auto-rotation
        // mask and no pending request.
        ReleaseScreenManager();
        g_Assertions.clear();
        SetShellAssertionHandler([](const char*, const char*, int, const char* d) { g_Assertions.push_back(d); });
    }
    void TearDown() override
    {
        // The handler is taken off first, so an assertion raised during the clean-up is no longer
        // recorded.
        SetShellAssertionHandler(nullptr);
        ReleaseScreenManager();
        ResetIPhoneScreenStateForTests();
    }

private:
    // As a member it is constructed before SetUp and destroyed after TearDown, so it encloses both
    // resets of the screen state.
    SavedScreenState m_PlayerScreen;
};

TEST_F(OrientationTest, OrientationAfterTransformTable)
{
    // Rows are the turns 0, a quarter, minus a quarter and a half, in the order of the angles
    // below; columns are the orientations 1 to 4. Row 1, column 0 says that orientation 1 turned
    // by a quarter becomes 3.
    const int expected[4][4] = {{1, 2, 3, 4}, {3, 4, 2, 1}, {4, 3, 1, 2}, {2, 1, 4, 3}};
    const double pi = 3.14159265358979323846;
    const double angles[4] = {0, pi / 2, -pi / 2, pi};
    for (int row = 0; row < 4; ++row)
        for (int o = 1; o <= 4; ++o)
        {
            ShellAffineTransform t;
            // The cosine of pi / 2 in doubles is tiny but not exactly zero, so the function under
            // test has to cope with rounded matrix entries.
            t.a = std::cos(angles[row]);
            t.b = std::sin(angles[row]);
            t.c = -t.b;
            t.d = t.a;
            EXPECT_EQ(OrientationAfterTransform(o, t), expected[row][o - 1]) << row << " " << o;
        }
    // Rotating the interface from 1 to 3 carries a content orientation of 1 to 3.
    EXPECT_EQ(OrientationAfterTransform(1, RotationTransformBetween(1, 3)), 3);
    // Values outside 1 to 4 raise no assertion in either function: the transform returns 7
    // unchanged, and the sanitizer turns 6 into 1.
    EXPECT_EQ(OrientationAfterTransform(7, ShellAffineTransform()), 7);
    EXPECT_EQ(SanitizeInterfaceOrientation(6), 1);
    EXPECT_TRUE(g_Assertions.empty());
}

TEST_F(OrientationTest, AutorotationFlagsFollowTheSettingsAsCrossed)
{
    struct Case
    {
        AutorotationSettings settings;
        bool enabled[4]; // orientations 1..4
    };
    const Case cases[] = {
        {{true, false, false, false}, {true, false, false, false}},
        {{false, true, false, false}, {false, true, false, false}},
        // The landscape-right setting enables orientation 4 and landscape-left orientation 3.
        {{false, false, true, false}, {false, false, false, true}},
        {{false, false, false, true}, {false, false, true, false}},
        {{true, true, true, true}, {true, true, true, true}},
    };
    for (const Case& c : cases)
    {
        ReleaseScreenManager();
        const int attempts = GetAttemptRotationCountForTests();
        InitAutorotationFromPlayerSettings(c.settings);
        // One rotation attempt for each of the four flags, including those being switched off.
        EXPECT_EQ(GetAttemptRotationCountForTests(), attempts + 4);
        for (int o = 1; o <= 4; ++o)
            EXPECT_EQ(EngineIsOrientationEnabled(o), c.enabled[o - 1]) << o;
    }
    // The auto-rotating controller's mask uses bit 1 << n.
    RequestDefaultOrientation(4);
    // Releasing the manager drops its mask but not the requested 5, which lives in the screen
    // state, so the controller still finds auto-rotation on. The third case enables only
    // orientation 4, and 1 << 4 is the 16 expected below.
    ReleaseScreenManager();
    InitAutorotationFromPlayerSettings(cases[2].settings);
    EXPECT_EQ(VeltoDefaultViewController().SupportedInterfaceOrientations(), 16u);
    EXPECT_TRUE(g_Assertions.empty());
    // With the state cleared, the requested orientation is 0 instead of 5, and asking the
    // auto-rotating controller for its mask must raise exactly one assertion.
    ResetIPhoneScreenStateForTests();
    VeltoDefaultViewController().SupportedInterfaceOrientations();
    ASSERT_EQ(g_Assertions.size(), 1u);
    EXPECT_EQ(g_Assertions[0], "VeltoDefaultViewController should be used only if velto is set to autorotate");
}

TEST_F(OrientationTest, DefaultOrientationSettingRequests)
{
    // Indexed by the setting. Values 2 and 3 are crossed, requesting 4 and 3.
    const int expected[] = {1, 2, 4, 3, 5};
    for (int value = 0; value < 5; ++value)
    {
        // Clears the previous round's request, so each value has to produce its own.
        ResetIPhoneScreenStateForTests();
        RequestDefaultOrientation(value);
        EXPECT_EQ(GetIPhoneScreenState().requestedOrientation, expected[value]);
    }
    ResetIPhoneScreenStateForTests();
    // Outside 0 to 4 no request is made, so the field keeps the zero from the reset.
    RequestDefaultOrientation(9);
    EXPECT_EQ(GetIPhoneScreenState().requestedOrientation, 0);
}

TEST_F(OrientationTest, SurfaceShapeDecidesTheOrientation)
{
    // Wider than tall contradicts the upright orientation 1, so 3 is stored. The next three calls
    // cover the other mismatches: 2 gives 4, 4 gives 1 and 3 gives 2.
    EXPECT_EQ(SetScreenSizeAndOrientation(1136, 640, 1), 3);
    EXPECT_EQ(GetScreenManager().GetWidth(), 1136);
    EXPECT_EQ(SetScreenSizeAndOrientation(1136, 640, 2), 4);
    EXPECT_EQ(SetScreenSizeAndOrientation(640, 1136, 4), 1);
    EXPECT_EQ(SetScreenSizeAndOrientation(640, 1136, 3), 2);
    // No auto-rotation was requested, so the request has followed the last orientation stored.
    EXPECT_EQ(GetRequestedOrientation(), 2);
    // Orientation 0 returns early and does not touch the request.
    EXPECT_EQ(SetScreenSizeAndOrientation(640, 1136, 0), 0);

    // An override follows the orientation.
    ResetIPhoneScreenStateForTests();
    // Shape and orientation agree, so 3 is kept and also becomes the requested orientation. That
    // is why the 640 by 960 request below is turned to 960 by 640.
    SetScreenSizeAndOrientation(1136, 640, 3);
    GetScreenManager().RequestResolution(640, 960, true, -1);
    EXPECT_EQ(GetIPhoneScreenState().overrideWidth, 960);
    EXPECT_EQ(GetIPhoneScreenState().overrideHeight, 640);
    int w, h;
    EngineGetTargetResolution(w, h);
    EXPECT_EQ(w, 960);
    // The platform manager accepts the request, and applying it clears the pending fields, so the
    // second call finds nothing.
    EXPECT_TRUE(GetScreenManager().ApplyResolutionRequest());
    EXPECT_FALSE(GetScreenManager().ApplyResolutionRequest());
    // Auto-rotation keeps the request; the current orientation answers.
    GetScreenManager().RequestOrientation(5);
    EXPECT_TRUE(EngineIsAutorotationRequested());
    // The surface is now upright, so the override turns back from 960 by 640 to 640 by 960, while
    // the requested 5 stays.
    SetScreenSizeAndOrientation(640, 1136, 1);
    EXPECT_EQ(GetIPhoneScreenState().requestedOrientation, 5);
    EXPECT_EQ(EngineGetRequestedOrientation(), 1);
    EXPECT_EQ(GetIPhoneScreenState().overrideWidth, 640);
}

TEST_F(OrientationTest, ScreenManagerAnswers)
{
    ScreenManager& screen = GetScreenManager();
    screen.SetSleepTimeout(-1);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    // Any timeout other than -1 just turns the idle timer on, and an enabled timer reads as 15.
    screen.SetSleepTimeout(30);
    EXPECT_EQ(screen.GetSleepTimeout(), 15);
    EXPECT_FALSE(screen.IsFullScreen());
    // The same value as the current state records nothing, so the field stays at -1.
    screen.SetFullscreenFromScript(false);
    EXPECT_EQ(screen.GetRequestedFullscreen(), -1);
    screen.SetFullscreenFromScript(true);
    EXPECT_EQ(screen.GetRequestedFullscreen(), 1);
    SetScreenSizeAndOrientation(640, 1136, 1);
    // The platform setter only prints a message. The orientation still comes from the screen
    // state, which the surface call above set to 1.
    screen.SetScreenOrientation(3);
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    EXPECT_EQ(screen.QueryResolution().refreshRate, 60);
    // A plain base manager uses its own size fields and reports a refresh rate of 0, where the
    // platform one reports 60.
    ScreenManager base;
    base.SetWidthAndHeight(10.4f, 10.6f);
    EXPECT_EQ(base.GetWidth(), 10);
    EXPECT_EQ(base.GetHeight(), 11);
    EXPECT_EQ(base.QueryResolution().refreshRate, 0);
}

// The lower-resolution back buffer's texture: made once, hidden, two-dimensional without mips;
// the binding sizes it (Metal flips the texel height) and points its identifier at the record,
// and releasing the screen manager takes the binding away.
TEST_F(OrientationTest, LowerResBlitTextureIsMadeOnceAndBound)
{
    LowerResBlitTexture& blit = GetLowerResBlitTexture();
    // The free function goes through the manager, so both ways of asking must give the same
    // object.
    EXPECT_EQ(&GetLowerResBlitTexture(), &blit);
    EXPECT_EQ(&GetScreenManager().GetLowerResBlitTexture(), &blit);
    EXPECT_NE(blit.GetInstanceID(), 0);
    EXPECT_EQ(blit.GetHideFlags(), 61);
    EXPECT_EQ(blit.GetDimension(), 2);
    EXPECT_FALSE(blit.HasMipMap());
    EXPECT_EQ(blit.GetDataWidth(), 0);

    // With 3 as the second argument, the vertical texel size is positive and the texture's
    // identifier leads to 0x4000 in the registry.
    BindBackBufferTexture(blit, 3, 0x4000, 320, 240);
    EXPECT_EQ(blit.GetDataWidth(), 320);
    EXPECT_EQ(blit.GetGLHeight(), 240);
    EXPECT_FLOAT_EQ(blit.GetTexelSizeX(), 1.0f / 320.0f);
    EXPECT_FLOAT_EQ(blit.GetTexelSizeY(), 1.0f / 240.0f);
    const TextureID id = blit.GetTextureID();
    EXPECT_EQ(GetNativeTextureRegistry().Find(id), 0x4000);
    // With 4, the same texture takes the new size but a negative vertical texel size, -1/120, and
    // the registry entry keeps the earlier 0x4000.
    BindBackBufferTexture(blit, 4, 0x5000, 160, 120);
    EXPECT_EQ(blit.GetDataHeight(), 120);
    EXPECT_FLOAT_EQ(blit.GetTexelSizeY(), -1.0f / 120.0f);
    EXPECT_EQ(GetNativeTextureRegistry().Find(id), 0x4000) << "Metal binds through its device";

    // Read before the release, because the manager deletes the texture with itself and the
    // reference must not be used afterwards.
    const int32_t instance = blit.GetInstanceID();
    ReleaseScreenManager();
    EXPECT_EQ(GetNativeTextureRegistry().Find(id), 0);
    EXPECT_EQ(FindObjectFromInstanceIDThreadSafe(instance), nullptr);
    // Asking again after the release creates a new manager and a new texture.
    EXPECT_NE(&GetLowerResBlitTexture(), nullptr);
}

// The cameras draw into the window at the surface's new size.
TEST_F(OrientationTest, ScreenSizeMovesTheCameraWindowRect)
{
    // The rectangle belongs to the camera registry, which neither of the fixture's resets touches,
    // so the test puts it back itself at the end.
    const Rectf before = GetCameraRegistry().GetWindowRect();
    SetScreenSize(317, 211);
    EXPECT_EQ(GetIPhoneScreenState().screenWidth, 317);
    EXPECT_FLOAT_EQ(GetCameraRegistry().GetWindowRect().width, 317.0f);
    EXPECT_FLOAT_EQ(GetCameraRegistry().GetWindowRect().height, 211.0f);
    SetScreenSize(int(before.width), int(before.height));
}

TEST_F(OrientationTest, LockedControllersAndTheirOrientations)
{
    ViewHandling views;
    struct Case
    {
        int orientation;
        // The bit 1 << orientation: 2 for orientation 1, up to 16 for orientation 4.
        unsigned mask;
        const char* name;
    };
    const Case cases[] = {{1, 2, "VeltoPortraitOnlyViewController"},
                          {2, 4, "VeltoPortraitUpsideDownOnlyViewController"},
                          {3, 8, "VeltoLandscapeRightOnlyViewController"},
                          {4, 16, "VeltoLandscapeLeftOnlyViewController"}};
    for (const Case& c : cases)
    {
        auto controller = views.CreateRootViewControllerForOrientation(c.orientation);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->SupportedInterfaceOrientations(), c.mask);
        EXPECT_STREQ(controller->className, c.name);
        // Kept for the life of the view handling.
        EXPECT_EQ(views.CreateRootViewControllerForOrientation(c.orientation), controller);
        // Appearing is what tells the view handling its current orientation; creating the
        // controller is not checked for that.
        controller->ViewWillAppear(&views);
        EXPECT_EQ(views.curOrientation, c.orientation);
    }
    // The two creation functions word their assertions differently, one with a capital B. The log
    // is compared by position, so the order of these calls matters.
    EXPECT_EQ(views.CreateRootViewControllerForOrientation(0), nullptr);
    EXPECT_EQ(views.CreateVeltoViewControllerForOrientation(6), nullptr);
    ASSERT_EQ(g_Assertions.size(), 2u);
    EXPECT_EQ(g_Assertions[0], "Bad UIInterfaceOrientation provided");
    EXPECT_EQ(g_Assertions[1], "bad UIInterfaceOrientation provided");
    // An iOS 8 rotation towards an unsupported orientation is ignored.
    auto portrait = views.CreateRootViewControllerForOrientation(1);
    views.curOrientation = 1;
    // The portrait controller supports only orientation 1, so a transition towards 3 returns false
    // and leaves the current orientation alone.
    EXPECT_FALSE(portrait->ViewWillTransition(&views, OrientationTransform(3)));
    EXPECT_EQ(views.curOrientation, 1);
}

// Adds a window and a main view of 320 by 568 points at scale 2, which is an upright surface of
// 640 by 1136 pixels.
class ViewHandlingTest : public OrientationTest
{
protected:
    void SetUp() override
    {
        OrientationTest::SetUp();
        ShellRect frame;
        frame.width = 320;
        frame.height = 568;
        views.window = std::make_shared<ShellWindow>(frame);
        views.veltoView = std::make_shared<VeltoView>(frame, 2.0f);
        // With style -1 no activity indicator is shown. A test that wants one replaces this
        // function before CreateUI.
        views.activityIndicatorStyle = [] { return -1; };
    }
    void TearDown() override
    {
        // Splash screen and indicator are reached through free functions, not through the views
        // member, so they are hidden explicitly before the base clean-up.
        HideSplashScreen();
        HideActivityIndicator();
        OrientationTest::TearDown();
    }
    ViewHandling views;
};

TEST_F(ViewHandlingTest, FollowsTheRequestedOrientation)
{
    // Setting 0 requests orientation 1, which CreateUI must pick up, so the request comes first.
    RequestDefaultOrientation(0);
    views.CreateUI();
    ASSERT_NE(views.rootController, nullptr);
    EXPECT_EQ(views.curOrientation, 1);
    EXPECT_EQ(views.veltoView->ContentOrientation(), 1);
    EXPECT_NE(GetSplashScreenController(), nullptr);
    EXPECT_FALSE(IsActivityIndicatorShown());
    // Takes the splash away and makes the root controller the window's own.
    views.ShowGameUI();
    EXPECT_EQ(GetSplashScreenController(), nullptr);
    EXPECT_EQ(views.window->rootViewController, views.rootController);

    // A script asks for landscape: the controller switches and the content rotates.
    GetScreenManager().RequestOrientation(3);
    // RequestOrientation only stores the wish. Controller, content and status bar change when the
    // view handling checks for it.
    views.CheckOrientationRequest();
    EXPECT_EQ(views.rootController, views.viewControllerForOrientation[3]);
    EXPECT_EQ(views.curOrientation, 3);
    EXPECT_EQ(views.veltoView->ContentOrientation(), 3);
    EXPECT_EQ(views.statusBarOrientation, 3);

    // Auto-rotation takes slot 0 and asks the system to re-evaluate; it rotates nothing itself.
    const int attempts = GetAttemptRotationCountForTests();
    GetScreenManager().RequestOrientation(5);
    views.CheckOrientationRequest();
    EXPECT_EQ(views.rootController, views.viewControllerForOrientation[0]);
    EXPECT_EQ(GetAttemptRotationCountForTests(), attempts + 1);
    EXPECT_EQ(views.curOrientation, 3);

    // From auto-rotation to the same fixed orientation still switches controllers.
    GetIPhoneScreenState().requestedOrientation = 3;
    views.CheckOrientationRequest();
    EXPECT_EQ(views.rootController, views.viewControllerForOrientation[3]);
    // 5 through OrientVelto is portrait.
    views.OrientVelto(5);
    EXPECT_EQ(views.curOrientation, 1);
}

TEST_F(ViewHandlingTest, ActivityIndicatorFromTheStyle)
{
    // Has to be in place before CreateUI, which starts the indicator. ShowGameUI takes it away
    // again.
    views.activityIndicatorStyle = [] { return 2; };
    RequestDefaultOrientation(1);
    views.CreateUI();
    EXPECT_TRUE(IsActivityIndicatorShown());
    views.ShowGameUI();
    EXPECT_FALSE(IsActivityIndicatorShown());
}

TEST(MainView, RotationAndSurfaceShape)
{
    // This test does not use the fixture, so it keeps the saved state and does both resets itself.
    SavedScreenState playerScreen;
    ResetIPhoneScreenStateForTests();
    ShellRect frame;
    frame.width = 568;
    frame.height = 320;
    VeltoView view(frame, 2.0f);
    // A landscape-shaped surface reported as portrait is stored as landscape.
    view.WillRotateToOrientation(1, 0);
    // 568 by 320 points at scale 2 make a surface of 1136 by 640 pixels, so the reported 1 is
    // stored as 3.
    view.LayoutSubviews();
    EXPECT_EQ(view.ContentOrientation(), 3);
    EXPECT_EQ(GetIPhoneScreenState().screenWidth, 1136);
    // A rotation of the interface by pi keeps the offset.
    view.WillRotateToOrientation(2, 1);
    // Going from 1 to 2 is a half turn, which carries the content from 3 to 4. The content is not
    // simply set to the interface's new orientation.
    EXPECT_EQ(view.ContentOrientation(), 4);
    // At scale 2 the view is now 600 pixels wide instead of 1136, so the layout has to mark the
    // surface for recreation.
    view.frame.width = 300;
    view.LayoutSubviews();
    EXPECT_TRUE(view.NeedsRecreate());
    ResetIPhoneScreenStateForTests();
}

TEST(Splash, LaunchImageNames)
{
    // A portrait-only phone has no orientation-specific images, so its name carries only the
    // height, 667h. The name ends in @2x even at scale 3.
    SplashFacts phone;
    phone.portrait = true;
    phone.screenWidth = 375;
    phone.screenHeight = 667;
    phone.scale = 3;
    SplashFlags flags = ComputeSplashFlags(phone);
    EXPECT_FALSE(flags.orientationSpecificImages);
    EXPECT_EQ(LaunchImageName(phone, flags, 1), "LaunchImage-800-667h@2x");

    // The tablet case names the image by orientation: 3 adds Landscape, and no height appears.
    SplashFacts pad;
    pad.interfaceIdiom = 1;
    pad.landscapeLeft = pad.landscapeRight = true;
    pad.screenWidth = 768;
    pad.screenHeight = 1024;
    pad.scale = 2;
    EXPECT_EQ(LaunchImageName(pad, ComputeSplashFlags(pad), 3), "LaunchImage-700-Landscape@2x~ipad");

    // A landscape-only phone of this height still gets the plain 568h name, although the
    // orientation asked for is 3.
    SplashFacts landscape;
    landscape.landscapeLeft = landscape.landscapeRight = true;
    landscape.screenWidth = 320;
    landscape.screenHeight = 568;
    EXPECT_EQ(LaunchImageName(landscape, ComputeSplashFlags(landscape), 3), "LaunchImage-700-568h@2x");

    ShellRect frame;
    frame.width = 320;
    frame.height = 568;
    ShellWindow window(frame);
    SplashScreenController controller;
    controller.Create(window, landscape);
    // No orientation-specific images: landscape stays supported, the view is oriented for 1.
    EXPECT_EQ(controller.SupportedInterfaceOrientations(), 24u);
    EXPECT_FLOAT_EQ(controller.splashView->frame.width, 320.0f);
    // The window is a local object, so the view is taken out of it before the test ends.
    controller.splashView->RemoveFromSuperview();
}

TEST(Splash, TheLaunchImageComesFromTheBundleUnderItsName)
{
    SplashFacts facts;
    facts.portrait = true;
    // The file goes into the bundle's folder under the very name the controller will work out, so
    // the lookup can find it.
    const std::string path = ShellBundle::Main().GetPath() + "/LaunchImage-700-568h@2x.png";
    // Two pixels: red above green.
    uint8_t pixels[] = {0, 255, 0, 255, 255, 0, 0, 255};
    // The array holds the green pixel first, yet the file has red on top: an image's first row in
    // memory is its bottom row.
    ASSERT_TRUE(WriteImageToPNGFile(ImageReference(1, 2, 4, kTexFormatRGBA32, pixels), path.c_str()));
    // The bundle lists its folder once.
    ShellBundle::Main().Reload();
    ShellWindow window(ShellRect{0, 0, 320, 568});
    SplashScreenController controller;
    controller.Create(window, facts);
    EXPECT_EQ(controller.imageName, "LaunchImage-700-568h@2x");
    ASSERT_NE(controller.imageView, nullptr);
    EXPECT_EQ(controller.imageView->GetSuperview(), controller.splashView.get());
    ASSERT_EQ(controller.imageView->imageWidth, 1);
    ASSERT_EQ(controller.imageView->imageHeight, 2);
    // Byte 0 is the red channel of the first pixel and byte 5 the green channel of the second, so
    // red above green proves the rows were not flipped.
    EXPECT_EQ(controller.imageView->rgba[0], 255) << "the file's top row first";
    EXPECT_EQ(controller.imageView->rgba[5], 255);
    controller.splashView->RemoveFromSuperview();

    // Not a picture: logged, and the splash shows none.
    FILE* file = std::fopen(path.c_str(), "wb");
    // The name is already in the bundle's listing, so overwriting the file needs no reload. The
    // file is found, and decoding it is what fails.
    std::fputs("not a png", file);
    std::fclose(file);
    SplashImageView broken;
    EXPECT_FALSE(LoadSplashImage("LaunchImage-700-568h@2x", broken));
    EXPECT_TRUE(broken.rgba.empty());
    std::remove(path.c_str());
    // Refreshes the listing after the removal, so the last check covers a name the bundle does not
    // have. It also leaves the bundle without the test's image.
    ShellBundle::Main().Reload();
    EXPECT_FALSE(LoadSplashImage("LaunchImage-700-568h@2x", broken));
}
} // namespace
