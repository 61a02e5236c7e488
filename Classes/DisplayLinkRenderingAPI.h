// The rendering API choice made once at launch: the API from the build settings' list (OpenGL ES 2, OpenGL ES 3 or Metal), tried in
// order until one can be made; Metal is looked up by name in the running image, which on Linux
// never has it.
#pragma once

class EAGLContext;

// What the choice tries; tests put fakes in place.
struct RenderingAPIProbes
{
    // The build's list as shell APIs (EngineGetRenderingAPIs).
    int (*getRenderingAPIs)(int maxCount, int* apis);
    // True when a context of the API (2 or 3) could be made; it is kept for the engine.
    bool (*createGLESContext)(int api);
    // The Metal framework bundle: load, unload, and the system default device (true when one).
    bool (*loadMetalBundle)();
    void (*unloadMetalBundle)();
    bool (*createMetalDevice)();
    bool osAtLeast70;
    bool osAtLeast80;
};
// Probes over EGL contexts and the real Metal lookup.
RenderingAPIProbes DefaultRenderingAPIProbes();
// The same with Metal found through the shell's Metal objects over the recording stand-in:
// loading the bundle selects the stand-in, unloading deselects it.
RenderingAPIProbes MetalStandInRenderingAPIProbes();

// Takes the entries in order; the first that works wins: 2 needs a context, 3 needs OS 7.0 and a
// context, 4 needs OS 8.0, the bundle and a device (the bundle is unloaded again when there is
// none). 0 when nothing worked. A second call raises "[VeltoAppController selectRenderingApi]
// called twice" and chooses again.
int SelectRenderingAPI(const RenderingAPIProbes& probes);
// The chosen API; before a choice raises "[VeltoAppController renderingAPI] called before
// [VeltoAppController selectRenderingApi]" and answers 0.
int GetChosenRenderingAPI();
// The context made while choosing (null for Metal or no choice).
EAGLContext* ShellGetEAGLContext();
// Forgets the choice and releases the context; for tests and shutdown.
void ResetRenderingAPIChoice();
