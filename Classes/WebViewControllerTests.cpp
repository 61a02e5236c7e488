// The web view controller: the page and Close button over the window, the escaped error page,
// and Close setting the player running.
#include <gtest/gtest.h>

#include "Classes/WebViewController.h"
#include "Runtime/Player/Loop/PlayerStartup.h"

namespace
{
TEST(WebViewController, LoadShowsThePageAndTheButtonAndCloseSetsThePlayerRunning)
{
    // Declared before the controller, so it is destroyed after it and still exists when the
    // controller takes its views off.
    ShellView window(ShellRect{0, 0, 320, 480});
    WebViewController controller(&window);
    EXPECT_EQ(controller.GetWebView().GetSuperview(), nullptr);
    controller.Load("https://example.org/help?page=2");
    ASSERT_EQ(window.GetSubviews().size(), 2u);
    EXPECT_EQ(window.GetSubviews()[0].get(), &controller.GetWebView());
    EXPECT_EQ(window.GetSubviews()[1].get(), &controller.GetCloseButton());
    EXPECT_EQ(controller.GetWebView().requestedURL, "https://example.org/help?page=2");
    EXPECT_EQ(controller.GetWebView().frame.height, 432);
    EXPECT_EQ(controller.GetCloseButton().title, "Close");
    EXPECT_FALSE(ShellIsStatusBarHidden());

    // Paused first, so that the running state below can only come from the button press.
    SetPlayerPause(kPlayerPaused);
    controller.GetCloseButton().PressForTests();
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_TRUE(window.GetSubviews().empty());
    EXPECT_TRUE(ShellIsStatusBarHidden());
}

TEST(WebViewController, AFailedPageShowsTheEscapedDescriptionInRed)
{
    ShellView window(ShellRect{0, 0, 320, 480});
    WebViewController controller(&window);
    controller.Load("https://example.org/");
    controller.GetWebView().FailLoadForTests("The host <b>'example'</b> & co. is offline");
    // The markup of the page's own start and end stays as it is, while the tags, quotes and
    // ampersand of the description arrive as character references.
    EXPECT_EQ(controller.GetWebView().html,
              "<html><center><font size=+5 color='red'>An error occurred:<br>The host &lt;b&gt;&#39;example&#39;&lt;/b&gt; "
              "&amp; co. is offline</font></center></html>");
    // A request that is no URL fails the same way.
    controller.Load("");
    // Read straight after Load with no run-loop turn between, so the failure has to arrive within
    // that call.
    EXPECT_NE(controller.GetWebView().html.find("unsupported URL"), std::string::npos);
    // Load left the status bar showing, a state that outlives this test; closing hides it again.
    controller.Action();
}
} // namespace
