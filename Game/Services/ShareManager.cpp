/*
 * Shares screen captures and given pictures, either through the native share sheet or as posts to
 * the social network. Captures pass through CoCapture, which reads the finished frame and hands
 * the picture on according to its purpose. Posts go through PostImage, which logs in first when
 * needed and then waits for the answer with one-shot handlers. Apart from these, four lasting
 * subscriptions set up in Awake log results and pause the game while the network has the focus.
 * Who destroys a picture depends on the route it takes, so ownership is passed along explicitly.
 */
#include "Game/Services/ShareManager.h"
#include "Game/GameUnit.h"

#include <functional>
#include <vector>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/ScreenSize.h"
#include "Game/Services/LocalNotification.h"
#include "Game/Services/ServiceSupport.h"
#include "Platform/Services/ShareKitFake.h"
#include "Platform/Services/SocialNetworkFake.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Texture/Texture.h"

using namespace Golf;
using namespace Golf::ServiceSupport;
using VeltoEngine::Texture2D;

namespace
{
namespace Social = SocialNetworkFake;

constexpr const char* kPictureFolder = "SharedPictures";

// What CoCapture does with the finished picture. It travels as a plain int32_t, and a value other
// than the share sheet or the post goes to the callback.
enum CapturePurpose : int32_t
{
    kHandToCallback = 0,
    kShareSheet = 1,
    kSocialPost = 2,
};

// The set-up's subscriptions, removed when the singleton goes.
int g_InitToken = 0, g_FocusToken = 0, g_LoginToken = 0, g_PostToken = 0;

void DestroyPicture(Texture2D* picture)
{
    if (picture)
        VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(picture));
}

// The picture as the stand-ins take it: its PNG bytes (none for a missing or unreadable one).
std::vector<uint8_t> PngOf(Texture2D* picture, int& width, int& height)
{
    width = height = 0;
    std::vector<uint8_t> bytes;
    // A script reference can be set while its engine object is already destroyed, so both are
    // tested. Either case gives no bytes and a size of 0 by 0.
    if (!picture || !Alive(picture))
        return bytes;
    width = picture->get_width();
    height = picture->get_height();
    // The bytes are copied out of the script array. If encoding yields nothing, the result is
    // empty although width and height already hold the picture's real size.
    if (Ref<System::Array<uint8_t>> png = picture->EncodeToPNG())
        bytes.assign(png->Elements(), png->Elements() + png->get_Length());
    return bytes;
}

Ref<SocialLoginResult> LoginResultObject(const Social::LoginResult& result)
{
    Ref<SocialLoginResult> made = ManagedNew<SocialLoginResult>();
    // The error stays unset when there is none, so a script can tell failure by testing it for
    // null.
    if (!result.error.empty())
        made->error = ManagedStringNew(result.error.c_str());
    made->cancelled = result.cancelled;
    return made;
}

// Unlike the login result's error, the text is set even when it is empty.
Ref<SocialPostResult> PostResultObject(const Social::PostResult& result)
{
    Ref<SocialPostResult> made = ManagedNew<SocialPostResult>();
    made->success = result.success;
    made->text = ManagedStringNew(result.text.c_str());
    return made;
}

// Runs the action at once (no result) when logged in; else logs in and runs it with the result.
void LoginCheckAndCall(std::function<void(SocialLoginResult*)> action)
{
    if (Social::IsLoggedIn())
    {
        action(nullptr);
        return;
    }
    // The token is shared because the handler is built before Subscribe returns it; the handler
    // reads the value only when it runs.
    auto token = std::make_shared<int>(0);
    *token = Social::LoginComplete().Subscribe([token, action](const Social::LoginResult& result) {
        // Removed before the action runs, so a login that the action itself starts does not run it
        // a second time.
        Social::LoginComplete().Unsubscribe(*token);
        Ref<SocialLoginResult> made = LoginResultObject(result);
        action(made.Get());
    });
    // Called last, so that an answer given inside the call already finds its handler.
    Social::Login();
}

// Posts the held picture with the held message once logged in. The completion (may be empty)
// gets the post's result; when no post is made its one-shot handler is removed again, and so is a
// picture the post owns (owned), which otherwise goes when the post completes.
void PostImage(HeldPtr message, HeldPtr picture, bool owned, std::function<void(const Social::PostResult&)> completion)
{
    // Everything is captured by value, since the login may complete long after PostImage has
    // returned.
    LoginCheckAndCall([message, picture, owned, completion](SocialLoginResult* login) {
        // Stays 0 when there is neither a completion nor an owned picture; nothing is subscribed
        // then, and the clean-up below tests for it.
        auto token = std::make_shared<int>(0);
        if (completion || owned)
            *token = Social::PostComplete().Subscribe([token, picture, owned, completion](const Social::PostResult& result) {
                // The handler takes itself off first, then frees the owned picture, and only then
                // tells the caller, whose completion may start another post.
                Social::PostComplete().Unsubscribe(*token);
                if (owned)
                    DestroyPicture(picture->As<Texture2D>());
                if (completion)
                    completion(result);
            });
        // The network's state decides and not the login result, which is null when the player was
        // logged in beforehand.
        if (Social::IsLoggedIn())
        {
            int width = 0, height = 0;
            const std::vector<uint8_t> png = PngOf(picture->As<Texture2D>(), width, height);
            // The PNG bytes are made before the call. The picture itself is kept until the post
            // completes, when the handler above destroys it if it is owned.
            Social::PostImage(Cpp(Ref<ManagedString>(message->As<ManagedString>())), png, width, height);
            return;
        }
        if (login)
            Log("Social login failed: " + Cpp(login->error));
        if (*token)
            Social::PostComplete().Unsubscribe(*token);
        if (owned)
            DestroyPicture(picture->As<Texture2D>());
    });
}

void OnInitComplete()
{
    if (!Social::IsLoggedIn())
        Social::SetStatusBarText("Not logged in");
}

void OnFocusChanged(bool focused)
{
    Log(std::string("Social focus changed: ") + (focused ? "True" : "False"));
    // Regaining focus under the pause, quit or ad-failed pop-up leaves the game paused.
    if (!focused)
        VeltoEngine::Time::set_timeScale(0.0f);
    else if (!PausingPopupCurrent())
        VeltoEngine::Time::set_timeScale(1.0f);
}

void OnLoginComplete(const Social::LoginResult&)
{
    // The indicator is hidden whatever the outcome, so a failed or cancelled login does not leave
    // it on the screen.
    KUtility::Preloader::Hide();
    if (!Social::IsLoggedIn())
        Log("Social login did not complete");
    else
        Social::SetStatusBarText("Logged in");
}

void OnPostComplete(const Social::PostResult& result)
{
    if (result.success)
    {
        Log("Social post complete");
        Log("Social post result: " + result.text);
    }
    else
        Log("Social post failed");
}
} // namespace

void ShareManager::Awake()
{
    // A duplicate returns before SetUpSocial, so it does not disturb the first instance's
    // subscriptions.
    if (Instance && Instance.Get() != this)
    {
        VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(get_gameObject().Get()));
        return;
    }
    Instance = this;
    // No persistent data folder (the engine has named it): no pictures, never a folder at the root.
    const std::string persistent = Cpp(VeltoEngine::Application::get_persistentDataPath());
    // A folder that was set earlier is kept. Otherwise a persistent path of "/data/golf" gives
    // "/data/golf/SharedPictures".
    if (ShareKitFake::PictureFolder().empty() && !persistent.empty())
        ShareKitFake::SetPictureFolder(persistent + "/" + kPictureFolder);
    SetUpSocial();
    VeltoEngine::Object::DontDestroyOnLoad(Ref<VeltoEngine::Object>(get_gameObject().Get()));
}

void ShareManager::OnDestroy()
{
    // The tokens are shared by the whole file, so a duplicate being destroyed must not remove the
    // live instance's handlers.
    if (Instance.Get() != this)
        return;
    Instance = nullptr;
    Social::InitComplete().Unsubscribe(g_InitToken);
    Social::FocusChanged().Unsubscribe(g_FocusToken);
    Social::LoginComplete().Unsubscribe(g_LoginToken);
    Social::PostComplete().Unsubscribe(g_PostToken);
}

void ShareManager::SetUpSocial()
{
    // Scripts can call this method again. Removing the earlier subscriptions first keeps each
    // handler from running twice per event.
    Social::InitComplete().Unsubscribe(g_InitToken);
    Social::FocusChanged().Unsubscribe(g_FocusToken);
    Social::LoginComplete().Unsubscribe(g_LoginToken);
    Social::PostComplete().Unsubscribe(g_PostToken);
    g_InitToken = Social::InitComplete().Subscribe(&OnInitComplete);
    g_FocusToken = Social::FocusChanged().Subscribe(&OnFocusChanged);
    g_LoginToken = Social::LoginComplete().Subscribe(&OnLoginComplete);
    g_PostToken = Social::PostComplete().Subscribe(&OnPostComplete);
    // Follows the subscriptions, so that an InitComplete raised during the call is not missed.
    Social::Init();
    Social::SetStatusBarText("Starting");
}

void ShareManager::ShowNativeSharePopupWithImage(Ref<ManagedString>, Ref<ManagedString> message)
{
    // The capture runs as a coroutine on the singleton, so Awake must have set Instance before
    // this is called.
    StartOn(Instance, Instance->CoCapture(kShareSheet, message, nullptr));
}

void ShareManager::NativeShare(Ref<ManagedString>, Ref<ManagedString> message, Ref<Texture2D> picture)
{
    int width = 0, height = 0;
    // A missing or destroyed picture still shares the message, with no bytes and a size of 0 by 0.
    const std::vector<uint8_t> png = PngOf(picture.Get(), width, height);
    ShareKitFake::ShareMedia(Cpp(message), png, width, height);
}

// Returns CoCapture's own coroutine without a wait of its own; nothing is captured until the
// caller runs it.
ManagedCoroutine ShareManager::CoGetScreenTexture2D(Ref<System::Delegate> callback) { return CoCapture(kHandToCallback, nullptr, callback); }

ManagedCoroutine ShareManager::CoCapture(int32_t purpose, Ref<ManagedString> message, Ref<System::Delegate> callback)
{
    // The pixels are read back from the screen, so the frame must be completely drawn first;
    // reading earlier could catch it half finished.
    co_yield Ref<ManagedObject>(ManagedNew<VeltoEngine::WaitForEndOfFrame>().Get());
    const int32_t width = GameScreenWidth();
    const int32_t height = GameScreenHeight();
    Ref<Texture2D> picture = ManagedNew<Texture2D>(width, height, VeltoEngine::TextureFormat::RGB24, false);
    picture->ReadPixels(VeltoEngine::Rect(0.0f, 0.0f, float(width), float(height)), 0, 0);
    // ReadPixels fills the texture's copy in main memory; Apply uploads it, so that a callback
    // which draws the picture sees the capture.
    picture->Apply();
    // Each route settles who destroys the picture. The share sheet has its PNG bytes once
    // NativeShare returns, so the picture goes here. The post takes ownership through the true
    // argument of PostImage. A callback receives the picture and keeps it, as nothing here
    // destroys it afterwards.
    if (purpose == kShareSheet)
    {
        NativeShare(nullptr, message, picture);
        DestroyPicture(picture.Get());
    }
    else if (purpose == kSocialPost)
        PostImage(Hold(message.Get()), Hold(picture.Get()), true, nullptr);
    else
        ManagedDelegateCall(callback, picture);
}

// This overload posts the current screen; the one below posts a picture the caller supplies.
void ShareManager::Social_PostImage(Ref<ManagedString> message) { StartOn(Instance, Instance->CoCapture(kSocialPost, message, nullptr)); }

void ShareManager::Social_PostImage(Ref<ManagedString> message, Ref<Texture2D> picture, Ref<System::Delegate> completion)
{
    // Stays empty without a completion. As the picture is not owned either, PostImage then
    // subscribes no one-shot handler at all.
    std::function<void(const Social::PostResult&)> done;
    if (completion)
    {
        HeldPtr held = Hold(completion.Get());
        done = [held](const Social::PostResult& result) {
            if (System::Delegate* action = held->As<System::Delegate>())
                ManagedDelegateCall(Ref<System::Delegate>(action), PostResultObject(result));
        };
    }
    // The false argument leaves the picture with the caller, who must keep it until a needed login
    // is over, because its bytes are read only then.
    PostImage(Hold(message.Get()), Hold(picture.Get()), false, done);
}

// The script's action receives null when the player was already logged in, and otherwise the
// result of the login just made, which may be a failure. The action must therefore handle all
// three cases.
void ShareManager::Social_LoginCheckAndCall(Ref<System::Delegate> action)
{
    HeldPtr held = Hold(action.Get());
    LoginCheckAndCall([held](SocialLoginResult* result) {
        if (System::Delegate* target = held->As<System::Delegate>())
            ManagedDelegateCall(Ref<System::Delegate>(target), Ref<SocialLoginResult>(result));
    });
}

namespace
{
using GameLiterals::kGameImage;
ManagedClassRegistration<SocialLoginResult> s_LoginResult(kGameImage, "", "SocialLoginResult", [](auto& c) {
    c.Field("error", &SocialLoginResult::error).Field("cancelled", &SocialLoginResult::cancelled);
});
ManagedClassRegistration<SocialPostResult> s_PostResult(kGameImage, "", "SocialPostResult", [](auto& c) {
    c.Field("success", &SocialPostResult::success).Field("text", &SocialPostResult::text);
});
ManagedClassRegistration<ShareManager, VeltoEngine::MonoBehaviour> s_Share(
    kGameImage, "", "ShareManager", [](ManagedClassBuilder<ShareManager>& c) {
        // Social_PostImage is registered twice under one name, and the casts are needed to pick
        // each overload's address. A changed signature must be changed in its cast too.
        c.StaticField("Instance", &ShareManager::Instance)
            .Method("Awake", &ShareManager::Awake)
            .Method("OnDestroy", &ShareManager::OnDestroy)
            .Method("SetUpSocial", &ShareManager::SetUpSocial)
            .Method("ShowNativeSharePopupWithImage", &ShareManager::ShowNativeSharePopupWithImage)
            .Method("NativeShare", static_cast<void (*)(Ref<ManagedString>, Ref<ManagedString>, Ref<Texture2D>)>(&ShareManager::NativeShare))
            .Method("CoGetScreenTexture2D", &ShareManager::CoGetScreenTexture2D)
            .Method("Social_PostImage", static_cast<void (*)(Ref<ManagedString>)>(&ShareManager::Social_PostImage))
            .Method("Social_PostImage", static_cast<void (*)(Ref<ManagedString>, Ref<Texture2D>, Ref<System::Delegate>)>(
                                            &ShareManager::Social_PostImage))
            .Method("Social_LoginCheckAndCall", &ShareManager::Social_LoginCheckAndCall);
    });
} // namespace

VELTO_GAME_UNIT(ShareManager)
