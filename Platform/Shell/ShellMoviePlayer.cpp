#include "Platform/Shell/ShellMoviePlayer.h"

#include <unistd.h>

#include "Platform/Shell/ShellNotifications.h"

const char kShellMoviePlaybackDidFinishNotification[] = "MPMoviePlayerPlaybackDidFinishNotification";
const char kShellMovieDidExitFullscreenNotification[] = "MPMoviePlayerDidExitFullscreenNotification";
const char kShellAudioRouteChangeNotification[] = "AVAudioSessionRouteChangeNotification";

std::unique_ptr<ShellMoviePlayer> ShellMoviePlayer::Create(const std::string& url)
{
    const std::string scheme = "file://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return nullptr;
    const std::string path = url.substr(scheme.size());
    if (path.empty() || access(path.c_str(), R_OK) != 0)
        return nullptr;
    auto player = std::make_unique<ShellMoviePlayer>();
    player->url = url;
    return player;
}

void ShellMoviePlayer::FinishForTests()
{
    ShellNotificationCenter::Default().Post(kShellMoviePlaybackDidFinishNotification, this);
}
