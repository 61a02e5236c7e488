/*
 * Runs gameplay recording on top of the recording kit, with the face camera as an optional step,
 * and registers both classes for the scripts. Where a step depends on the kit's answer
 * (permission, session start, recording stop), a one-shot handler is subscribed first and the
 * request made after it, and the rest of the work runs from that handler. Script delegates for the
 * kit's two events are held in lists beside their subscription tokens, so a later removal can find
 * the right subscription. The wrapper's other calls go straight to the kit without the helper's
 * support checks.
 */
#include "Game/Services/ClipshareHelper.h"
#include "Game/GameUnit.h"

#include <memory>
#include <vector>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Services/ServiceSupport.h"
#include "Platform/Services/RecordingKitFake.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Golf;
using namespace Golf::ServiceSupport;

namespace
{
namespace Kit = RecordingKitFake;

// A one-shot subscription: the handler removes itself before it runs.
template<typename Event, typename Handler>
void Once(Event& event, Handler handler)
{
    // Subscribe returns the token only after the handler has been built, so the handler shares a
    // number that is filled in afterwards. A plain copy would still hold 0 when the event fires.
    auto token = std::make_shared<int>(0);
    *token = event.Subscribe([&event, token, handler](auto... args) {
        // Removing the subscription first means that a handler whose work fires the same event
        // again is not run a second time.
        event.Unsubscribe(*token);
        handler(args...);
    });
}

// The target may have been destroyed while the permission question was open, so it is looked up
// and checked at the time of use. A missing or dead target is skipped.
void Activate(const HeldPtr& target)
{
    VeltoEngine::GameObject* object = target->As<VeltoEngine::GameObject>();
    if (object && Alive(object))
        object->SetActive(true);
}

// Delegates added to the wrapper's two events, each with the kit subscription that calls it.
struct AddedHandler
{
    HeldPtr handler;
    int token = 0;
};
// One list for each event, because a token has a meaning only for the event that issued it.
std::vector<AddedHandler> g_ViewClosed, g_UploadComplete;

template<typename Event, typename Call>
void AddHandler(std::vector<AddedHandler>& added, Event& event, Ref<System::Delegate> handler, Call call)
{
    if (!handler)
        return;
    HeldPtr held = Hold(handler.Get());
    // The list entry and the subscription share the same held delegate. The arguments are passed
    // on generically, so one template serves the closing event without arguments and the upload
    // event with its video id.
    added.push_back({held, event.Subscribe([held, call](auto... args) {
                         if (System::Delegate* target = held->As<System::Delegate>())
                             call(Ref<System::Delegate>(target), args...);
                     })});
}

// Delegates are compared by target and method, since a script usually builds a new delegate object
// for the removal. With A, B, A added, removing A takes the last entry and leaves A, B. Removing
// one that was not added changes nothing.
template<typename Event>
void RemoveHandler(std::vector<AddedHandler>& added, Event& event, Ref<System::Delegate> handler)
{
    // The last one added with the same target and method goes, as a delegate removal takes it.
    for (size_t i = added.size(); i-- > 0;)
    {
        System::Delegate* held = added[i].handler->As<System::Delegate>();
        if (held && handler && held->m_Target.Get() == handler->m_Target.Get() && held->m_Method == handler->m_Method)
        {
            // The token is stored in the entry, so it has to be used before the entry is erased.
            // Returning right after that limits a call to one removal, even if the same delegate
            // was added twice.
            event.Unsubscribe(added[i].token);
            added.erase(added.begin() + i);
            return;
        }
    }
}
} // namespace

namespace Golf::KUtility
{
bool ClipshareHelper::IsRecordingSupported() { return Kit::IsVideoRecordingSupported() && Kit::IsAudioRecordingSupported(); }

void ClipshareHelper::StartRecordingNow()
{
    // This asks the kit about screen capture. The helper's own IsRecordingSupported is about the
    // camera and microphone, so a device without them can still record its screen.
    if (Kit::IsSupported() && Kit::IsRecordingSupported())
        Kit::StartRecording();
    else
        Log("Gameplay recording is not supported on this device");
}

void ClipshareHelper::StartRecording(bool faceCamera)
{
    // Without the face camera, or with its session already running, there is nothing to wait for
    // and the recording starts directly.
    if (!IsRecordingSupported() || !faceCamera || Kit::IsSessionRunning())
    {
        StartRecordingNow();
        return;
    }
    if (Kit::IsRecordingPermissionGranted())
    {
        // This call only brings the face camera up; the next one records.
        Kit::StartSession();
        return;
    }
    // A refused permission costs only the face camera: the recording starts without it. When it is
    // granted, the recording waits until the session reports that it has started.
    Once(Kit::PermissionResult(), [](bool granted) {
        if (!granted)
        {
            StartRecordingNow();
            return;
        }
        // Subscribed before the session is started, so a kit that answers within the call is still
        // heard.
        Once(Kit::SessionStarted(), [] { StartRecordingNow(); });
        Kit::StartSession();
    });
    Kit::RequestRecordingPermission();
}

void ClipshareHelper::StopRecording()
{
    // The session is stopped from the recording's own stop event, so the camera stays up until the
    // recording has ended. Without a session no handler is left waiting for that event.
    if (IsRecordingSupported() && Kit::IsSessionRunning())
        Once(Kit::RecordingStopped(), [] {
            // The session may have been stopped directly, through StopFaceCamSession, between the
            // request and this event, so its state is read again.
            if (Kit::IsSessionRunning())
                Kit::StopSession();
        });
    Kit::StopRecording();
}

void ClipshareHelper::FaceCamStartSession(Ref<VeltoEngine::GameObject> target)
{
    // With a session already running, this call does not activate the target either.
    if (!IsRecordingSupported() || Kit::IsSessionRunning())
        return;
    // The target is needed again in the permission answer, which can come long after this call has
    // returned, so it is held until then.
    HeldPtr held = Hold(target.Get());
    if (Kit::IsRecordingPermissionGranted())
    {
        Kit::StartSession();
        Activate(held);
        return;
    }
    Once(Kit::PermissionResult(), [held](bool granted) {
        // After a refusal no session starts and the target keeps the state it had.
        if (!granted)
            return;
        Kit::StartSession();
        Activate(held);
    });
    Kit::RequestRecordingPermission();
}
} // namespace Golf::KUtility

bool ClipshareSDK::IsRecording() { return Kit::IsRecording(); }
// Stops only the recording. A running face-camera session goes on, unlike with the helper's method
// of the same name, which ends the session as well.
void ClipshareSDK::StopRecording() { Kit::StopRecording(); }
void ClipshareSDK::SetFaceCamPreview(bool visible, int32_t origin, int32_t x) { Kit::SetFaceCamPreview(visible, origin, x); }
void ClipshareSDK::ShowMainView() { Kit::ShowMainView(); }
void ClipshareSDK::ShowSharingView() { Kit::ShowSharingView(); }
void ClipshareSDK::SetMetadata(Ref<ManagedString> key, Ref<ManagedString> value) { Kit::SetMetadata(Cpp(key), Cpp(value)); }
void ClipshareSDK::StopFaceCamSession() { Kit::StopSession(); }
void ClipshareSDK::add_ViewClosed(Ref<System::Delegate> handler)
{
    AddHandler(g_ViewClosed, Kit::ViewClosed(), handler, [](Ref<System::Delegate> d) { ManagedDelegateCall(d); });
}
void ClipshareSDK::remove_ViewClosed(Ref<System::Delegate> handler) { RemoveHandler(g_ViewClosed, Kit::ViewClosed(), handler); }
void ClipshareSDK::add_UploadComplete(Ref<System::Delegate> handler)
{
    AddHandler(g_UploadComplete, Kit::UploadComplete(), handler, [](Ref<System::Delegate> d, int videoId) {
        ManagedDelegateCall(d, int32_t(videoId));
    });
}
void ClipshareSDK::remove_UploadComplete(Ref<System::Delegate> handler)
{
    RemoveHandler(g_UploadComplete, Kit::UploadComplete(), handler);
}

namespace
{
using GameLiterals::kGameImage;
// The texts are the namespace, class and method names under which scripts find these functions.
// Renaming a C++ method does not change them, but changing a text breaks the script's call.
ManagedClassRegistration<KUtility::ClipshareHelper> s_Clipshare(kGameImage, "KUtility", "ClipshareHelper", [](auto& c) {
    c.Method("IsRecordingSupported", &KUtility::ClipshareHelper::IsRecordingSupported)
        .Method("StartRecordingNow", &KUtility::ClipshareHelper::StartRecordingNow)
        .Method("StartRecording", &KUtility::ClipshareHelper::StartRecording)
        .Method("StopRecording", &KUtility::ClipshareHelper::StopRecording)
        .Method("FaceCamStartSession", &KUtility::ClipshareHelper::FaceCamStartSession);
});
ManagedClassRegistration<ClipshareSDK> s_ClipshareSDK(kGameImage, "", "ClipshareSDK", [](auto& c) {
    // The add_ and remove_ names are the accessor pairs that a script's += and -= on an event
    // call, so the two of a pair belong together.
    c.Method("IsRecording", &ClipshareSDK::IsRecording)
        .Method("StopRecording", &ClipshareSDK::StopRecording)
        .Method("SetFaceCamPreview", &ClipshareSDK::SetFaceCamPreview)
        .Method("ShowMainView", &ClipshareSDK::ShowMainView)
        .Method("ShowSharingView", &ClipshareSDK::ShowSharingView)
        .Method("SetMetadata", &ClipshareSDK::SetMetadata)
        .Method("StopFaceCamSession", &ClipshareSDK::StopFaceCamSession)
        .Method("add_ViewClosed", &ClipshareSDK::add_ViewClosed)
        .Method("remove_ViewClosed", &ClipshareSDK::remove_ViewClosed)
        .Method("add_UploadComplete", &ClipshareSDK::add_UploadComplete)
        .Method("remove_UploadComplete", &ClipshareSDK::remove_UploadComplete);
});
} // namespace

VELTO_GAME_UNIT(ClipshareHelper)
