#include "Platform/Shell/ShellViews.h"

#include <algorithm>

#include "Platform/Shell/ShellBundle.h"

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

ShellView::~ShellView()
{
    for (auto& view : m_Subviews)
        view->m_Superview = nullptr;
}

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
    std::shared_ptr<ShellView> moved = *found;
    m_Subviews.erase(found);
    m_Subviews.push_back(moved);
}

std::shared_ptr<ShellView> ShellView::SnapshotView()
{
    if (!canSnapshot)
        return nullptr;
    return std::make_shared<ShellView>(frame);
}
