/*
 * Plays one full-screen movie at a time over a paused engine, with the single context owned by
 * g_Current. InitAndPlay pauses the engine and posts the start to the run loop; the start creates
 * the player, its holder view and its audio, and listens for the player's notifications. A touch,
 * a notification, a missing player or an outside stop leads to Finish, which tears everything
 * down, gives up the context and resumes the engine. Callers must therefore treat a context
 * pointer as dead once the movie may have ended.
 */
#include "Classes/MPVideoContext.h"

#include "Classes/EngineBridge.h"
#include "Classes/VeltoAppController.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellNotifications.h"

namespace
{
std::unique_ptr<MPVideoContext> g_Current;

ShellView* RootView(ShellView* given)
{
    if (given)
        return given;
    ShellViewController* controller = ShellGetRootViewController();
    return controller ? controller->view.get() : nullptr;
}
} // namespace

MovieHolderView::MovieHolderView(const std::shared_ptr<ShellView>& view, bool cancel, const ShellRect& bounds)
    : ShellView(bounds), movieView(view), cancelOnTouch(cancel)
{
    movieView->frame = bounds;
    AddSubview(movieView);
}

void MovieHolderView::TouchesEnded()
{
    // Finish destroys the context that shares ownership of this view, so nothing of the view is
    // used after the call.
    if (cancelOnTouch && MPVideoContext::Current())
        MPVideoContext::Current()->Finish();
}

void MovieHolderView::OnVeltoUpdateViewLayout(const ShellRect& rootBounds)
{
    movieView->frame = ShellRect{0, 0, rootBounds.width, rootBounds.height};
    frame = ShellRect{0, 0, rootBounds.width, rootBounds.height};
}

MPVideoContext* MPVideoContext::InitAndPlay(const std::string& url, int controlStyle, int scalingMode,
                                            bool cancelOnTouch, ShellView* root)
{
    EngineSetPaused(true);
    // Release takes the old movie down without resuming the engine, so the engine stays paused
    // from one movie to the next.
    if (g_Current)
        g_Current->Release();
    g_Current.reset(new MPVideoContext());
    MPVideoContext* context = g_Current.get();
    context->m_Root = RootView(root);
    context->m_ControlMode = controlStyle;
    context->m_ScalingMode = scalingMode;
    context->m_CancelOnTouch = cancelOnTouch;
    auto start = [context, url] {
        // The movie may have been finished or replaced before this turn comes. The captured
        // pointer is compared first and used only if it is still the current context.
        if (g_Current.get() == context)
            context->ActuallyStartTheMovie(url);
    };
    if (ShellApplication* application = ShellApplication::Shared())
        application->GetRunLoop().Post(start);
    else
        start();
    return context;
}

MPVideoContext* MPVideoContext::Current()
{
    return g_Current.get();
}

MPVideoContext::~MPVideoContext()
{
    Release();
}

void MPVideoContext::ActuallyStartTheMovie(const std::string& url)
{
    m_Player = ShellMoviePlayer::Create(url);
    // Without a player nothing would ever finish the movie: it ends here, so the engine runs
    // again (this context is gone afterwards).
    if (!m_Player)
    {
        Finish();
        return;
    }
    m_Player->PrepareToPlay();
    m_Player->controlStyle = m_ControlMode;
    m_Player->scalingMode = m_ScalingMode;
    ShellNotificationCenter& center = ShellNotificationCenter::Default();
    const void* player = m_Player.get();
    auto finished = [this, player](const ShellNotification& n) {
        // The notification centre is shared, so a notification from another player must not end
        // this movie.
        if (n.object == player)
            Finish();
    };
    center.AddObserver(this, kShellMoviePlaybackDidFinishNotification, finished);
    center.AddObserver(this, kShellMovieDidExitFullscreenNotification, finished);
    center.AddObserver(this, kShellAudioRouteChangeNotification, [this](const ShellNotification&) {
        if (m_Player)
            m_Player->Play();
        m_Audio.SetPaused(false);
    });
    // Without a root the holder gets an empty frame and is added to no view, yet the player and
    // its audio still start.
    const ShellRect bounds = m_Root ? ShellRect{0, 0, m_Root->frame.width, m_Root->frame.height} : ShellRect();
    m_Holder = std::make_shared<MovieHolderView>(m_Player->view, m_CancelOnTouch, bounds);
    if (m_Root)
        m_Root->AddSubview(m_Holder);
    // The platform's player starts by itself once prepared.
    m_Player->Play();
    m_Audio.Start(m_Player->Audio(), m_Player->currentTime, false);
}

void MPVideoContext::Advance(double seconds)
{
    // The end posts the finish, which destroys this context.
    if (m_Player)
        m_Player->Advance(seconds);
}

void MPVideoContext::Release()
{
    // Observers go first, so a finish notification posted while the player stops cannot lead back
    // into Finish. Release runs again from the destructor; the null checks and resets make that
    // second run harmless.
    ShellNotificationCenter::Default().RemoveObserver(this);
    m_Audio.Stop();
    if (m_Holder)
        m_Holder->RemoveFromSuperview();
    if (m_Player)
    {
        m_Player->Pause();
        m_Player->Stop();
    }
    m_Player.reset();
    m_Holder.reset();
}

void MPVideoContext::Finish()
{
    Release();
    // Destroys this context: nothing of it is touched afterwards.
    std::unique_ptr<MPVideoContext> gone = std::move(g_Current);
    // Current() is already null here, so whatever the resume sets off sees no movie. The context
    // itself is destroyed when this function returns.
    if (EngineIsPaused())
        EngineSetPaused(false);
}

void ShellStopFullScreenMovie()
{
    if (MPVideoContext* context = MPVideoContext::Current())
        context->Finish();
}
