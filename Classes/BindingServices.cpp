// The bindings' services table over the shell's touch table, sensors and screen manager.
#include "Classes/BindingServices.h"

#include <algorithm>
#include <vector>

#include "Classes/EngineBridge.h"
#include "Classes/MotionSensors.h"
#include "Classes/NotificationStore.h"
#include "Classes/ScreenManager.h"
#include "Classes/TouchTable.h"
#include "Platform/Shell/ShellViews.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/IMGUI/GUIManager.h"

namespace
{
// The record is filled field by field only after GetTouch has succeeded, so an index without a
// touch returns false and leaves out as the caller had it.
bool GetTouchRecord(int index, BindingTouch& out)
{
    Touch touch;
    if (!GetTouch(index, touch))
        return false;
    out.fingerId = touch.id;
    out.position = touch.position;
    out.rawPosition = touch.rawPosition;
    out.positionDelta = touch.positionDelta;
    out.timeDelta = touch.timeDelta;
    out.tapCount = touch.tapCount;
    out.phase = touch.phase;
    return true;
}

// Returns the number of events there are, not the number written: with 5 events and a capacity of
// 3, three entries are filled and 5 comes back. A caller may read only the smaller of the result
// and its capacity, and can tell from a larger result that its buffer was too short. A capacity of
// 0 writes nothing and just asks for the count.
int GetFrameAccelerationEvents(BindingAcceleration* events, int capacity)
{
    const std::vector<Acceleration> frame = GetAccelerationEvents();
    const int count = int(frame.size());
    for (int i = 0; i < std::min(count, capacity); ++i)
    {
        events[i].acceleration = Vector3f(frame[i].x, frame[i].y, frame[i].z);
        events[i].deltaTime = frame[i].deltaTime;
    }
    return count;
}

BindingLocation LastLocation()
{
    const LocationInfo location = GetLastLocation();
    BindingLocation out;
    out.timestamp = location.timestamp;
    out.latitude = location.latitude;
    out.longitude = location.longitude;
    out.altitude = location.altitude;
    out.horizontalAccuracy = location.horizontalAccuracy;
    out.verticalAccuracy = location.verticalAccuracy;
    return out;
}

BindingHeading LastHeading()
{
    const HeadingInfo heading = GetLastHeading();
    BindingHeading out;
    out.magneticHeading = heading.magneticHeading;
    out.trueHeading = heading.trueHeading;
    out.raw = heading.raw;
    out.timestamp = heading.timestamp;
    return out;
}

// Resolutions and the getCurrentResolution entry both convert through here, so the list and the
// current resolution carry the same fields. A field added to the binding type needs its line here
// to reach either of them.
BindingResolution ToBinding(const ScreenResolution& resolution)
{
    BindingResolution out;
    out.width = resolution.width;
    out.height = resolution.height;
    out.refreshRate = resolution.refreshRate;
    return out;
}

// Follows the same contract as GetFrameAccelerationEvents: at most capacity entries are written,
// and the full count is returned even when it is larger.
int Resolutions(BindingResolution* resolutions, int capacity)
{
    const std::vector<ScreenResolution> all = GetScreenManager().GetResolutions();
    const int count = int(all.size());
    for (int i = 0; i < std::min(count, capacity); ++i)
        resolutions[i] = ToBinding(all[i]);
    return count;
}
}

// Fills the table that GetBindingServices hands out. Functions go in directly where the shell's
// own signature fits, through the adapters above where the record types differ, and as lambdas
// where the screen manager is needed. Those lambdas call GetScreenManager on each use, so
// installing the table does not itself touch the manager. A second call just writes the same
// entries again.
void InstallBindingServices()
{
    BindingServices& services = GetBindingServices();
    services.getTouchCount = &GetTouchCount;
    services.getTouch = &GetTouchRecord;
    services.isMousePresent = &IsMousePresent;

    services.getAcceleration = &GetLastAcceleration;
    services.getAccelerationEvents = &GetFrameAccelerationEvents;
    services.getGyroRotationRate = &GetGyroRotationRate;
    services.getGyroRotationRateUnbiased = &GetGyroRotationRateUnbiased;
    services.getGyroGravity = &GetGyroGravity;
    services.getGyroUserAcceleration = &GetGyroUserAcceleration;
    services.getGyroAttitude = &GetGyroAttitude;

    services.getLastLocation = &LastLocation;
    services.getLocationStatus = &GetLocationStatus;
    services.setLocationStatus = &SetLocationStatus;
    services.getLastHeading = &LastHeading;
    services.getHeadingStatus = &GetHeadingStatus;
    services.setHeadingStatus = &SetHeadingStatus;

    services.getScreenWidth = [] { return GetScreenManager().GetWidth(); };
    services.getScreenHeight = [] { return GetScreenManager().GetHeight(); };
    // Serves the additional screens only: index 0 is refused, and with two screens index 1 is the
    // single valid one. On false, width and height stay as the caller passed them.
    services.getDisplayPixelSize = [](int index, int& width, int& height) {
        const std::vector<ShellScreen>& screens = ShellScreen::All();
        if (index < 1 || index >= int(screens.size()))
            return false;
        // The size in pixels is the bounds times the screen's scale, cut to a whole number after
        // the multiplication: 1024 by 768 at scale 2 gives 2048 by 1536.
        width = int(screens[size_t(index)].bounds.width * screens[size_t(index)].scale);
        height = int(screens[size_t(index)].bounds.height * screens[size_t(index)].scale);
        return true;
    };
    // The display count is installed through its own setter, not as an entry of this table. It
    // counts screen 0 as well, so the indices getDisplayPixelSize accepts run from 1 to this count
    // less one.
    SetShellDisplayCountFunction([] { return int(ShellScreen::All().size()); });
    services.getScreenDPI = [] { return GetScreenManager().GetDPI(); };
    services.isFullScreen = [] { return GetScreenManager().IsFullScreen(); };
    services.setFullScreen = [](bool fullScreen) { GetScreenManager().SetFullscreenFromScript(fullScreen); };
    services.requestResolution = [](int width, int height, bool fullScreen, int refreshRate) {
        GetScreenManager().RequestResolution(width, height, fullScreen, refreshRate);
    };
    services.getCurrentResolution = [] { return ToBinding(GetScreenManager().GetCurrentResolution()); };
    services.getResolutions = &Resolutions;
    services.getScreenOrientation = [] { return GetScreenManager().GetScreenOrientation(); };
    services.requestOrientation = [](int orientation) { GetScreenManager().RequestOrientation(orientation); };
    // The query passes the orientation number straight through, while the setter below has to turn
    // it into a mask bit first.
    services.isOrientationEnabled = [](int orientation) { return GetScreenManager().IsOrientationEnabled(orientation); };
    services.setOrientationEnabled = [](int orientation, bool enabled) {
        // Orientations 1 to 4 become bits 0 to 3, so 3 gives 1u << 2, which is 4. The range check
        // has to come before the shift: 0 would shift by a negative amount, which is undefined,
        // and 5 would reach a bit beyond the four.
        if (orientation >= 1 && orientation <= 4)
            GetScreenManager().SetIsOrientationEnabled(1u << (orientation - 1), enabled);
    };
    services.getSleepTimeout = [] { return GetScreenManager().GetSleepTimeout(); };
    services.setSleepTimeout = [](int timeout) { GetScreenManager().SetSleepTimeout(timeout); };
    services.getShowCursor = [] { return GetScreenManager().GetShowCursor(); };
    services.setShowCursor = [](bool show) { GetScreenManager().SetShowCursor(show); };
    services.isCursorLocked = [] { return GetScreenManager().IsCursorLocked(); };
    services.setCursorLocked = [](bool locked) { GetScreenManager().SetCursorLocked(locked); };
    // A locked cursor moves every GUI event's pointer off the screen.
    GetGUIScreenHooks().isCursorLocked = [] { return GetScreenManager().IsCursorLocked(); };

    services.getLocalNotificationCount = &GetLocalNotificationCount;
    services.getLocalNotification = &CopyLocalNotification;
}
