/*
 * Exercises Screen, Display and Resolution against a fake screen instead of a real one. The
 * fixture swaps lambdas into the global binding services; script API calls go through the engine
 * calls to those lambdas, which read or record into g_Screen, and the tests compare both ends.
 * Services, display list and event handlers are all process-wide, so each test saves or resets
 * them around its body. The last test needs no fake and checks call registration and text
 * formatting.
 */
#include "ScriptApi/Screen/Screen.h"

#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/ScreenBindings.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"

using namespace ScriptApiTesting;
using VeltoEngine::Display;
using VeltoEngine::Screen;

namespace
{
struct FakeScreen
{
    int width = 640, height = 360;
    bool fullScreen = false;
    // The rate starts at -1 because 0 is a real value that the short SetResolution overload sends;
    // the test can thus tell a request with rate 0 from no request.
    int requests = 0, requestedWidth = 0, requestedHeight = 0, requestedRate = -1;
    bool requestedFullScreen = false;
    int fullScreenSets = 0;
};
// Global because the service lambdas capture nothing and so cannot reach fixture members.
FakeScreen g_Screen;

// Counts the displays-updated notifications a script received.
struct DisplayListener : ManagedObject
{
    // A count rather than a flag, so that a double notification is caught as well as a missing
    // one.
    int32_t calls = 0;
    void OnDisplaysUpdated() { ++calls; }
};
// Registration is needed because HandlerOf looks the method up by name on the managed class.
ManagedClassRegistration<DisplayListener> s_DisplayListener("ScriptApiTests.dll", "", "DisplayListener",
                                                            [](ManagedClassBuilder<DisplayListener>& c) {
                                                                c.Method("OnDisplaysUpdated", &DisplayListener::OnDisplaysUpdated);
                                                            });

class ScreenTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The global outlives each test, so counts and sizes from the previous one are cleared
        // first.
        g_Screen = FakeScreen();
        // Copied before the first replacement below; taken any later, the copy would contain fakes
        // and TearDown would put those back.
        m_Saved = GetBindingServices();
        BindingServices& services = GetBindingServices();
        services.getScreenWidth = [] { return g_Screen.width; };
        services.getScreenHeight = [] { return g_Screen.height; };
        services.getScreenDPI = [] { return 264.0f; };
        services.isFullScreen = [] { return g_Screen.fullScreen; };
        services.setFullScreen = [](bool value) {
            ++g_Screen.fullScreenSets;
            g_Screen.fullScreen = value;
        };
        services.requestResolution = [](int width, int height, bool fullScreen, int rate) {
            ++g_Screen.requests;
            g_Screen.requestedWidth = width;
            g_Screen.requestedHeight = height;
            g_Screen.requestedFullScreen = fullScreen;
            g_Screen.requestedRate = rate;
        };
    }
    void TearDown() override
    {
        GetBindingServices() = m_Saved;
        // The display list, main display and handlers are static, so without this reset made-up
        // handles and old listeners would carry over into the next test.
        Display::StaticConstructor();
        ScriptApiTest::TearDown();
    }
    static Ref<Display::DisplaysUpdatedDelegate> HandlerOf(Ref<DisplayListener> listener)
    {
        // The cast holds because the delegate is created with the class of
        // DisplaysUpdatedDelegate. The 0 asks for the overload of OnDisplaysUpdated without
        // parameters.
        return static_cast<Display::DisplaysUpdatedDelegate*>(
            ManagedDelegateCreate(ManagedClassOf<Display::DisplaysUpdatedDelegate>(), listener.Get(),
                                  ManagedClassFindMethod(listener->m_Class, "OnDisplaysUpdated", 0)));
    }
    BindingServices m_Saved;
};

TEST_F(ScreenTest, ScreenMembersForwardToTheScreenManager)
{
    EXPECT_EQ(Screen::get_width(), 640);
    EXPECT_EQ(Screen::get_height(), 360);
    EXPECT_EQ(Screen::get_dpi(), 264.0f);
    EXPECT_FALSE(Screen::get_fullScreen());
    Screen::SetResolution(800, 600, true);
    EXPECT_EQ(g_Screen.requests, 1);
    EXPECT_EQ(g_Screen.requestedWidth, 800);
    EXPECT_EQ(g_Screen.requestedHeight, 600);
    EXPECT_TRUE(g_Screen.requestedFullScreen);
    // Comes from the three-argument overload, and differs from the initial -1, so the rate really
    // was passed along.
    EXPECT_EQ(g_Screen.requestedRate, 0);
    Screen::SetResolution(1024, 768, false, 30);
    EXPECT_EQ(g_Screen.requestedRate, 30);
    Screen::set_fullScreen(true);
    // A round trip: the setter stores into g_Screen.fullScreen and the getter reads it back, where
    // the earlier read gave false.
    EXPECT_TRUE(Screen::get_fullScreen());

    // Without a screen manager everything reads as zero and nothing raises.
    GetBindingServices() = BindingServices();
    EXPECT_EQ(ScriptExceptionOf([] {
                  EXPECT_EQ(Screen::get_width(), 0);
                  Screen::set_fullScreen(false);
                  Screen::SetResolution(1, 1, false);
              }),
              "");
}

TEST_F(ScreenTest, TheMainDisplayRendersAtTheScreenSizeAndOtherDisplayCallsHaveNoEffect)
{
    Ref<Display> main = Display::get_main();
    ASSERT_TRUE(main);
    // No list update has run yet, so this is still the display from StaticConstructor. The sizes
    // checked next show that a null handle is answered with the screen's 640 by 360.
    EXPECT_EQ(main->nativeDisplay, nullptr);
    EXPECT_EQ(main->get_renderingWidth(), 640);
    EXPECT_EQ(main->get_systemHeight(), 360);
    EXPECT_EQ(main->get_colorBuffer().m_BufferPtr, nullptr);
    main->SetRenderingResolution(320, 180);
    EXPECT_EQ(g_Screen.requestedWidth, 320);
    EXPECT_EQ(g_Screen.requestedHeight, 180);

    main->Activate();
    main->Activate(100, 100, 30);
    main->SetParams(1, 2, 3, 4);
    // The one request is the 320 by 180 from SetRenderingResolution above; activating and setting
    // parameters added none.
    EXPECT_EQ(g_Screen.requests, 1);
    const VeltoEngine::Vector3 relative = Display::RelativeMouseAt(VeltoEngine::Vector3(12.7f, 40.2f, 0.0f));
    EXPECT_EQ(relative.x, 0.0f);
    EXPECT_EQ(relative.y, 0.0f);
    EXPECT_EQ(relative.z, 0.0f);

    // A display that is not the main one has no surface here.
    Ref<Display> other = ManagedNew<Display>(reinterpret_cast<void*>(0x40));
    // The handle 0x40 is not null and belongs to no display, so the width stays at zero instead of
    // falling back to the screen size.
    EXPECT_EQ(other->get_renderingWidth(), 0);
    other->SetRenderingResolution(10, 10);
    // Still one, so the 10 by 10 request for the unknown display was not forwarded.
    EXPECT_EQ(g_Screen.requests, 1);
}

TEST_F(ScreenTest, TheEngineRebuildsTheDisplayListAndTellsTheListenersOnce)
{
    Ref<DisplayListener> listener = ManagedNew<DisplayListener>();
    Ref<Display::DisplaysUpdatedDelegate> handler = HandlerOf(listener);
    Display::add_onDisplaysUpdated(handler);
    UpdateScriptDisplayList();
    // One update leads to exactly one notification, with the handler added beforehand.
    EXPECT_EQ(listener->calls, 1);
    ASSERT_EQ(Display::s_Displays->get_Length(), 1);
    // The update has replaced the initial null-handle display with one carrying the real main
    // handle. The width is 640 either way.
    EXPECT_EQ(Display::get_main()->nativeDisplay, GetMainDisplayHandle());
    EXPECT_EQ(Display::get_main()->get_renderingWidth(), 640);

    // Element 0 of a new list becomes the main display; an empty list raises and changes nothing.
    Ref<System::Array<void*>> handles = System::Array<void*>::New(2);
    (*handles)[0] = reinterpret_cast<void*>(0x10);
    (*handles)[1] = reinterpret_cast<void*>(0x20);
    // Called directly, which rebuilds the list without notifying; the listener's count stays at 1.
    Display::RecreateDisplayList(handles);
    EXPECT_EQ(Display::s_Displays->get_Length(), 2);
    EXPECT_EQ(Display::get_main()->nativeDisplay, reinterpret_cast<void*>(0x10));
    EXPECT_EQ(ScriptExceptionClassOf([] { Display::RecreateDisplayList(System::Array<void*>::New(0)); }),
              "System.IndexOutOfRangeException");
    // Assigning the main display is the last step of the rebuild, so the exception leaves the
    // earlier 0x10 in place.
    EXPECT_EQ(Display::get_main()->nativeDisplay, reinterpret_cast<void*>(0x10));

    Display::remove_onDisplaysUpdated(handler);
    Display::FireDisplaysUpdated();
    // Fired after the removal, so a count still at 1 shows that the handler is gone.
    EXPECT_EQ(listener->calls, 1);
}

TEST_F(ScreenTest, AConnectedSecondDisplayJoinsTheListWithItsPixelSize)
{
    // Answers for index 1 only and returns false for others. The main display's 640 checked below
    // therefore comes from the screen width service, not from here.
    GetBindingServices().getDisplayPixelSize = [](int index, int& width, int& height) {
        if (index != 1)
            return false;
        width = 1920;
        height = 1080;
        return true;
    };
    // Set through its own function rather than as a field of the binding services, so the test
    // puts it back by passing nullptr near its end.
    SetShellDisplayCountFunction([] { return 2; });
    EXPECT_EQ(ShellGetDisplayCount(), 2);
    UpdateScriptDisplayList();
    ASSERT_EQ(Display::s_Displays->get_Length(), 2);
    Ref<Display> second = (*Display::s_Displays)[1];
    // The second handle has to differ from both the main handle and null, since either of those
    // would be answered with the main screen's size.
    EXPECT_NE(second->nativeDisplay, GetMainDisplayHandle());
    EXPECT_NE(second->nativeDisplay, nullptr);
    EXPECT_EQ(second->get_renderingWidth(), 1920);
    EXPECT_EQ(second->get_renderingHeight(), 1080);
    EXPECT_EQ(second->get_systemWidth(), 1920);
    EXPECT_EQ(Display::get_main()->get_renderingWidth(), 640);

    // A back end answering nothing still has the main display; a display that went away answers zeros.
    SetShellDisplayCountFunction([] { return 0; });
    // A reported count of 0 is raised to 1.
    EXPECT_EQ(ShellGetDisplayCount(), 1);
    // The list has not been rebuilt, and this object still holds its old handle. Its width falls
    // from 1920 to 0 because the size is looked up against the current display count on each call.
    EXPECT_EQ(second->get_renderingWidth(), 0);
    SetShellDisplayCountFunction(nullptr);
    UpdateScriptDisplayList();
    EXPECT_EQ(Display::s_Displays->get_Length(), 1);
}

// Uses plain TEST without the fixture, as nothing here reads the fake screen.
TEST(ScreenCallsTest, EveryCallIsRegisteredAndTheResolutionPrintsItsThreeNumbers)
{
    // These names mirror the engine calls declared in Screen.cpp, six for Screen and seven for
    // Display, so adding or renaming a call there means updating the list here.
    ExpectInternalCallsOfClass("Screen", {"SetResolution", "get_width", "get_height", "get_dpi", "get_fullScreen",
                                          "set_fullScreen"});
    ExpectInternalCallsOfClass("Display", {"GetRenderingExtImpl", "GetSystemExtImpl", "GetRenderingBuffersImpl",
                                           "SetRenderingResolutionImpl", "ActivateDisplayImpl", "SetParamsImpl",
                                           "RelativeMouseAtImpl"});
    VeltoEngine::Resolution resolution{1920, 1080, 60};
    EXPECT_EQ(ManagedStringToCpp(resolution.ToString().Get()), "1920 x 1080 @ 60Hz");
}
}
