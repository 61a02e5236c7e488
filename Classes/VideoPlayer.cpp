#include "Classes/VideoPlayer.h"

#include <cmath>
#include <cstdio>

#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellCapture.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
bool g_AudioRouteChanged = false;
const char kFileScheme[] = "file://";

bool IsFileURL(const std::string& url)
{
    return url.compare(0, sizeof(kFileScheme) - 1, kFileScheme) == 0;
}
} // namespace

void VideoPlayerAudioRouteChanged()
{
    g_AudioRouteChanged = true;
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    return IsFileURL(url);
}

VideoPlayer::~VideoPlayer()
{
    UnloadPlayer();
}

void VideoPlayer::ReportError(const std::string& text, const char* category) const
{
    PrintConsole("[%s]Error: %s\n", category, text.c_str());
}

bool VideoPlayer::LoadVideo(const std::string& url)
{
    if (url.empty())
        return false;
    m_URL = url;
    m_IsFile = IsFileURL(url);
    m_Unloaded = false;
    // The keys load in the background on the platform; the answer comes on the main queue.
    // A player destroyed or unloaded before the answer comes is not touched.
    std::weak_ptr<int> alive = m_Alive;
    auto prepare = [this, alive] {
        if (!alive.expired() && !m_Unloaded)
            PrepareAsset();
    };
    if (ShellApplication* application = ShellApplication::Shared())
        application->GetRunLoop().Post(prepare);
    else
        prepare();
    return true;
}

void VideoPlayer::PrepareAsset()
{
    std::unique_ptr<ShellVideoFrames> asset;
    if (m_IsFile)
    {
        asset = std::make_unique<ShellVideoFrames>();
        std::string error;
        if (!LoadShellVideoFrames(m_URL.substr(sizeof(kFileScheme) - 1), *asset, error))
        {
            ReportError(error, "prepareAsset");
            return;
        }
    }
    m_Asset = std::move(asset);
    const bool firstItem = !m_HasPlayer;
    m_HasPlayer = true;
    // The item's status becomes ready; a stream has no frames to size it by.
    m_VideoWidth = m_Asset ? m_Asset->width : 0;
    m_VideoHeight = m_Asset ? m_Asset->height : 0;
    m_Duration = m_Asset ? m_Asset->DurationSeconds() : 0.0;
    m_AssetReady = true;
    if (!firstItem)
        SeekToTimestamp(0.0);
    m_ItemReady = true;
    BecomeReady();
}

void VideoPlayer::BecomeReady()
{
    if (!m_AssetReady || !m_ItemReady)
        return;
    m_PlayerReady = true;
    if (delegate)
        delegate->OnPlayerReady();
}

bool VideoPlayer::Play(VideoPlayerView* view)
{
    if (!m_PlayerReady)
        return false;
    if (view)
        view->player = this;
    else
        PrepareReader();
    m_CurFrameTimestamp = m_LastFrameTimestamp = 0.0;
    m_Rate = 1.0f;
    return true;
}

bool VideoPlayer::PlayToView(VideoPlayerView* view)
{
    return Play(view);
}

bool VideoPlayer::PlayToTexture()
{
    return Play(nullptr);
}

bool VideoPlayer::PrepareReader()
{
    if (!m_PlayerReady)
        return false;
    m_ReaderNext = -1;
    m_Reading = false;
    if (!m_IsFile || !m_Asset)
    {
        ReportError("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    m_ReaderNext = 0;
    m_Reading = true;
    CleanupTextureCache();
    InitVideoSampling(m_Sampling);
    return false;
}

bool VideoPlayer::IsPlaying() const
{
    return m_PlayerReady && m_Rate != 0.0f;
}

void VideoPlayer::Pause()
{
    if (m_PlayerReady && m_Rate != 0.0f)
        m_Rate = 0.0f;
}

void VideoPlayer::Resume()
{
    if (m_PlayerReady && m_Rate == 0.0f)
        m_Rate = 1.0f;
}

void VideoPlayer::Rewind()
{
    SeekToTimestamp(0.0);
}

void VideoPlayer::SeekTo(float seconds)
{
    // A time of timescale 1.
    SeekToTimestamp(std::trunc(double(seconds)));
}

void VideoPlayer::SeekToTimestamp(double seconds)
{
    m_PlayerTime = seconds;
    m_CurFrameTimestamp = m_LastFrameTimestamp = seconds;
}

void VideoPlayer::AdvancePlayerTime(double seconds)
{
    if (!m_PlayerReady || m_Rate == 0.0f)
        return;
    m_PlayerTime += seconds * m_Rate;
    if (m_Duration > 0.0 && m_PlayerTime >= m_Duration)
    {
        m_PlayerTime = m_Duration;
        m_Rate = 0.0f;
        if (delegate)
            delegate->OnPlayerDidFinishPlayingVideo();
    }
}

TextureID VideoPlayer::CurFrameTexture()
{
    if (m_ReaderNext < 0 || !m_Asset)
        return 0;
    TextureID result = m_Texture;
    const double now = m_HasPlayer ? m_PlayerTime : 0.0;
    if (g_AudioRouteChanged && m_Rate == 0.0f)
        m_Rate = 1.0f;
    if (now == m_CurTime || !m_Reading)
        return result;
    m_CurTime = now;
    while (m_Reading && m_CurFrameTimestamp <= m_CurTime)
    {
        if (m_ReaderNext >= m_Asset->frameCount)
        {
            CleanupTextureCache();
            m_Reading = false;
            return 0;
        }
        m_HeldFrame = m_ReaderNext++;
        m_CurFrameTimestamp = double(m_HeldFrame) / m_Asset->framesPerSecond;
    }
    if (m_LastFrameTimestamp >= m_CurFrameTimestamp)
        return result;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    ShellSampleBuffer frame;
    frame.width = m_Asset->width;
    frame.height = m_Asset->height;
    frame.bgra.assign(m_Asset->Frame(m_HeldFrame), m_Asset->Frame(m_HeldFrame) + m_Asset->FrameBytes());
    uint64_t width = 0, height = 0;
    m_Texture = SampleVideoFrame(m_Sampling, frame, width, height);
    ++m_Decoded;
    m_VideoWidth = int(width);
    m_VideoHeight = int(height);
    return m_Texture;
}

bool VideoPlayer::SetAudioVolume(float)
{
    // The synthetic source has no audio tracks: an empty mix.
    return m_PlayerReady;
}

void VideoPlayer::CleanupTextureCache()
{
    m_HeldFrame = -1;
    ReleaseVideoSampling(m_Sampling);
    m_Texture = 0;
}

void VideoPlayer::UnloadPlayer()
{
    CleanupTextureCache();
    m_ReaderNext = -1;
    m_Reading = false;
    m_Asset.reset();
    m_HasPlayer = false;
    m_Rate = 0.0f;
    m_VideoWidth = m_VideoHeight = 0;
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = m_PlayerTime = 0.0;
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
    m_Unloaded = true;
}
