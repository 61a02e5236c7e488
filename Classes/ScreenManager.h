// The screen manager scripts and engine modules ask for screen size, orientation, resolution
// requests, cursor and sleep behaviour, its platform subclass, and the platform screen state
// behind it (surface size, screen size, resolution override, current and requested orientation).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct ScreenResolution
{
    int width = 0, height = 0, refreshRate = 0;
};

class LowerResBlitTexture;

class ScreenManager
{
public:
    ScreenManager() = default;
    // Frees the blit texture with the manager, so a released manager leaves no object behind.
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    virtual void RequestResolution(int width, int height, bool fullscreen, int refreshRate);
    // Once per frame: applies a pending request; false when nothing was pending.
    virtual bool ApplyResolutionRequest();
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate);
    virtual std::vector<ScreenResolution> GetResolutions() const { return {}; }
    virtual ScreenResolution GetCurrentResolution() const { return QueryResolution(); }
    virtual ScreenResolution QueryResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual bool IsCursorLocked() const { return false; }
    virtual void SetCursorLocked(bool) {}
    virtual bool GetCursorVisibleWhenLocked() const { return true; }
    virtual void SetCursorVisibleWhenLocked(bool) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    virtual bool GetAllowScreenSaver() const { return true; }
    virtual void SetAllowScreenSaver(bool) {}
    virtual bool GetCursorInsideWindow() const { return m_CursorInWindow; }
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_IsFullScreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual bool IsWindowMaximized() const { return false; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual void SetWidthAndHeight(float width, float height);
    // orientationBits: bit n-1 for orientation n.
    virtual void SetIsOrientationEnabled(uint32_t orientationBits, bool enabled);

    bool IsOrientationEnabled(int orientation) const
    {
        return orientation >= 1 && orientation <= 4 && (m_AutorotationMask & (1u << (orientation - 1))) != 0;
    }
    uint32_t GetAutorotationMask() const { return m_AutorotationMask; }
    void RequestSetFullscreen(bool fullscreen) { m_RequestedFullscreen = fullscreen ? 1 : 0; }
    int GetRequestedFullscreen() const { return m_RequestedFullscreen; }
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    int GetRequestedOrientationField() const { return m_RequestedOrientation; }
    // Script setter of fullscreen: records a request only when the value differs from the pending
    // one, or from the current state when none is pending.
    void SetFullscreenFromScript(bool fullscreen);
    // The texture the final blit draws a lower-resolution back buffer through; made on the first
    // call.
    LowerResBlitTexture& GetLowerResBlitTexture();

protected:
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullscreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    bool m_AllowCursorLock = true;
    bool m_CursorInWindow = false;
    bool m_IsFullScreen = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_AutorotationMask = 0;
    int32_t m_ScreenOrientation = 1;
    int32_t m_RequestedOrientation = 0;
    LowerResBlitTexture* m_BlitTexture = nullptr;
};

class ScreenManagerIPhone : public ScreenManager
{
public:
    void RequestResolution(int width, int height, bool fullscreen, int refreshRate) override;
    bool SetResolutionImmediate(int, int, bool, int) override { return true; }
    ScreenResolution QueryResolution() const override;
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override;
    void SetScreenOrientation(int orientation) override;
};

// The single instance (created on first use until ReleaseScreenManager).
ScreenManager& GetScreenManager();
void ReleaseScreenManager();
LowerResBlitTexture& GetLowerResBlitTexture();
// Tests that release the instance keep the running player's aside and hand it back.
std::unique_ptr<ScreenManager> ExchangeScreenManagerForTests(std::unique_ptr<ScreenManager> manager);

// Start-up configuration from the player settings.
struct AutorotationSettings
{
    bool portrait = true, portraitUpsideDown = true, landscapeRight = true, landscapeLeft = true;
};
void InitAutorotationFromPlayerSettings(const AutorotationSettings& settings);
void InitAutorotationFromPlayerSettings();
// defaultScreenOrientation: 0..3 request 1, 2, 4, 3; 4 auto-rotation; anything else nothing.
void RequestDefaultOrientation(int settingValue);

// The platform screen state.
struct IPhoneScreenState
{
    int surfaceWidth = 0, surfaceHeight = 0;
    int screenWidth = 0, screenHeight = 0;
    int overrideWidth = 0, overrideHeight = 0;
    int currentOrientation = 0;
    int requestedOrientation = 0;
};
IPhoneScreenState& GetIPhoneScreenState();
void ResetIPhoneScreenStateForTests();
int SetScreenSizeAndOrientation(int surfaceWidth, int surfaceHeight, int orientation);
// Also sets the camera registry's window rectangle to the new size.
void SetScreenSize(int width, int height);
void FitResolutionOverrideToOrientation(int orientation);
int GetRequestedOrientation();
bool IsAutorotationRequested();
// Counts the requests to re-evaluate the device orientation (this engine's shell has no
// rotating device).
void AttemptRotationToDeviceOrientation();
int GetAttemptRotationCountForTests();

// Bridge functions of the shell.
int EngineUpdateSurfaceSize(unsigned width, unsigned height, int orientation);
void EngineGetTargetResolution(int& width, int& height);
void EngineRequestResolution(unsigned width, unsigned height);
bool EngineIsOrientationEnabled(int orientation);
int EngineGetRequestedOrientation();
bool EngineIsAutorotationRequested();
