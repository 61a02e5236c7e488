/*
 * Lays a web page and a button over the game and gives control back to the player when the button
 * is pressed. Load finds the parent view, adds both views and starts the request; the button's
 * action runs Action, which takes them off again. A failed load returns through the delegate call
 * and puts an error page in the same web view.
 */
#include "Classes/WebViewController.h"

#include "Classes/VeltoAppController.h"
#include "Runtime/Player/Loop/PlayerStartup.h"

namespace
{
const char kErrorPageStart[] = "<html><center><font size=+5 color='red'>An error occurred:<br>";
const char kErrorPageEnd[] = "</font></center></html>";
} // namespace

// Works in one pass, so the ampersands it writes are not escaped again: "<b>" becomes "&lt;b&gt;".
std::string EscapeHTMLText(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
        switch (c)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c; break;
        }
    return escaped;
}

// The page spans 16 to 448 from the top and the button 448 to 480, so the two meet without
// overlap.
WebViewController::WebViewController(ShellView* window)
    : m_Window(window),
      m_WebView(std::make_shared<ShellWebView>(ShellRect{0, 16, 320, 432})),
      m_CloseButton(std::make_shared<ShellButton>(1, ShellRect{0, 448, 320, 32}))
{
    m_WebView->whiteBackground = true;
    m_WebView->scalesPageToFit = true;
    m_WebView->delegate = this;
    m_CloseButton->title = "Close";
    m_CloseButton->clearBackground = true;
    m_CloseButton->action = [this] { Action(); };
}

WebViewController::~WebViewController()
{
    // The views are shared and can outlive the controller, so both ways back to it are cut first.
    m_WebView->delegate = nullptr;
    m_CloseButton->action = nullptr;
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
}

void WebViewController::Load(const std::string& url)
{
    // The key window: the topmost view above the main view.
    ShellView* window = m_Window ? m_Window : ShellGetMainView();
    while (!m_Window && window && window->GetSuperview())
        window = window->GetSuperview();
    if (window)
    {
        window->AddSubview(m_WebView);
        window->AddSubview(m_CloseButton);
    }
    ShellSetStatusBarHidden(false);
    m_WebView->LoadRequest(url);
}

void WebViewController::Action()
{
    // The controller keeps its own references, so a later Load can show the same views again.
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
    ShellSetStatusBarHidden(true);
    SetPlayerPause(kPlayerRunning);
}

void WebViewController::WebViewDidFailLoadWithError(ShellWebView& view, const std::string& localizedDescription)
{
    // The description is outside text: as markup it could script the page.
    view.LoadHTMLString(kErrorPageStart + EscapeHTMLText(localizedDescription) + kErrorPageEnd);
}
