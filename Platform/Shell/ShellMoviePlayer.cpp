/*
 * Plays a movie by a clock the caller pushes. Create opens a reader for a file URL, Play lets the
 * clock run, and Advance adds the seconds passed, then pulls frames from the reader until one lies
 * in the future. The newest frame due becomes the picture, while the one read too early waits for
 * a later call. Playback ends through End, whether the time, the frames or the stream gave out.
 */
#include "Platform/Shell/ShellMoviePlayer.h"

#include "Platform/Shell/ShellNotifications.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

const char kShellMoviePlaybackDidFinishNotification[] = "MPMoviePlayerPlaybackDidFinishNotification";
const char kShellMovieDidExitFullscreenNotification[] = "MPMoviePlayerDidExitFullscreenNotification";
const char kShellAudioRouteChangeNotification[] = "AVAudioSessionRouteChangeNotification";

namespace
{
// The file's own name, not its folders, which may hold the user's.
void LogMovieError(const std::string& url, const std::string& reason)
{
    ErrorString(FormatString("[movie]Error: %s: %s", ShellMovieName(url).c_str(), reason.c_str()));
}
} // namespace

std::unique_ptr<ShellMoviePlayer> ShellMoviePlayer::Create(const std::string& url)
{
    const std::string scheme = "file://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return nullptr;
    std::string error;
    std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::Open(url.substr(scheme.size()), error);
    if (!reader)
    {
        LogMovieError(url, error);
        return nullptr;
    }
    auto player = std::make_unique<ShellMoviePlayer>();
    player->url = url;
    player->reader = std::move(reader);
    player->LogSoundError();
    return player;
}

void ShellMoviePlayer::FinishForTests()
{
    ShellNotificationCenter::Default().Post(kShellMoviePlaybackDidFinishNotification, this);
}

bool ShellMoviePlayer::ShowFramesDue()
{
    // With frames at 0, 0.04 and 0.08 and the clock at 0.05, one call shows two frames and keeps
    // the third in m_Next.
    while (!m_FramesEnded)
    {
        if (!m_HasNext && !(m_HasNext = reader->ReadFrame(m_Next)))
        {
            m_FramesEnded = true;
            if (!reader->Error().empty())
            {
                LogMovieError(url, reader->Error());
                return false;
            }
            break;
        }
        if (m_Next.time > currentTime)
            break;
        // Swapping moves no pixels and leaves the old picture's buffer for the next read to fill.
        std::swap(m_Picture, m_Next);
        m_HasNext = false;
        ++m_FramesShown;
    }
    return true;
}

void ShellMoviePlayer::LogSoundError()
{
    const std::string reason = reader->TakeSoundError();
    if (!reason.empty())
        LogMovieError(url, reason);
}

void ShellMoviePlayer::End()
{
    // Cleared before the post, so a listener that calls Play again is not overruled afterwards.
    playing = false;
    ShellNotificationCenter::Default().Post(kShellMoviePlaybackDidFinishNotification, this);
}

void ShellMoviePlayer::Advance(double seconds)
{
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!playing || !(seconds > 0.0) || !reader)
        return;
    // A movie that does not say how long it is lasts as long as its frames.
    const bool timed = Duration() > 0.0;
    currentTime += seconds;
    if (timed && currentTime >= Duration())
        currentTime = Duration();
    LogSoundError();
    if (!ShowFramesDue())
    {
        End();
        return;
    }
    // Without a length Duration() is 0, which the clock has already passed, so the frames running
    // out decides instead.
    if (timed ? currentTime >= Duration() : m_FramesEnded)
        End();
}
