// Screens, windows, views and view controllers of the shell: the little of the platform's view
// tree the application controller needs (frames, hierarchy, front-to-back order, hiding, and
// snapshots, which a view may not be able to make).
#pragma once

#include <memory>
#include <string>
#include <vector>

class ShellSettings;

struct ShellRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

class ShellScreen
{
public:
    // The main screen: "ScreenWidth" x "ScreenHeight" points (default 320 x 568) at "ScreenScale"
    // (default 2) from the bundle settings.
    static ShellScreen& Main();
    // Every connected screen, the main one first. Further screens come from "ExternalDisplays", a
    // comma list of pixel sizes ("1920x1080"), each at scale 1; malformed entries are logged and left out.
    static const std::vector<ShellScreen>& All();
    // The screens those settings connect beside `main`.
    static std::vector<ShellScreen> Connected(const ShellScreen& main, const ShellSettings& info);
    ShellRect bounds;
    float scale = 1.0f;
};

// Reads "<width>x<height>" with both from 1 to 16384.
bool ParseShellPixelSize(const std::string& text, int& width, int& height);

class ShellView
{
public:
    explicit ShellView(const ShellRect& frame = ShellRect()) : frame(frame) {}
    virtual ~ShellView();

    // The view keeps a reference to each subview.
    void AddSubview(const std::shared_ptr<ShellView>& view);
    void RemoveFromSuperview();
    void BringSubviewToFront(ShellView* view);
    ShellView* GetSuperview() const { return m_Superview; }
    const std::vector<std::shared_ptr<ShellView>>& GetSubviews() const { return m_Subviews; }

    // A copy of the view's current look; null when the view cannot make one.
    virtual std::shared_ptr<ShellView> SnapshotView();

    ShellRect frame;
    bool hidden = false;
    // Whether SnapshotView makes a snapshot (a view without the ability answers null).
    bool canSnapshot = true;

private:
    ShellView* m_Superview = nullptr;
    std::vector<std::shared_ptr<ShellView>> m_Subviews;
};

class ShellViewController
{
public:
    virtual ~ShellViewController() {}
    std::shared_ptr<ShellView> view;
};

class ShellWindow : public ShellView
{
public:
    explicit ShellWindow(const ShellRect& frame) : ShellView(frame) {}
    std::shared_ptr<ShellViewController> rootViewController;
    bool keyAndVisible = false;
    void MakeKeyAndVisible() { keyAndVisible = true; }
};
