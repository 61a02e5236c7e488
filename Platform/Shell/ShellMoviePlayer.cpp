#include "Platform/Shell/ShellMoviePlayer.h"

#include "Platform/Shell/ShellNotifications.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

const char kShellMoviePlaybackDidFinishNotification[] = "MPMoviePlayerPlaybackDidFinishNotification";
const char kShellMovieDidExitFullscreenNotification[] = "MPMoviePlayerDidExitFullscreenNotification";
const char kShellAudioRouteChangeNotification[] = "AVAudioSessionRouteChangeNotification";

std::unique_ptr<ShellMoviePlayer> ShellMoviePlayer::Create(const std::string& url)
{
    const std::string scheme = "file://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return nullptr;
    const std::string path = url.substr(scheme.size());
    auto media = std::make_shared<ShellVideoFrames>();
    std::string error;
    if (path.empty() || !LoadShellVideoFrames(path, *media, error))
    {
        // The file's name may carry what the user typed: only the reason is logged.
        PrintConsole("[movie]Error: %s\n", error.empty() ? "no file" : error.c_str());
        return nullptr;
    }
    auto player = std::make_unique<ShellMoviePlayer>();
    player->url = url;
    player->media = std::move(media);
    return player;
}

void ShellMoviePlayer::FinishForTests()
{
    ShellNotificationCenter::Default().Post(kShellMoviePlaybackDidFinishNotification, this);
}

void ShellMoviePlayer::Advance(double seconds)
{
    if (!playing || !(seconds > 0.0))
        return;
    currentTime += seconds;
    if (currentTime >= Duration())
    {
        currentTime = Duration();
        playing = false;
        ShellNotificationCenter::Default().Post(kShellMoviePlaybackDidFinishNotification, this);
    }
}
