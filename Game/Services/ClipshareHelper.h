// Gameplay recording: starting and stopping the screen recording and the optional face camera with
// its permission, and the recording kit's script-side wrapper the game calls directly.
#pragma once

#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Golf
{
namespace KUtility
{
struct ClipshareHelper : ManagedObject
{
    // The face camera records both video and audio.
    static bool IsRecordingSupported();
    // Starts the screen recording when the kit and its capture support it; otherwise logs.
    static void StartRecordingNow();
    // Starts recording, bringing up the face camera first when asked and possible.
    static void StartRecording(bool faceCamera);
    // Stops the recording; the face-camera session stops once the recording has.
    static void StopRecording();
    // Starts the face-camera session (asking permission first) and then activates the target.
    static void FaceCamStartSession(Ref<VeltoEngine::GameObject> target);
};
} // namespace KUtility

// The recording kit's wrapper, as gameplay and the screens call it directly.
struct ClipshareSDK : ManagedObject
{
    static bool IsRecording();
    static void StopRecording();
    static void SetFaceCamPreview(bool visible, int32_t origin, int32_t x);
    static void ShowMainView();
    static void ShowSharingView();
    static void SetMetadata(Ref<ManagedString> key, Ref<ManagedString> value);
    static void StopFaceCamSession();
    // The kit's views closing, and an upload finishing (the delegate takes the int video id).
    static void add_ViewClosed(Ref<System::Delegate> handler);
    static void remove_ViewClosed(Ref<System::Delegate> handler);
    static void add_UploadComplete(Ref<System::Delegate> handler);
    static void remove_UploadComplete(Ref<System::Delegate> handler);
};
} // namespace Golf
