// Render plug-in delegates: a native plug-in's object that receives the main display's surface,
// the surface-recreation and frame callbacks and the life-cycle notifications. The application
// controller holds one (SetRenderPluginDelegate); an array delegate forwards to several, in order,
// each only what it answers. Main thread, except onFrameResolved, which comes with the present.
#pragma once

#include <vector>

#include "Platform/Shell/ShellListeners.h"

struct RenderingSurfaceParams;
struct VeltoDisplaySurfaceGLES;

// The selectors a delegate may answer beside the life-cycle ones.
extern const char kMainDisplayInitedSelector[];
extern const char kBeforeSurfaceRecreateSelector[];
extern const char kAfterSurfaceRecreateSelector[];
extern const char kFrameResolvedSelector[];

class RenderPluginDelegate : public ShellListener
{
public:
    ~RenderPluginDelegate() override;
    // Answers "mainDisplayInited:", and what ShellListener::Answer adds.
    bool RespondsToSelector(const std::string& selector) const override;

    // Keeps the surface and subscribes the delegate to the life-cycle notifications it answers.
    virtual void MainDisplayInited(VeltoDisplaySurfaceGLES* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams&) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}

    VeltoDisplaySurfaceGLES* mainDisplaySurface = nullptr;
    // Set once the delegate subscribed itself: an array then leaves it to the centre, so it sees
    // each notification once.
    bool subscribedToLifeCycle = false;
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    RenderPluginArrayDelegate();
    bool RespondsToSelector(const std::string& selector) const override;
    void MainDisplayInited(VeltoDisplaySurfaceGLES* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams& params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;

    // Not owned: the plug-ins keep their delegates.
    std::vector<RenderPluginDelegate*> delegateArray;
};

// The controller's render delegate (null: none); the main display calls it.
void SetRenderPluginDelegate(RenderPluginDelegate* delegate);
RenderPluginDelegate* GetRenderPluginDelegate();
