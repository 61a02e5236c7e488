/*
 * Passes display-surface events and app life-cycle notifications on to render plugins, through one
 * globally registered delegate that may itself be an array of delegates. Optional callbacks are
 * guarded by selector strings: the array asks an element whether it responds before calling it.
 * Life-cycle notifications reach an element through the array only until that element has
 * subscribed for itself.
 */
#include "Classes/RenderPluginDelegate.h"

const char kMainDisplayInitedSelector[] = "mainDisplayInited:";
const char kBeforeSurfaceRecreateSelector[] = "onBeforeMainDisplaySurfaceRecreate:";
const char kAfterSurfaceRecreateSelector[] = "onAfterMainDisplaySurfaceRecreate";
const char kFrameResolvedSelector[] = "onFrameResolved";

namespace
{
RenderPluginDelegate* g_Delegate;

const char* const kForwardedLifeCycle[] = {"didBecomeActive:", "willResignActive:", "didEnterBackground:",
                                           "willEnterForeground:", "willTerminate:"};
} // namespace

RenderPluginDelegate::~RenderPluginDelegate()
{
    // The centre must not call a delegate that is gone.
    ShellNotificationCenter::Default().RemoveObserver(this);
    // Destroying a delegate that has since been replaced leaves its successor registered.
    if (g_Delegate == this)
        g_Delegate = nullptr;
}

bool RenderPluginDelegate::RespondsToSelector(const std::string& selector) const
{
    return selector == kMainDisplayInitedSelector || ShellListener::RespondsToSelector(selector);
}

void RenderPluginDelegate::MainDisplayInited(VeltoDisplaySurfaceGLES* surface)
{
    mainDisplaySurface = surface;
    // A repeated call replaces the surface but does not register the listener a second time.
    if (!subscribedToLifeCycle)
        ShellRegisterLifeCycleListener(this);
    subscribedToLifeCycle = true;
}

RenderPluginArrayDelegate::RenderPluginArrayDelegate()
{
    for (const char* selector : kForwardedLifeCycle)
    {
        const std::string name = selector;
        // The handler walks delegateArray when the notification arrives, so elements added after
        // construction are included. Elements with subscribedToLifeCycle set are skipped, as they
        // would otherwise be told twice.
        Answer(name, [this, name](const ShellNotification& notification) {
            for (RenderPluginDelegate* element : delegateArray)
                if (element && !element->subscribedToLifeCycle && element->RespondsToSelector(name))
                    element->Perform(name, notification);
        });
    }
}

bool RenderPluginArrayDelegate::RespondsToSelector(const std::string& selector) const
{
    // The array claims all three surface and frame selectors even when no element handles them;
    // the forwarding methods below filter per element.
    return selector == kBeforeSurfaceRecreateSelector || selector == kAfterSurfaceRecreateSelector ||
           selector == kFrameResolvedSelector || RenderPluginDelegate::RespondsToSelector(selector);
}

void RenderPluginArrayDelegate::MainDisplayInited(VeltoDisplaySurfaceGLES* surface)
{
    // The array stores the surface and subscribes itself before any element hears of it.
    RenderPluginDelegate::MainDisplayInited(surface);
    for (RenderPluginDelegate* element : delegateArray)
        if (element && element->RespondsToSelector(kMainDisplayInitedSelector))
            element->MainDisplayInited(surface);
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams& params)
{
    for (RenderPluginDelegate* element : delegateArray)
        if (element && element->RespondsToSelector(kBeforeSurfaceRecreateSelector))
            element->OnBeforeMainDisplaySurfaceRecreate(params);
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    for (RenderPluginDelegate* element : delegateArray)
        if (element && element->RespondsToSelector(kAfterSurfaceRecreateSelector))
            element->OnAfterMainDisplaySurfaceRecreate();
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    for (RenderPluginDelegate* element : delegateArray)
        if (element && element->RespondsToSelector(kFrameResolvedSelector))
            element->OnFrameResolved();
}

void SetRenderPluginDelegate(RenderPluginDelegate* delegate)
{
    // Only the pointer is kept: a replaced delegate is not deleted, and null clears the slot.
    g_Delegate = delegate;
}

RenderPluginDelegate* GetRenderPluginDelegate()
{
    return g_Delegate;
}
