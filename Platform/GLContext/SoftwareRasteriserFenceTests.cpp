// Why the GL context keeps Mesa's software rasteriser (llvmpipe) on the calling thread. With worker
// threads, the last worker to finish a scene counts the scene's fence signalled under the fence's
// lock; before it unlocks, the drawing thread, which reads that count without the lock when it
// looks for a scene to reuse, takes the fence for done and frees it, lock and all. The worker's
// unlock then writes into the freed block (heap damage in rare runs under load). Plain GL calls
// hit it: no engine code is involved.
//
// This program widens the window so that it shows in every run: while armed, a broadcast made by
// a rasteriser worker (the fence's signal broadcasts while holding the fence's lock) pauses for a
// moment, and every destroy of a mutex that another thread still holds is counted. The destroy
// then waits for the holder before it goes on, so the counted fault does no damage here.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Platform/GLContext/GLContext.h"
#include "Runtime/Foundation/Utilities/GraphicsTestRequirement.h"

#if defined(__SANITIZE_THREAD__)
#define VELTO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELTO_THREAD_SANITIZER 1
#endif
#endif

// The thread sanitizer has the broadcast and destroy calls as its own, so under it the program
// keeps only the test, which skips.
#ifndef VELTO_THREAD_SANITIZER
namespace
{
std::atomic<bool> g_PauseRasteriserBroadcasts{false};
std::atomic<int> g_MutexesDestroyedWhileHeld{0};

bool OnRasteriserWorker()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return std::strncmp(name, "llvmpipe", 8) == 0;
}
} // namespace

extern "C" int pthread_cond_broadcast(pthread_cond_t* condition)
{
    static const auto real = reinterpret_cast<int (*)(pthread_cond_t*)>(dlsym(RTLD_NEXT, "pthread_cond_broadcast"));
    if (g_PauseRasteriserBroadcasts.load() && OnRasteriserWorker())
        usleep(2000);
    return real(condition);
}

extern "C" int pthread_mutex_destroy(pthread_mutex_t* mutex)
{
    static const auto real = reinterpret_cast<int (*)(pthread_mutex_t*)>(dlsym(RTLD_NEXT, "pthread_mutex_destroy"));
    int result = real(mutex);
    if (result == EBUSY)
    {
        ++g_MutexesDestroyedWhileHeld;
        timespec limit;
        clock_gettime(CLOCK_REALTIME, &limit);
        limit.tv_sec += 2;
        if (pthread_mutex_timedlock(mutex, &limit) == 0)
        {
            pthread_mutex_unlock(mutex);
            result = real(mutex);
        }
    }
    return result;
}

namespace
{
// Frames whose commands fall into many scenes (each switch of target ends one), presented with the
// context's frame fence, in a child process whose driver loads after LP_NUM_THREADS is set (or
// left to the GL context when null). The child's exit code: the count of mutexes destroyed while
// held (at most 99), 100 without a context, 101 for a child that died.
int DrawScenesInAChild(const char* rasteriserThreads)
{
    const pid_t child = fork();
    if (child == 0)
    {
        if (rasteriserThreads)
            setenv("LP_NUM_THREADS", rasteriserThreads, 1);
        else
            unsetenv("LP_NUM_THREADS");
        EAGLContext* context = EAGLContext::Create(3, nullptr, 16, 16);
        if (!context || !EAGLContext::SetCurrentContext(context))
            _exit(100);
        GLuint textures[2], framebuffers[2];
        glGenTextures(2, textures);
        glGenFramebuffers(2, framebuffers);
        for (int i = 0; i < 2; ++i)
        {
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 16, 16);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
        }
        g_PauseRasteriserBroadcasts = true;
        // One scene at a time: drawn, fenced, and its fence polled until done before the next.
        for (int scene = 0; scene < 200 && g_MutexesDestroyedWhileHeld.load() < 3; ++scene)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[scene & 1]);
            glClearColor(float(scene % 7) / 7.0f, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            glFlush();
            while (glClientWaitSync(fence, 0, 0) == GL_TIMEOUT_EXPIRED)
            {
            }
            glDeleteSync(fence);
        }
        context->PresentRenderbuffer();
        glFinish();
        g_PauseRasteriserBroadcasts = false;
        _exit(std::min(g_MutexesDestroyedWhileHeld.load(), 99));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 101;
    return WEXITSTATUS(status);
}
} // namespace
#endif

namespace
{
// The driver's fault, with its threads and without them (the GL context's own choice). Should a
// later driver no longer free a fence under its worker, the first row fails: the rasteriser may
// then keep its threads.
TEST(SoftwareRasteriserFence, WorkerThreadsHaveAFenceFreedUnderTheWorkerThatHoldsItsLock)
{
#ifdef VELTO_THREAD_SANITIZER
    GTEST_SKIP() << "the broadcasts and destroys are the thread sanitizer's own here";
#else
    struct Row
    {
        const char* threads;
        bool freedWhileHeld;
    };
    for (const Row& row : {Row{"2", true}, Row{nullptr, false}})
    {
        const int code = DrawScenesInAChild(row.threads);
        if (code == 100 && IsMissingGLAllowed())
            GTEST_SKIP() << "no headless EGL context";
        ASSERT_LT(code, 100) << "LP_NUM_THREADS " << (row.threads ? row.threads : "unset");
        EXPECT_EQ(code > 0, row.freedWhileHeld)
            << code << " locks destroyed while held, LP_NUM_THREADS " << (row.threads ? row.threads : "unset");
    }
#endif
}
} // namespace
