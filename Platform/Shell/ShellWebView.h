// The shell's web view and button: record-only views. A web view keeps the request or the HTML it
// was asked to show and tells its delegate how a load went; loads succeed or fail as a test or the
// platform stand-in says (FinishLoadForTests, FailLoadForTests). A button sends its action when
// pressed.
#pragma once

#include <functional>
#include <string>

#include "Platform/Shell/ShellViews.h"

class ShellWebView;

class ShellWebViewDelegate
{
public:
    virtual ~ShellWebViewDelegate() {}
    virtual void WebViewDidStartLoad(ShellWebView&) {}
    virtual void WebViewDidFinishLoad(ShellWebView&) {}
    virtual void WebViewDidFailLoadWithError(ShellWebView&, const std::string& localizedDescription) = 0;
};

class ShellWebView : public ShellView
{
public:
    explicit ShellWebView(const ShellRect& frame) : ShellView(frame) {}
    // A URL the platform can make a request of; an empty text is not one and fails the load.
    void LoadRequest(const std::string& url);
    void LoadHTMLString(const std::string& html);
    void FinishLoadForTests();
    void FailLoadForTests(const std::string& localizedDescription);

    ShellWebViewDelegate* delegate = nullptr;
    bool scalesPageToFit = false;
    bool whiteBackground = false;
    std::string requestedURL;
    std::string html;
    bool loading = false;
};

class ShellButton : public ShellView
{
public:
    ShellButton(int type, const ShellRect& frame) : ShellView(frame), type(type) {}
    void PressForTests() { if (action) action(); }
    int type;
    std::string title;
    bool clearBackground = false;
    // Sent on touch-up inside.
    std::function<void()> action;
};

// The application's status bar (shown over the game only while a page is open).
void ShellSetStatusBarHidden(bool hidden);
bool ShellIsStatusBarHidden();
