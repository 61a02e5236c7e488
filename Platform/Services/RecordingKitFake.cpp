/*
 * Imitates a recording kit as a set of flags plus five notification events. Screen recording and
 * the face-camera session are separate paths: a recording needs the kit and screen support, a
 * session needs the kit, face video and a granted permission. Start, stop and permission calls are
 * logged even when they change nothing, and their events go out through GameServiceFakes::Answer
 * at the set timing.
 */
#include "Platform/Services/RecordingKitFake.h"

#include "Platform/Services/GameServiceFakes.h"

namespace RecordingKitFake
{
namespace
{
struct State
{
    GameServiceFakes::Timing timing = GameServiceFakes::Timing::Later;
    bool supported = true;
    bool screen = true;
    bool faceVideo = true;
    bool faceAudio = true;
    Permission permission = Permission::Undecided;
    // Used only while permission is Undecided; a decided permission answers for itself.
    bool requestGrants = true;
    bool sessionRunning = false;
    bool recording = false;
    GameServiceFakes::FakeEvent<bool> permissionResult;
    GameServiceFakes::FakeEvent<> sessionStarted;
    GameServiceFakes::FakeEvent<> recordingStopped;
    GameServiceFakes::FakeEvent<> viewClosed;
    GameServiceFakes::FakeEvent<int> uploadComplete;
};

State& Get()
{
    static State state;
    return state;
}

void ResetState() { Get() = State(); }
// Initialising this otherwise unused value is what registers the reset hook.
const int s_Reset = (GameServiceFakes::AddResetHook(&ResetState), 0);

using GameServiceFakes::Record;
const char* Flag(bool value) { return value ? "true" : "false"; }
} // namespace

void SetTiming(GameServiceFakes::Timing timing) { Get().timing = timing; }
void SetSupported(bool supported) { Get().supported = supported; }
void SetScreenRecordingSupported(bool supported) { Get().screen = supported; }
void SetFaceVideoSupported(bool supported) { Get().faceVideo = supported; }
void SetFaceAudioSupported(bool supported) { Get().faceAudio = supported; }
void SetPermission(Permission permission) { Get().permission = permission; }
void SetPermissionRequestGrants(bool grants) { Get().requestGrants = grants; }
void SetSessionRunning(bool running) { Get().sessionRunning = running; }

bool IsSupported() { return Get().supported; }
bool IsRecordingSupported() { return Get().supported && Get().screen; }
void StartRecording()
{
    Record("Recording.Start()");
    // Without support the call is logged but recording stays false, so a later StopRecording sends
    // no notification.
    if (IsRecordingSupported())
        Get().recording = true;
}
void StopRecording()
{
    Record("Recording.Stop()");
    if (!Get().recording)
        return;
    // Cleared at once, not when the notification comes, so a second stop before the answer sends
    // no second notification.
    Get().recording = false;
    GameServiceFakes::Answer(Get().timing, [] { Get().recordingStopped.Fire(); });
}
bool IsRecording() { return Get().recording; }

bool IsVideoRecordingSupported() { return Get().supported && Get().faceVideo; }
bool IsAudioRecordingSupported() { return Get().supported && Get().faceAudio; }
bool IsSessionRunning() { return Get().sessionRunning; }
bool IsRecordingPermissionGranted() { return Get().permission == Permission::Granted; }
void RequestRecordingPermission()
{
    Record("Recording.RequestPermission()");
    if (!Get().supported)
        return;
    // A permission decided before is answered again without asking.
    const bool granted = Get().permission == Permission::Undecided ? Get().requestGrants : Get().permission == Permission::Granted;
    // The outcome is settled before the wait, but permission changes only when the answer arrives,
    // so IsRecordingPermissionGranted stays false in between for an undecided one. Undecided with
    // requestGrants false ends as Refused and fires false; a second request then answers false
    // even if requestGrants has become true.
    GameServiceFakes::Answer(Get().timing, [granted] {
        Get().permission = granted ? Permission::Granted : Permission::Refused;
        Get().permissionResult.Fire(granted);
    });
}
void StartSession()
{
    Record("Recording.StartSession()");
    if (!IsVideoRecordingSupported() || Get().permission != Permission::Granted)
        return;
    // Support and permission are checked at the call, not again when the answer arrives. The flag
    // is set before Fire, so handlers see the session running.
    GameServiceFakes::Answer(Get().timing, [] {
        Get().sessionRunning = true;
        Get().sessionStarted.Fire();
    });
}
void StopSession()
{
    Record("Recording.StopSession()");
    // Takes effect at once, and no event reports the end of a session, unlike that of a recording.
    Get().sessionRunning = false;
}
void SetFaceCamPreview(bool visible, int origin, int x)
{
    // Starting with a std::string makes + join text; two plain char pointers cannot be added.
    Record(std::string("Recording.FaceCamPreview(") + Flag(visible) + ", " + std::to_string(origin) + ", " + std::to_string(x) + ")");
}

void ShowMainView() { Record("Recording.ShowMainView()"); }
void ShowSharingView() { Record("Recording.ShowSharingView()"); }
void SetMetadata(const std::string& key, const std::string& value) { Record("Recording.SetMetadata(" + key + ", " + value + ")"); }

GameServiceFakes::FakeEvent<bool>& PermissionResult() { return Get().permissionResult; }
GameServiceFakes::FakeEvent<>& SessionStarted() { return Get().sessionStarted; }
GameServiceFakes::FakeEvent<>& RecordingStopped() { return Get().recordingStopped; }
GameServiceFakes::FakeEvent<>& ViewClosed() { return Get().viewClosed; }
GameServiceFakes::FakeEvent<int>& UploadComplete() { return Get().uploadComplete; }
} // namespace RecordingKitFake
