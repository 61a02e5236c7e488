#include "Classes/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellCapture.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
bool g_AudioRouteChanged = false;
std::vector<VideoPlayer*> g_Players;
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

void AdvanceVideoPlayers(double seconds)
{
    // A player told of its end may unload or destroy another: walk a copy, skipping the gone.
    const std::vector<VideoPlayer*> players = g_Players;
    for (VideoPlayer* player : players)
        if (std::find(g_Players.begin(), g_Players.end(), player) != g_Players.end())
            player->AdvancePlayerTime(seconds);
}

VideoPlayer::VideoPlayer()
{
    g_Players.push_back(this);
}

VideoPlayer::~VideoPlayer()
{
    g_Players.erase(std::remove(g_Players.begin(), g_Players.end(), this), g_Players.end());
    UnloadPlayer();
}

void VideoPlayer::SetRate(float rate)
{
    m_Rate = rate;
    // A track stopped at the end starts again where the player now is (after a seek back).
    if (rate != 0.0f && !m_Audio.IsPlaying())
        m_Audio.Start(m_Asset ? m_Asset->Audio() : nullptr, m_PlayerTime, false);
    else
        m_Audio.SetPaused(rate == 0.0f);
}

void VideoPlayer::ReportError(const std::string& text, const char* category) const
{
    PrintConsole("[%s]Error: %s\n", category, text.c_str());
}

void VideoPlayer::ReportSoundError(const char* category)
{
    const std::string reason = m_Asset ? m_Asset->TakeSoundError() : std::string();
    if (!reason.empty())
        ReportError(ShellMovieName(m_URL) + ": " + reason, category);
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
    std::unique_ptr<ShellMovieReader> asset;
    if (m_IsFile)
    {
        std::string error;
        asset = ShellMovieReader::Open(m_URL.substr(sizeof(kFileScheme) - 1), error);
        if (!asset)
        {
            ReportError(ShellMovieName(m_URL) + ": " + error, "prepareAsset");
            return;
        }
        ReportSoundError("prepareAsset");
    }
    m_Asset = std::move(asset);
    const bool firstItem = !m_HasPlayer;
    m_HasPlayer = true;
    // The item's status becomes ready; a stream has no frames to size it by.
    m_VideoWidth = m_Asset ? m_Asset->Width() : 0;
    m_VideoHeight = m_Asset ? m_Asset->Height() : 0;
    m_Duration = m_Asset ? m_Asset->Duration() : 0.0;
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
    m_Audio.Stop();
    SetRate(1.0f);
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
    m_HasReader = false;
    m_Reading = false;
    if (!m_IsFile || !m_Asset)
    {
        ReportError("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    // A new reader starts at the first frame.
    if (!m_Asset->Rewind())
    {
        ReportError(ShellMovieName(m_URL) + ": " + m_Asset->Error(), "prepareReader");
        return false;
    }
    m_HasReader = true;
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
        SetRate(0.0f);
}

void VideoPlayer::Resume()
{
    if (m_PlayerReady && m_Rate == 0.0f)
        SetRate(1.0f);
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
    m_Audio.Seek(seconds);
}

void VideoPlayer::AdvancePlayerTime(double seconds)
{
    if (!m_PlayerReady || m_Rate == 0.0f)
        return;
    // A player set going again at its end (a route change) stops there without a second end.
    const bool wasAtEnd = m_Duration > 0.0 && m_PlayerTime >= m_Duration;
    // The sound decodes as it plays: its failure is told once as the item's, and the picture goes on.
    ReportSoundError("prepareAsset");
    m_PlayerTime += seconds * m_Rate;
    if (m_Duration > 0.0 && m_PlayerTime >= m_Duration)
    {
        m_PlayerTime = m_Duration;
        m_Rate = 0.0f;
        m_Audio.Stop();
        if (delegate && !wasAtEnd)
            delegate->OnPlayerDidFinishPlayingVideo();
    }
}

TextureID VideoPlayer::CurFrameTexture()
{
    if (!m_HasReader || !m_Asset)
        return 0;
    TextureID result = m_Texture;
    const double now = m_HasPlayer ? m_PlayerTime : 0.0;
    if (g_AudioRouteChanged && m_Rate == 0.0f)
        SetRate(1.0f);
    if (now == m_CurTime || !m_Reading)
        return result;
    m_CurTime = now;
    while (m_Reading && m_CurFrameTimestamp <= m_CurTime)
    {
        if (!m_Asset->ReadFrame(m_Held))
        {
            // The end of the samples; a damaged movie is told once, as it ends there.
            if (!m_Asset->Error().empty())
                ReportError(ShellMovieName(m_URL) + ": " + m_Asset->Error(), "curFrameTexture");
            CleanupTextureCache();
            m_Reading = false;
            return 0;
        }
        m_CurFrameTimestamp = m_Held.time;
    }
    if (m_LastFrameTimestamp >= m_CurFrameTimestamp)
        return result;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    // The reader gives the top row first; the copy turns the rows into the texture's order.
    ShellSampleBuffer& frame = m_Frame;
    frame.width = m_Held.width;
    frame.height = m_Held.height;
    frame.bottomRowFirst = true;
    frame.bgra.resize(m_Held.bgra.size());
    const size_t row = size_t(frame.width) * 4;
    const uint8_t* source = m_Held.bgra.data();
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(&frame.bgra[size_t(y) * row], source + size_t(frame.height - 1 - y) * row, row);
    uint64_t width = 0, height = 0;
    m_Texture = SampleVideoFrame(m_Sampling, frame, width, height);
    ++m_Decoded;
    m_VideoWidth = int(width);
    m_VideoHeight = int(height);
    return m_Texture;
}

bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    // Every audio track of the item: the file's one track (none for a stream).
    m_Audio.SetVolume(volume);
    return true;
}

void VideoPlayer::CleanupTextureCache()
{
    m_Held = ShellMovieFrame();
    ReleaseVideoSampling(m_Sampling);
    m_Texture = 0;
}

void VideoPlayer::UnloadPlayer()
{
    m_Audio.Stop();
    CleanupTextureCache();
    m_HasReader = false;
    m_Reading = false;
    m_Asset.reset();
    m_HasPlayer = false;
    m_Rate = 0.0f;
    m_VideoWidth = m_VideoHeight = 0;
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = m_PlayerTime = 0.0;
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
    m_Unloaded = true;
}
