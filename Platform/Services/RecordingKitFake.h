// Stand-in for the gameplay-recording kit: screen capture and the face camera with its permission.
// Calls are logged ("Recording.Call()"); the permission answer and the session start come later
// on the main thread (GameServiceFakes::RunPendingAnswers), the recording-stopped notification too.
// Main thread only.
#pragma once

#include <string>

#include "Platform/Services/FakeEvent.h"
#include "Platform/Services/GameServiceFakes.h"

namespace RecordingKitFake
{
// Whether answers come inside the call or on the later main-thread turn (default later).
void SetTiming(GameServiceFakes::Timing timing);
enum class Permission
{
    Undecided,
    Granted,
    Refused,
};

// The kit and its parts (all default true); an absent kit reports itself unsupported.
void SetSupported(bool supported);
void SetScreenRecordingSupported(bool supported);
void SetFaceVideoSupported(bool supported);
void SetFaceAudioSupported(bool supported);
// The permission so far (default undecided) and what a request answers (default true).
void SetPermission(Permission permission);
void SetPermissionRequestGrants(bool grants);
void SetSessionRunning(bool running);

bool IsSupported();
// Capture.
bool IsRecordingSupported();
void StartRecording();
void StopRecording();
bool IsRecording();
// Face camera.
bool IsVideoRecordingSupported();
bool IsAudioRecordingSupported();
bool IsSessionRunning();
bool IsRecordingPermissionGranted();
void RequestRecordingPermission();
void StartSession();
void StopSession();
// The face camera's preview on screen (the game's direct call).
void SetFaceCamPreview(bool visible, int origin, int x);

// The kit's own views and the recording's metadata (the game's direct calls); the views close
// when a test fires ViewClosed, an upload finishes when it fires UploadComplete.
void ShowMainView();
void ShowSharingView();
void SetMetadata(const std::string& key, const std::string& value);

GameServiceFakes::FakeEvent<bool>& PermissionResult();
GameServiceFakes::FakeEvent<>& SessionStarted();
GameServiceFakes::FakeEvent<>& RecordingStopped();
GameServiceFakes::FakeEvent<>& ViewClosed();
GameServiceFakes::FakeEvent<int>& UploadComplete();
} // namespace RecordingKitFake
