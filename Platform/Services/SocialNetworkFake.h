// Stand-in for the social-network kit: initialisation, the focus notification, login and photo
// posts. Calls are logged ("Social.Call(args)"); the init, login and post answers come later on the
// main thread (GameServiceFakes::RunPendingAnswers), as the kit gives them. A posted picture is
// written like a shared one (ShareKitFake::WritePicture). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Services/FakeEvent.h"
#include "Platform/Services/GameServiceFakes.h"

namespace SocialNetworkFake
{
// Whether answers come inside the call or on the later main-thread turn (default later).
void SetTiming(GameServiceFakes::Timing timing);
struct LoginResult
{
    std::string error; // empty on success
    bool cancelled = false;
};
struct PostResult
{
    bool success = false;
    std::string text;
};

// The kit exists (default true): an absent kit logs its calls and never answers.
void SetAvailable(bool available);
// The next logins succeed (default true); a failed one answers with the error text.
void SetLoginSucceeds(bool succeeds, const std::string& error = "login refused");
// The next posts succeed (default true), answering with the text.
void SetPostSucceeds(bool succeeds, const std::string& text = "");
void SetLoggedIn(bool loggedIn);

void Init();
bool IsLoggedIn();
void Login();
void PostImage(const std::string& message, const std::vector<uint8_t>& png, int width, int height);
void SetStatusBarText(const std::string& text);
// The last status-bar text (the kit shows it only where a status bar exists).
const std::string& StatusBarText();

GameServiceFakes::FakeEvent<>& InitComplete();
GameServiceFakes::FakeEvent<bool>& FocusChanged();
GameServiceFakes::FakeEvent<const LoginResult&>& LoginComplete();
GameServiceFakes::FakeEvent<const PostResult&>& PostComplete();
} // namespace SocialNetworkFake
