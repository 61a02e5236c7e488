// Sharing the screen: through the system share sheet, or as a photo post on the social network,
// logging in first when needed. A singleton kept across scene loads.
#pragma once

#include "Platform/Managed/ManagedCoroutine.h"
#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
struct Texture2D;
}

namespace Golf
{
// The social kit's answers, as its script-side wrapper hands them to an action.
struct SocialLoginResult : ManagedObject
{
    Ref<ManagedString> error; // null on success
    bool cancelled = false;
};
struct SocialPostResult : ManagedObject
{
    bool success = false;
    Ref<ManagedString> text;
};

struct ShareManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<ShareManager> Instance;

    void Awake();
    void OnDestroy();
    // Subscribes the social kit's notifications and initialises it.
    void SetUpSocial();

    // Captures the screen at the end of the frame, opens the share sheet with the message and the
    // capture, then destroys the capture. The caption is not shared.
    static void ShowNativeSharePopupWithImage(Ref<ManagedString> caption, Ref<ManagedString> message);
    // Opens the share sheet with the message and the picture; the caption is not shared.
    static void NativeShare(Ref<ManagedString> caption, Ref<ManagedString> message, Ref<VeltoEngine::Texture2D> picture);
    // The same without a caption, as the screens call it.
    static void NativeShare(Ref<ManagedString> message, Ref<VeltoEngine::Texture2D> picture) { NativeShare(nullptr, message, picture); }
    // Waits for the end of the frame, captures the screen (RGB24, no mipmaps) and hands it to the
    // callback (an action taking the Texture2D).
    ManagedCoroutine CoGetScreenTexture2D(Ref<System::Delegate> callback);
    // Captures the screen, then posts it with the message; the capture is destroyed once the post
    // is over.
    static void Social_PostImage(Ref<ManagedString> message);
    // Logs in when needed, then posts the picture; the completion (may be null) gets the
    // SocialPostResult.
    static void Social_PostImage(Ref<ManagedString> message, Ref<VeltoEngine::Texture2D> picture, Ref<System::Delegate> completion);
    // Runs the action at once (with null) when logged in; else logs in first and runs it with the
    // SocialLoginResult.
    static void Social_LoginCheckAndCall(Ref<System::Delegate> action);

private:
    ManagedCoroutine CoCapture(int32_t purpose, Ref<ManagedString> message, Ref<System::Delegate> callback);
};
} // namespace Golf
