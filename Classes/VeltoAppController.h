// VeltoAppController: the application delegate. It owns the window, the main view, the root view
// controller and the display link, and turns the life-cycle callbacks into the engine bridge's
// calls: start-up in two stages, pause, focus, notifications and shutdown.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Classes/DisplayLink.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellViews.h"

// Shell flags of the process (main thread; the two atomics are also read by the present path).
struct ShellFlags
{
    bool osAtLeast70 = false, osAtLeast80 = false, osAtLeast81 = false, osAtLeast82 = false;
    bool graphicsInitialized = false;
    bool engineReady = false;
    std::atomic<bool> didResignActive{false};
    bool startScheduled = false;
    std::atomic<bool> renderingInsideShowGameUI{false};
};
ShellFlags& GetShellFlags();
void ResetShellFlagsForTests();

// Where the controller's programming errors go: (method, file, line, description). The default
// prints and aborts; tests record.
typedef void (*ShellAssertionHandler)(const char* method, const char* file, int line, const char* description);
void SetShellAssertionHandler(ShellAssertionHandler handler);
void ShellAssertionFailure(const char* method, const char* file, int line, const char* description);

class VeltoAppController : public ShellApplicationDelegate
{
public:
    VeltoAppController();
    ~VeltoAppController() override;

    bool WillFinishLaunching(const ShellLaunchOptions& options) override;
    bool DidFinishLaunching(const ShellLaunchOptions& options) override;
    void DidBecomeActive() override;
    void WillResignActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void DidReceiveMemoryWarning() override;
    void WillTerminate() override;
    void DidReceiveLocalNotification(const ShellValue& notification) override;
    void DidReceiveRemoteNotification(const ShellValue& payload) override;
    void DidRegisterForRemoteNotifications(const std::vector<uint8_t>& token) override;
    void DidFailToRegisterForRemoteNotifications(const std::string& error) override;
    bool OpenURL(const std::string& url, const std::string* source, const std::string* annotation) override;

    // Second start-up stage, on a later turn after the first activation.
    void StartVelto();
    // Chooses the rendering API once from the build's list (the first that can be made), or none
    // with "-nographics".
    void SelectRenderingAPI();
    // Installs the views, marks the engine ready and renders the first frame.
    void ShowGameUI();
    // The frame driver: the display link over the run loop at 60 Hz over the frame interval.
    void CreateDisplayLink();
    // One shell frame: the surface upkeep, then, unless paused, one engine frame.
    void Repaint();
    // Hooks for a subclass.
    virtual void PreStartVelto() {}
    virtual void ShouldAttachRenderDelegate() {}

    // Every interface orientation but none (portrait, upside down, both landscapes).
    int SupportedInterfaceOrientations() const { return 30; }
    // Plug-ins' view of the pause state.
    bool IsPaused() const;
    void SetPaused(bool paused);

    ShellWindow* GetWindow() const { return m_Window.get(); }
    ShellView* GetVeltoView() const { return m_VeltoView.get(); }
    ShellView* GetRootView() const { return m_RootView.get(); }
    ShellViewController* GetRootViewController() const { return m_RootController.get(); }
    ShellView* GetSnapshotView() const { return m_SnapshotView.get(); }
    DisplayLink* GetDisplayLink() const { return m_DisplayLink.get(); }
    int GetRenderedFrameCount() const { return m_RenderedFrames; }
    // Headless runs end after this many frames (0: no limit); "-frames N" sets it.
    void SetFrameLimit(int frames) { m_FrameLimit = frames; }

private:
    std::shared_ptr<ShellWindow> m_Window;
    std::shared_ptr<ShellView> m_VeltoView;
    std::shared_ptr<ShellView> m_RootView;
    std::shared_ptr<ShellViewController> m_RootController;
    std::shared_ptr<ShellView> m_SnapshotView;
    std::unique_ptr<DisplayLink> m_DisplayLink;
    int m_RenderedFrames = 0;
    int m_FrameLimit = 0;
    bool m_RenderingAPIChosen = false;
};

// The shell's application delegate while one runs; null otherwise.
VeltoAppController* GetAppController();
ShellViewController* ShellGetRootViewController();
ShellView* ShellGetMainView();
void ShellPostAppDelegateNotification(const std::string& name, const ShellDictionary& userInfo);
// Posted with the root view controller as object ("kVeltoViewDidAppear" and the like).
void ShellPostViewNotification(const std::string& name);
// Capture permission of kind 1 (video) or 2 (audio): 0 undecided, 1 allowed, 2 denied. Linux asks
// no permission, so both kinds are allowed; any other kind is denied.
int ShellGetMediaAuthorization(int kind);
// The answer for kind 1 or 2 given by a test or the platform stand-in (-1: allowed again).
void ShellSetMediaAuthorization(int kind, int status);

// Program entry's set-up before the application loop: the uncaught-exception logger, the version
// flags, the console hook when standard output cannot be positioned.
void ShellInitTrampoline();
void ShellInstallUncaughtExceptionHandler();
int ShellConsolePrint(int level, const char* format, va_list args);
// Registers statically linked native modules: none in this program.
void ShellRegisterModules();
// The program's main: entry steps, then the application loop with the controller as delegate.
int VeltoMain(int argc, char** argv);
