/*
 * Keeps one screen manager and one global screen state, and passes size and orientation requests
 * between them. A resolution request waits in the manager's fields, where -1 means not requested,
 * until ApplyResolutionRequest fills the gaps from the current values and clears it. The platform
 * subclass also writes the request into the state's override size, which
 * SetScreenSizeAndOrientation turns into the screen size at the next surface update. Orientations
 * 1 and 2 are the upright shapes, 3 and 4 the wide ones, and a requested 5 stands for
 * auto-rotation, which is resolved to the current orientation when read.
 */
#include "Classes/ScreenManager.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "Classes/FrameServices.h"
#include "Platform/Shell/PlatformServices.h"
#include "Platform/Shell/ShellDevice.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Graphics/RenderTexture/LowerResBlitTexture.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

static std::unique_ptr<ScreenManager> g_ScreenManager;
// Lives apart from the manager, so releasing the manager loses the auto-rotation mask and pending
// requests but keeps sizes, override and orientations.
static IPhoneScreenState g_ScreenState;
static int g_AttemptRotationCount = 0;

void AttemptRotationToDeviceOrientation()
{
    ++g_AttemptRotationCount;
}

int GetAttemptRotationCountForTests()
{
    return g_AttemptRotationCount;
}

ScreenManager::~ScreenManager()
{
    if (m_BlitTexture)
        DeleteObject(m_BlitTexture);
}

LowerResBlitTexture& ScreenManager::GetLowerResBlitTexture()
{
    if (!m_BlitTexture)
        m_BlitTexture = LowerResBlitTexture::Create();
    return *m_BlitTexture;
}

LowerResBlitTexture& GetLowerResBlitTexture()
{
    return GetScreenManager().GetLowerResBlitTexture();
}

void ScreenManager::RequestResolution(int width, int height, bool fullscreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::ApplyResolutionRequest()
{
    // One set field is enough to make a request, and the others come from the current state. On a
    // base manager of 10 by 11, RequestSetFullscreen(true) alone leads to
    // SetResolutionImmediate(10, 11, true, 0).
    int width;
    if (m_RequestedWidth != -1)
        width = m_RequestedWidth;
    else if (m_RequestedHeight != -1 || m_RequestedFullscreen != -1 || m_RequestedRefreshRate != -1)
        width = GetWidth();
    else
        return false;
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const bool fullscreen = m_RequestedFullscreen != -1 ? m_RequestedFullscreen == 1 : IsFullScreen();
    const int refresh = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : QueryResolution().refreshRate;
    SetResolutionImmediate(width, height, fullscreen, refresh);
    // Cleared whatever SetResolutionImmediate returned, so a refused request is not tried again on
    // the next frame.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

ScreenResolution ScreenManager::QueryResolution() const
{
    ScreenResolution r;
    r.width = GetWidth();
    r.height = GetHeight();
    r.refreshRate = 0;
    return r;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInWindow = inside;
    // Hands the unchanged visibility back through the virtual setter, so an override can act on
    // the new inside flag. The flag must be stored first.
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetWidthAndHeight(float width, float height)
{
    // Adding a half and truncating rounds to the nearest whole number: 10.4 gives 10, 10.6 gives
    // 11. Sizes must not be negative, because converting a float of -1 or less to unsigned is
    // undefined.
    m_Width = int32_t(unsigned(width + 0.5f));
    m_Height = int32_t(unsigned(height + 0.5f));
}

void ScreenManager::SetIsOrientationEnabled(uint32_t bits, bool enabled)
{
    if (enabled)
        m_AutorotationMask |= bits;
    else
        m_AutorotationMask &= ~bits;
    // Runs even when the mask did not change, so the counter counts calls, not changes.
    AttemptRotationToDeviceOrientation();
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    // Forbidding the lock also ends a current one. Allowing it again does not restore it.
    if (!allow)
        SetCursorLocked(false);
}

void ScreenManager::SetFullscreenFromScript(bool fullscreen)
{
    // A pending value counts before the current one. With true pending on a windowed screen,
    // passing false records 0 over it instead of withdrawing the request.
    const bool current = m_RequestedFullscreen != -1 ? m_RequestedFullscreen == 1 : IsFullScreen();
    if (current != fullscreen)
        RequestSetFullscreen(fullscreen);
}

void ScreenManagerIPhone::RequestResolution(int width, int height, bool fullscreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullscreen, refreshRate);
    g_ScreenState.overrideWidth = width;
    g_ScreenState.overrideHeight = height;
    // The override is stored as asked and then turned to the orientation, while the pending
    // request keeps the caller's order. At orientation 3, a request for 640 by 960 becomes an
    // override of 960 by 640.
    FitResolutionOverrideToOrientation(GetRequestedOrientation());
}

ScreenResolution ScreenManagerIPhone::QueryResolution() const
{
    ScreenResolution r;
    r.width = g_ScreenState.screenWidth;
    r.height = g_ScreenState.screenHeight;
    r.refreshRate = 60;
    return r;
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    // Only the idle timer's on or off state is kept, so a timeout of 30 reads back as 15 and -1
    // reads back as -1.
    return IsIdleTimerEnabled() ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    SetIdleTimerEnabled(timeout != -1);
}

int ScreenManagerIPhone::GetWidth() const
{
    return g_ScreenState.screenWidth;
}

int ScreenManagerIPhone::GetHeight() const
{
    return g_ScreenState.screenHeight;
}

float ScreenManagerIPhone::GetDPI() const
{
    return ShellGetScreenDPI();
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    m_RequestedOrientation = orientation;
    g_ScreenState.requestedOrientation = orientation;
    // 5 names no shape of its own, so the override is fitted to the orientation the screen has
    // now.
    FitResolutionOverrideToOrientation(orientation == 5 ? g_ScreenState.currentOrientation : orientation);
}

int ScreenManagerIPhone::GetScreenOrientation() const
{
    return g_ScreenState.currentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    std::printf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

ScreenManager& GetScreenManager()
{
    if (!g_ScreenManager)
        g_ScreenManager = std::make_unique<ScreenManagerIPhone>();
    return *g_ScreenManager;
}

void ReleaseScreenManager()
{
    g_ScreenManager.reset();
}

std::unique_ptr<ScreenManager> ExchangeScreenManagerForTests(std::unique_ptr<ScreenManager> manager)
{
    // After the swap the parameter holds the previous manager, or null if none had been created.
    // Nothing is created here.
    std::swap(g_ScreenManager, manager);
    return manager;
}

void InitAutorotationFromPlayerSettings(const AutorotationSettings& s)
{
    // The player-setting names and the orientation numbers are crossed on purpose: bit 8
    // (orientation 4) follows the landscape-right setting and bit 4 (orientation 3) the
    // landscape-left one.
    ScreenManager& screen = GetScreenManager();
    // Each call sets or clears its own bit, so disabled settings also overwrite what an earlier
    // call left in the mask.
    screen.SetIsOrientationEnabled(1, s.portrait);
    screen.SetIsOrientationEnabled(2, s.portraitUpsideDown);
    screen.SetIsOrientationEnabled(8, s.landscapeRight);
    screen.SetIsOrientationEnabled(4, s.landscapeLeft);
}

void InitAutorotationFromPlayerSettings()
{
    // The defaults allow all four orientations, which is the result when there are no player
    // settings.
    AutorotationSettings s;
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        s.portrait = settings->allowedAutorotateToPortrait;
        s.portraitUpsideDown = settings->allowedAutorotateToPortraitUpsideDown;
        s.landscapeRight = settings->allowedAutorotateToLandscapeRight;
        s.landscapeLeft = settings->allowedAutorotateToLandscapeLeft;
    }
    InitAutorotationFromPlayerSettings(s);
}

void RequestDefaultOrientation(int value)
{
    static const int kRequest[5] = {1, 2, 4, 3, 5};
    if (value >= 0 && value <= 4)
        GetScreenManager().RequestOrientation(kRequest[value]);
}

IPhoneScreenState& GetIPhoneScreenState()
{
    return g_ScreenState;
}

void ResetIPhoneScreenStateForTests()
{
    g_ScreenState = IPhoneScreenState();
}

void FitResolutionOverrideToOrientation(int o)
{
    int& w = g_ScreenState.overrideWidth;
    int& h = g_ScreenState.overrideHeight;
    // Zero or a negative value in either dimension means there is no complete override to turn.
    if (w <= 0 || h <= 0)
        return;
    // Swaps only when the shape contradicts the orientation, so repeated calls change nothing
    // more. A square override and orientations such as 0 or 5 leave it as it is.
    if (((o == 1 || o == 2) && w > h) || ((o == 3 || o == 4) && h > w))
        std::swap(w, h);
}

int SetScreenSizeAndOrientation(int w, int h, int o)
{
    IPhoneScreenState& s = g_ScreenState;
    s.surfaceWidth = w;
    s.surfaceHeight = h;
    s.currentOrientation = o;
    // Orientation 0 records the surface size and stops: screen size, override and requested
    // orientation keep their earlier values.
    if (o == 0)
        return 0;
    // The surface's shape wins over the reported orientation. A surface of 1136 by 640 reported as
    // 1 becomes 3, and one of 640 by 1136 reported as 3 becomes 2. A square one keeps what was
    // reported.
    if ((o == 1 || o == 2) && h < w)
        s.currentOrientation = o == 1 ? 3 : 4;
    else if ((o == 3 || o == 4) && w < h)
        s.currentOrientation = o == 3 ? 2 : 1;
    // Has to come before the screen size is taken from the override below, or the screen would get
    // the previous orientation's shape.
    FitResolutionOverrideToOrientation(s.currentOrientation);
    // A fixed request follows the orientation actually reached. A requested 5 must survive,
    // otherwise the first surface update would end auto-rotation.
    if (s.requestedOrientation != 5)
        s.requestedOrientation = s.currentOrientation;
    s.screenWidth = s.overrideWidth > 0 ? s.overrideWidth : w;
    s.screenHeight = s.overrideHeight > 0 ? s.overrideHeight : h;
    return s.currentOrientation;
}

void SetScreenSize(int w, int h)
{
    // Sets the size directly, without looking at the override or the orientation.
    g_ScreenState.screenWidth = w;
    g_ScreenState.screenHeight = h;
    SetPlayerWindowRect(w, h);
}

int GetRequestedOrientation()
{
    return g_ScreenState.requestedOrientation == 5 ? g_ScreenState.currentOrientation
                                                   : g_ScreenState.requestedOrientation;
}

bool IsAutorotationRequested()
{
    return g_ScreenState.requestedOrientation == 5;
}

int EngineUpdateSurfaceSize(unsigned width, unsigned height, int orientation)
{
    return SetScreenSizeAndOrientation(int(width), int(height), orientation);
}

void EngineGetTargetResolution(int& width, int& height)
{
    // Each dimension falls back to the screen size on its own when its override is not positive.
    width = g_ScreenState.overrideWidth > 0 ? g_ScreenState.overrideWidth : g_ScreenState.screenWidth;
    height = g_ScreenState.overrideHeight > 0 ? g_ScreenState.overrideHeight : g_ScreenState.screenHeight;
}

void EngineRequestResolution(unsigned width, unsigned height)
{
    std::printf("Requesting Resolution: %ux%u\n", width, height);
    // Passing -1 leaves the refresh rate unrequested, so applying the request takes it from
    // QueryResolution.
    GetScreenManager().RequestResolution(int(width), int(height), true, -1);
}

bool EngineIsOrientationEnabled(int orientation)
{
    return GetScreenManager().IsOrientationEnabled(orientation);
}

int EngineGetRequestedOrientation()
{
    return GetRequestedOrientation();
}

bool EngineIsAutorotationRequested()
{
    return IsAutorotationRequested();
}
