// A movie played full screen over the game: the engine is paused from the request until the movie
// finishes (its end, leaving full screen, a touch when it may be cancelled, or the application
// resigning active, or no player for the URL). The movie starts on the next run-loop turn; its
// clock moves on the display link's frames, and its audio track plays through the audio module.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Classes/MovieAudioTrack.h"
#include "Platform/Shell/ShellMoviePlayer.h"

class MPVideoContext;

// The player's view in a holder the size of the root view; a touch that ends finishes the movie
// when it may be cancelled.
class MovieHolderView : public ShellView
{
public:
    MovieHolderView(const std::shared_ptr<ShellView>& movieView, bool cancelOnTouch, const ShellRect& bounds);
    void TouchesEnded();
    void OnVeltoUpdateViewLayout(const ShellRect& rootBounds);

    std::shared_ptr<ShellView> movieView;
    bool cancelOnTouch;
};

class MPVideoContext
{
public:
    // Pauses the engine and schedules the start. root is where the holder goes (null: the
    // application controller's root view).
    static MPVideoContext* InitAndPlay(const std::string& url, int controlStyle, int scalingMode, bool cancelOnTouch,
                                       ShellView* root = nullptr);
    // The movie playing, or null.
    static MPVideoContext* Current();
    ~MPVideoContext();

    void ActuallyStartTheMovie(const std::string& url);
    // Ends the movie and resumes a paused engine; the context is then gone.
    void Finish();
    // The movie's clock (the display link's frame); its end finishes the movie.
    void Advance(double seconds);
    const MovieAudioTrack& GetAudioTrack() const { return m_Audio; }

    ShellMoviePlayer* GetPlayer() { return m_Player.get(); }
    MovieHolderView* GetHolderView() { return m_Holder.get(); }

private:
    MPVideoContext() = default;
    void Release();

    std::unique_ptr<ShellMoviePlayer> m_Player;
    std::shared_ptr<MovieHolderView> m_Holder;
    MovieAudioTrack m_Audio;
    ShellView* m_Root = nullptr;
    int m_ControlMode = 0;
    int m_ScalingMode = 0;
    bool m_CancelOnTouch = false;
};

// Finishes the current movie (the application resigning active).
void ShellStopFullScreenMovie();
