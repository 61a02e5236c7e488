// Fixed moments of the engine's life that modules hook into without the core knowing them.
#pragma once

#include <cstdint>

#include "Runtime/Filters/Scene/SceneNode.h"

class Camera;



// 24 function slots; a registration takes the lowest free slot, a full array drops it silently.
template<typename Function>
class CallbackArray
{
public:
    enum { kSlotCount = 24 };

    void Register(Function function)
    {
        for (int i = 0; i < kSlotCount; ++i)
            if (m_Slots[i] == nullptr)
            {
                m_Slots[i] = function;
                return;
            }
    }
    // A second registration of the same function (the engine started again in one process) adds nothing.
    void RegisterOnce(Function function)
    {
        for (int i = 0; i < kSlotCount; ++i)
            if (m_Slots[i] == function)
                return;
        Register(function);
    }
    void Unregister(Function function)
    {
        for (int i = 0; i < kSlotCount; ++i)
            if (m_Slots[i] == function)
                m_Slots[i] = nullptr;
    }
    // Slot order; a slot changed during the walk takes effect as the walk reaches it.
    template<typename... Args>
    void Invoke(Args&&... args)
    {
        for (int i = 0; i < kSlotCount; ++i)
            if (Function f = m_Slots[i])
                f(args...);
    }
    Function GetSlot(int i) const { return m_Slots[i]; }

private:
    Function m_Slots[kSlotCount] = {};
};

typedef void (*GlobalCallback)();
typedef void (*LoadCallback)(void* loadContext, void* objectLists, int mode);
typedef void (*CameraCallback)(Camera& camera);
// The five survivor lists and the five culling lists of one cull.
typedef void (*AfterCullingCallback)(const IndexList* survivors, const CullingList* lists);

struct GlobalCallbacks
{
    CallbackArray<GlobalCallback> didLoadLevel;              // 0
    CallbackArray<GlobalCallback> unused1;                   // 1
    CallbackArray<GlobalCallback> didUnloadScene;            // 2
    CallbackArray<LoadCallback> beforeAwakeFromLoad;         // 3
    CallbackArray<LoadCallback> afterAwakeFromLoad;          // 4
    CallbackArray<GlobalCallback> didAwakeLoadedObjects;     // 5
    CallbackArray<GlobalCallback> unused6;                   // 6
    CallbackArray<GlobalCallback> initializedEngine;         // 7
    CallbackArray<GlobalCallback> initializedGraphics;       // 8
    CallbackArray<GlobalCallback> initializedEngineGraphics; // 9
    CallbackArray<GlobalCallback> unused10to13[4];           // 10..13
    CallbackArray<GlobalCallback> playerCleanup;             // 14
    CallbackArray<GlobalCallback> unused15;                  // 15
    CallbackArray<GlobalCallback> unused16;                  // 16
    CallbackArray<GlobalCallback> unused17;                  // 17
    CallbackArray<CameraCallback> beforeCameraRender;        // 18
    CallbackArray<CameraCallback> beforeStandaloneRender;    // 19
    CallbackArray<AfterCullingCallback> afterCulling;        // 20

    static GlobalCallbacks& Get();
};

// Each optional module's initialise, cleanup and after-registration functions.
struct ModuleCallbackArrays
{
    CallbackArray<GlobalCallback> initialize;
    CallbackArray<GlobalCallback> cleanup;
    CallbackArray<void (*)(ModuleCallbackArrays&)> afterRegistration;
    bool registered = false;
};
ModuleCallbackArrays& GetModuleCallbackArrays();
// Runs once: the static set-ups, then every after-registration function; sets the flag.
void RegisterModulesOnce(void (*registerLinkedModules)(ModuleCallbackArrays&));
// Every registered module's initialise function, then (at engine clean-up) its cleanup, in slot order.
void InitializeModules();
void CleanupModules();
