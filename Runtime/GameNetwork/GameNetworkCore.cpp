// The glue's core: the run-time binding, the state record, images to textures, and the result
// queue with its immediate and per-frame deliveries.
#include "Runtime/GameNetwork/GameNetworkGlue.h"
#include "Runtime/GameNetwork/GameNetworkShared.h"

#include <atomic>
#include <cstdlib>
#include <deque>

#include "Platform/Services/GameNetworkKit.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadRegistry.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// Joins the platform framework to the script class through two pieces of process-wide state: a
// class table filled once, and a record of queue, enabled flag and photo handle guarded by one
// mutex. Results reach scripts by two paths, which meet in InvokeStatic. A queued one waits until
// ProcessGameCenterCallbacks takes it from the front; an immediate one runs on the thread that
// calls an InvokeGameCenterCallback function. Handlers off the main thread can use either, because
// InvokeStatic attaches the thread first.
enum KitClass
{
    kLeaderboardViewController,
    kScore,
    kAchievement,
    kAchievementDescription,
    kLeaderboard,
    kPlayer,
    kAchievementViewController,
    kLocalPlayer,
    kClassCount
};
// Indexed by KitClass, so both lists must keep the same order; a swapped pair would give a getter
// the wrong class.
const char* const kClassNames[kClassCount] = {"GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription",
                                              "GKLeaderboard", "GKPlayer", "GKAchievementViewController", "GKLocalPlayer"};

// bound says that the lookup was done, not that it succeeded: a null entry with bound set is a
// class that was not found.
struct Binding
{
    std::atomic<bool> bound{false};
    const void* classes[kClassCount] = {};
};
Binding g_Binding;

// Holds the name as a bare pointer, so the text must live until delivery. A value of -1000
// (kGameCenterNoArgument) selects the call without an argument and so cannot be delivered as a
// real result.
struct PendingGameCenterResult
{
    const char* name;
    int32_t value;
};

struct Glue
{
    // Tells a state whose enabled flag has been worked out from a fresh one, where false means
    // nothing yet.
    bool created = false;
    GameCenterStateRecord state;
    std::deque<PendingGameCenterResult> queue;
};
// The queue's length, written under the mutex: an empty frame needs no lock.
std::atomic<int> g_Pending{0};
Glue& GetGlue()
{
    static Glue glue;
    return glue;
}

// A null entry leads to BindGameKit, which fills the table the first time and returns at once
// afterwards, so a missing class stays null.
const void* ClassAt(KitClass which)
{
    if (!g_Binding.classes[which])
        BindGameKit();
    return g_Binding.classes[which];
}

// Versions compare part by part as numbers: "4.0.1" < "4.1" < "10.0".
int CompareVersions(const char* a, const char* b)
{
    // Goes on until both texts are used up, with a missing part counting as 0, so "5" equals
    // "5.0". For "4.0.1" and "4.1" the first parts tie and then 0 < 1 decides.
    while (*a || *b)
    {
        char* endA = nullptr;
        char* endB = nullptr;
        const unsigned long partA = *a ? strtoul(a, &endA, 10) : 0;
        const unsigned long partB = *b ? strtoul(b, &endB, 10) : 0;
        if (partA != partB)
            return partA < partB ? -1 : 1;
        // When strtoul read no digits, one character is skipped instead, so the loop still moves
        // on; at the end of a text the pointer stays put.
        a = endA && endA != a ? endA : a + (*a ? 1 : 0);
        b = endB && endB != b ? endB : b + (*b ? 1 : 0);
        while (*a && (*a < '0' || *a > '9'))
            ++a;
        while (*b && (*b < '0' || *b > '9'))
            ++b;
    }
    return 0;
}

Texture2D* NewTexture(int width, int height)
{
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    texture->Reset();
    // Sides of zero or less become 1, so an empty picture gives a 1 x 1 texture. If the texture
    // cannot be set up, the object is deleted before it was ever awakened, and callers get null.
    if (!texture->InitTexture(width > 0 ? width : 1, height > 0 ? height : 1, 5, 0, 1, 0))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->Awake(kInstantiateOrCreateFromCodeAwake);
    return texture;
}

// Prefers the class the manager already holds, and searches by name when there is no manager yet
// or it has no such class.
ScriptingClassPtr PlatformClass()
{
    if (MonoManager* manager = GetMonoManager())
        if (ScriptingClassPtr klass = manager->GetCommonClasses().gameCenterPlatform)
            return klass;
    return FindScriptingClass("VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform");
}

// Finds a static method of the platform class by name, lets add append the arguments, then fits
// them to the method's signature and calls it. A missing class, name or method ends quietly
// without a call; a thread that cannot be attached is logged.
template<typename AddArguments>
void InvokeStatic(const char* name, AddArguments add)
{
    // A completion handler on another thread is attached to the script runtime for the call.
    ScriptingThreadAttachScope attach;
    if (!attach.IsAttached())
    {
        ErrorString("A game-network result could not reach the scripts: no script thread slot is free");
        return;
    }
    ScriptingClassPtr klass = PlatformClass();
    if (!klass || !name)
        return;
    ScriptingInvocation invocation(klass, name);
    if (!invocation.method)
        return;
    add(invocation.arguments);
    invocation.AdjustArgumentsToMatchMethod();
    // Received here and not passed on, so a callback that throws does not keep
    // ProcessGameCenterCallbacks from removing its entry.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
} // namespace

// The mutex must be recursive: SetPlayerImage and PlayerImage hold it while calling
// GameCenterState, which takes it again.
Mutex& GameCenterMutex()
{
    // Set up before main and kept to the exit: handlers may still queue during shutdown.
    static Mutex* mutex = new Mutex;
    return *mutex;
}

void BindGameKit()
{
    // Once per process whether or not the framework loads: a failed bind is not retried.
    static Mutex bindLock;
    Mutex::AutoLock hold(bindLock);
    // Tested under the lock, so a thread that waited for another's bind finds the work done and
    // does not repeat it.
    if (g_Binding.bound.load(std::memory_order_acquire))
        return;
    if (GameNetworkKit::LoadBundle("/System/Library/Frameworks/GameKit.framework"))
        for (int i = 0; i < kClassCount; ++i)
            g_Binding.classes[i] = GameNetworkKit::LookupClass(kClassNames[i]);
    // Set after the table is filled; the other way round, bound would announce a table still being
    // written.
    g_Binding.bound.store(true, std::memory_order_release);
}

const void* GKLeaderboardViewControllerClass() { return ClassAt(kLeaderboardViewController); }
const void* GKScoreClass() { return ClassAt(kScore); }
const void* GKAchievementClass() { return ClassAt(kAchievement); }
const void* GKAchievementDescriptionClass() { return ClassAt(kAchievementDescription); }
const void* GKLeaderboardClass() { return ClassAt(kLeaderboard); }
const void* GKPlayerClass() { return ClassAt(kPlayer); }
const void* GKAchievementViewControllerClass() { return ClassAt(kAchievementViewController); }
const void* GKLocalPlayerClass() { return ClassAt(kLocalPlayer); }

// Asking for "5.0" on "10.0" gives true, since 10 and 5 are compared as numbers. A null version
// counts as an empty text, which no system version is below.
bool SystemVersionAtLeast(const char* version)
{
    return CompareVersions(GameNetworkKit::SystemVersion().c_str(), version ? version : "") >= 0;
}

// Works out enabled on the first call and keeps that answer until a test reset. The lock is
// released on return, so code that touches playerImage through the reference has to hold the mutex
// itself.
GameCenterStateRecord& GameCenterState()
{
    Mutex::AutoLock hold(GameCenterMutex());
    Glue& glue = GetGlue();
    if (!glue.created)
    {
        glue.created = true;
        glue.state = GameCenterStateRecord();
        glue.state.enabled = GKLocalPlayerClass() != nullptr && SystemVersionAtLeast("4.1");
    }
    return glue.state;
}

ScriptingObjectPtr CreateDefaultPlayerImage()
{
    Texture2D* texture = NewTexture(76, 76);
    return texture ? GetScriptingObject(texture) : nullptr;
}

ScriptingObjectPtr ImageToTexture(const GameNetworkKit::Image& image)
{
    Texture2D* texture = NewTexture(int(image.width), int(image.height));
    if (!texture)
        return nullptr;
    // A photo the loader refuses leaves the texture at the image's size, unfilled.
    if (!image.png.empty() && !LoadImageIntoTexture(*texture, image.png.data(), image.png.size(), false, false))
        ErrorString("A game-network image could not be read");
    return GetScriptingObject(texture);
}

// An image wins even when an error came with it; an error alone gives the default picture.
ScriptingObjectPtr PlayerPhotoToTexture(const GameNetworkKit::Image* image, const GameNetworkKit::Error* error)
{
    if (image)
        return ImageToTexture(*image);
    if (error)
        return CreateDefaultPlayerImage();
    // No image and no error: the platform's conversion of nothing, an empty 0 x 0 picture.
    return ImageToTexture(GameNetworkKit::Image());
}

void QueueGameCenterResult(const char* name, int32_t value)
{
    Mutex::AutoLock hold(GameCenterMutex());
    GetGlue().queue.push_back({name, value});
    // Stored under the same lock as the push, so the count cannot fall out of step with the queue.
    // The release pairs with the acquire in ProcessGameCenterCallbacks.
    g_Pending.store(int(GetGlue().queue.size()), std::memory_order_release);
}

void QueueGameCenterCall(const char* name) { QueueGameCenterResult(name, kGameCenterNoArgument); }

// Delivers one entry a call, so three queued results take three frames. The mutex stays held
// through the script call, so another thread that queues a result waits until the callback
// returns.
void ProcessGameCenterCallbacks()
{
    // A result queued on another thread just now is seen next frame.
    if (g_Pending.load(std::memory_order_acquire) == 0)
        return;
    // Recursive: a callback may queue another result, which waits for a later frame.
    Mutex::AutoLock hold(GameCenterMutex());
    Glue& glue = GetGlue();
    if (glue.queue.empty())
        return;
    // Copied, because the callback may clear the queue and take the front entry with it. The entry
    // itself stays queued while it is delivered, so PendingGameCenterResults called from the
    // callback still counts it.
    const PendingGameCenterResult entry = glue.queue.front();
    if (entry.name)
    {
        if (entry.value == kGameCenterNoArgument)
            InvokeGameCenterCallback(entry.name);
        else
            InvokeGameCenterCallbackInt(entry.name, entry.value);
    }
    // A callback may have cleared the queue (a test reset); pop only what is still there.
    if (!glue.queue.empty())
        glue.queue.pop_front();
    // Recounted from the queue rather than lowered by one, so results added by the callback are
    // included: one entry whose callback queues another leaves 1.
    g_Pending.store(int(glue.queue.size()), std::memory_order_release);
}

int PendingGameCenterResults()
{
    Mutex::AutoLock hold(GameCenterMutex());
    return int(GetGlue().queue.size());
}

void InvokeGameCenterCallback(const char* name)
{
    InvokeStatic(name, [](ScriptingArgumentList&) {});
}

void InvokeGameCenterCallbackInt(const char* name, int32_t value)
{
    InvokeStatic(name, [value](ScriptingArgumentList& arguments) { arguments.AddInt(value); });
}

void InvokeGameCenterCallbackArray(const char* name, ScriptingArrayPtr array)
{
    InvokeStatic(name, [array](ScriptingArgumentList& arguments) { arguments.AddArray(array); });
}

// The script call is over when this returns, so a caller may pass a record that lives on its
// stack.
void InvokeGameCenterCallbackRecord(const char* name, void* record, int32_t index)
{
    InvokeStatic(name, [record, index](ScriptingArgumentList& arguments) {
        arguments.AddStruct(record);
        arguments.AddInt(index);
    });
}

void InvokeGameCenterCallbackObject(const char* name, ScriptingObjectPtr object, int32_t index)
{
    InvokeStatic(name, [object, index](ScriptingArgumentList& arguments) {
        arguments.AddObject(object);
        arguments.AddInt(index);
    });
}

// The strong handle keeps the texture's script object from being collected. The old handle is
// freed before it is replaced, and a null image just clears it.
void SetPlayerImage(ScriptingObjectPtr image)
{
    Mutex::AutoLock hold(GameCenterMutex());
    GameCenterStateRecord& state = GameCenterState();
    if (state.playerImage)
        ScriptingGCHandleFree(state.playerImage);
    state.playerImage = image ? ScriptingGCHandleNew(image) : 0;
}

// Handle and target are read under one hold of the mutex; otherwise SetPlayerImage on another
// thread could free the handle in between.
ScriptingObjectPtr PlayerImage()
{
    Mutex::AutoLock hold(GameCenterMutex());
    return GameCenterState().playerImage ? ScriptingGCHandleGetTarget(GameCenterState().playerImage) : nullptr;
}

void ResetGameNetworkGlueForTests()
{
    {
        Mutex::AutoLock hold(GameCenterMutex());
        Glue& glue = GetGlue();
        // Freed before the record is overwritten below, since the handle's number would then be
        // gone and the photo kept alive for good.
        if (glue.state.playerImage)
            ScriptingGCHandleFree(glue.state.playerImage);
        glue = Glue();
        g_Pending.store(0, std::memory_order_release);
        // Cleared so that the next class getter loads the framework and looks the classes up
        // again.
        g_Binding.bound.store(false, std::memory_order_release);
        for (const void*& klass : g_Binding.classes)
            klass = nullptr;
    }
    ResetGameNetworkOperationsForTests();
}

// Keeps absent and empty apart: no text gives a null script string, an empty text an empty one.
ScriptingStringPtr NewScriptString(const std::optional<std::string>& text)
{
    return text ? ScriptingStringNewFromUTF8(text->data(), text->size()) : nullptr;
}
