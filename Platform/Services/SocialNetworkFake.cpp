/*
 * Plays a social network from settings that a test chooses beforehand. Init, Login and PostImage
 * record their call, stop there when the kit is unavailable, and otherwise pass a closure to
 * GameServiceFakes::Answer, which fires the matching event by the chosen timing. Settings, login
 * state and events share one state object, which a reset returns to its defaults.
 */
#include "Platform/Services/SocialNetworkFake.h"

#include "Platform/Services/GameServiceFakes.h"
#include "Platform/Services/ShareKitFake.h"

namespace SocialNetworkFake
{
namespace
{
struct State
{
    GameServiceFakes::Timing timing = GameServiceFakes::Timing::Later;
    bool available = true;
    bool loggedIn = false;
    bool loginSucceeds = true;
    std::string loginError = "login refused";
    bool postSucceeds = true;
    std::string postText;
    std::string statusBar;
    GameServiceFakes::FakeEvent<> initComplete;
    GameServiceFakes::FakeEvent<bool> focusChanged;
    GameServiceFakes::FakeEvent<const LoginResult&> loginComplete;
    GameServiceFakes::FakeEvent<const PostResult&> postComplete;
};

State& Get()
{
    static State state;
    return state;
}

// Assigns into the same object, so references handed out by InitComplete() and its siblings stay
// valid across a reset.
void ResetState() { Get() = State(); }
const int s_Reset = (GameServiceFakes::AddResetHook(&ResetState), 0);

using GameServiceFakes::Record;
} // namespace

void SetTiming(GameServiceFakes::Timing timing) { Get().timing = timing; }
void SetAvailable(bool available) { Get().available = available; }
void SetLoginSucceeds(bool succeeds, const std::string& error)
{
    Get().loginSucceeds = succeeds;
    Get().loginError = error;
}
void SetPostSucceeds(bool succeeds, const std::string& text)
{
    Get().postSucceeds = succeeds;
    Get().postText = text;
}
void SetLoggedIn(bool loggedIn) { Get().loggedIn = loggedIn; }

void Init()
{
    Record("Social.Init()");
    if (Get().available)
        GameServiceFakes::Answer(Get().timing, [] { Get().initComplete.Fire(); });
}
bool IsLoggedIn() { return Get().available && Get().loggedIn; }
void Login()
{
    Record("Social.Login()");
    if (!Get().available)
        return;
    // The outcome is fixed here and captured by value, so changing the login settings afterwards
    // does not alter an answer still waiting.
    LoginResult result;
    if (!Get().loginSucceeds)
        result.error = Get().loginError;
    GameServiceFakes::Answer(Get().timing, [result] {
        // The login state changes with the answer, not with the call: under Timing::Later
        // IsLoggedIn() keeps its old value until then. A refused login also ends an earlier one.
        Get().loggedIn = result.error.empty();
        Get().loginComplete.Fire(result);
    });
}
void PostImage(const std::string& message, const std::vector<uint8_t>& png, int width, int height)
{
    Record("Social.PostImage(" + message + ", " + std::to_string(width) + "x" + std::to_string(height) + ")");
    if (!Get().available)
        return;
    // A post needs a login at the time of the call; without one it answers success = false, still
    // with the set text. The picture is written at once, before the answer.
    PostResult result{Get().postSucceeds && Get().loggedIn, Get().postText};
    if (result.success)
        ShareKitFake::WritePicture(message, png);
    GameServiceFakes::Answer(Get().timing, [result] { Get().postComplete.Fire(result); });
}
void SetStatusBarText(const std::string& text)
{
    Record("Social.StatusBar(" + text + ")");
    Get().statusBar = text;
}
const std::string& StatusBarText() { return Get().statusBar; }

GameServiceFakes::FakeEvent<>& InitComplete() { return Get().initComplete; }
GameServiceFakes::FakeEvent<bool>& FocusChanged() { return Get().focusChanged; }
GameServiceFakes::FakeEvent<const LoginResult&>& LoginComplete() { return Get().loginComplete; }
GameServiceFakes::FakeEvent<const PostResult&>& PostComplete() { return Get().postComplete; }
} // namespace SocialNetworkFake
