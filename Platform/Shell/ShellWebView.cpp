/*
 * Moves a web view between loading and idle and reports each step of a requested load to its
 * delegate, if one is set; the status bar state is one flag for the whole process.
 */
#include "Platform/Shell/ShellWebView.h"

namespace
{
bool g_StatusBarHidden = true;
}

void ShellWebView::LoadRequest(const std::string& url)
{
    requestedURL = url;
    html.clear();
    loading = true;
    if (delegate)
        delegate->WebViewDidStartLoad(*this);
    // Comes after the start message, so the delegate sees a start and then the failure.
    if (url.empty())
        FailLoadForTests("unsupported URL");
}

void ShellWebView::LoadHTMLString(const std::string& text)
{
    html = text;
    loading = false;
}

void ShellWebView::FinishLoadForTests()
{
    if (!loading)
        return;
    // Cleared before the delegate is told, so a load started from the callback stays marked as
    // loading.
    loading = false;
    if (delegate)
        delegate->WebViewDidFinishLoad(*this);
}

void ShellWebView::FailLoadForTests(const std::string& localizedDescription)
{
    if (!loading)
        return;
    loading = false;
    if (delegate)
        delegate->WebViewDidFailLoadWithError(*this, localizedDescription);
}

void ShellSetStatusBarHidden(bool hidden)
{
    g_StatusBarHidden = hidden;
}

bool ShellIsStatusBarHidden()
{
    return g_StatusBarHidden;
}
