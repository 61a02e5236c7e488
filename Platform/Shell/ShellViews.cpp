/*
 * Describes the connected screens from the bundle's settings and keeps the tree of views. Screens
 * are built once, on first use: All() takes a copy of Main() and adds the external displays. In
 * the tree a parent owns its children through shared pointers, while a child points back with a
 * plain pointer, so each change to m_Subviews must keep m_Superview in step. The order of
 * m_Subviews is the stacking order, with the last one in front.
 */
#include "Platform/Shell/ShellViews.h"

#include <algorithm>
#include <string>

#include "Platform/Shell/ShellBundle.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

ShellScreen& ShellScreen::Main()
{
    static ShellScreen screen = [] {
        ShellScreen made;
        const ShellSettings& info = ShellBundle::Main().GetInfo();
        made.bounds.width = float(info.GetInt("ScreenWidth", 320));
        made.bounds.height = float(info.GetInt("ScreenHeight", 568));
        made.scale = float(info.GetInt("ScreenScale", 2));
        return made;
    }();
    return screen;
}

// Splits at the first x, so "1920x1080" gives 1920 and 1080, while a second x fails the digit
// test. Each side must be 1 to 16384. width may already be written when the height is refused.
bool ParseShellPixelSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return false;
    auto number = [](const std::string& digits, int& out) {
        // Digits only, and five at most, so std::stoi cannot throw and signs or spaces are
        // refused.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::stoi(digits);
        return out >= 1 && out <= 16384;
    };
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

// The main screen stays first and the others follow in list order; a bad entry is logged and
// skipped without stopping the rest.
std::vector<ShellScreen> ShellScreen::Connected(const ShellScreen& main, const ShellSettings& info)
{
    std::vector<ShellScreen> made{main};
    for (const std::string& entry : info.GetList("ExternalDisplays"))
    {
        ShellScreen screen;
        int width = 0, height = 0;
        if (!ParseShellPixelSize(entry, width, height))
        {
            ErrorString("Shell: ExternalDisplays entry \"" + entry + "\" is not <width>x<height>; left out");
            continue;
        }
        screen.bounds.width = float(width);
        screen.bounds.height = float(height);
        made.push_back(screen);
    }
    return made;
}

const std::vector<ShellScreen>& ShellScreen::All()
{
    static const std::vector<ShellScreen> screens = Connected(Main(), ShellBundle::Main().GetInfo());
    return screens;
}

// Subviews may outlive this view through other shared pointers, so their back pointers are cleared
// before they dangle.
ShellView::~ShellView()
{
    for (auto& view : m_Subviews)
        view->m_Superview = nullptr;
}

// Adding a view that is already a child moves it to the front.
void ShellView::AddSubview(const std::shared_ptr<ShellView>& view)
{
    if (!view || view.get() == this)
        return;
    // Keep the view alive while it moves from its old superview.
    std::shared_ptr<ShellView> keep = view;
    keep->RemoveFromSuperview();
    m_Subviews.push_back(keep);
    keep->m_Superview = this;
}

void ShellView::RemoveFromSuperview()
{
    ShellView* parent = m_Superview;
    if (parent == nullptr)
        return;
    // Cleared before the erase, which may drop the last reference and destroy this view; no member
    // is touched after that.
    m_Superview = nullptr;
    auto& list = parent->m_Subviews;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const std::shared_ptr<ShellView>& view) {
                   return view.get() == this;
               }),
               list.end());
}

void ShellView::BringSubviewToFront(ShellView* view)
{
    auto found = std::find_if(m_Subviews.begin(), m_Subviews.end(),
                              [view](const std::shared_ptr<ShellView>& entry) { return entry.get() == view; });
    if (found == m_Subviews.end())
        return;
    // The copy holds the view while its entry is erased.
    std::shared_ptr<ShellView> moved = *found;
    m_Subviews.erase(found);
    m_Subviews.push_back(moved);
}

std::shared_ptr<ShellView> ShellView::SnapshotView()
{
    if (!canSnapshot)
        return nullptr;
    // The copy is made from the frame alone; subviews are not carried over.
    return std::make_shared<ShellView>(frame);
}
