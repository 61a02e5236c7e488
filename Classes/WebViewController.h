// A web page over the game with a "Close" button beneath it; closing removes both, hides the
// status bar and sets the player running. The page's error text comes from outside and is
// escaped before it goes into the error page.
#pragma once

#include <memory>
#include <string>

#include "Platform/Shell/ShellWebView.h"

class WebViewController : public ShellWebViewDelegate
{
public:
    // The views, built for a 320 x 480 screen, not yet shown; window is where Load puts them
    // (null: the application controller's window).
    explicit WebViewController(ShellView* window = nullptr);
    ~WebViewController() override;

    void Load(const std::string& url);
    // The Close button.
    void Action();
    void WebViewDidFailLoadWithError(ShellWebView& view, const std::string& localizedDescription) override;

    ShellWebView& GetWebView() { return *m_WebView; }
    ShellButton& GetCloseButton() { return *m_CloseButton; }

private:
    ShellView* m_Window;
    std::shared_ptr<ShellWebView> m_WebView;
    std::shared_ptr<ShellButton> m_CloseButton;
};

// &, <, >, " and ' as character references.
std::string EscapeHTMLText(const std::string& text);
