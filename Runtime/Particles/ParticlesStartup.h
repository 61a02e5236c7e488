// The class system and the particle module started in engine order, for test programs, fuzz
// targets and benchmarks that run without the player.
#pragma once

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

void RegisterClass_TimeManager();
void RegisterClass_QualitySettings();
void RegisterClass_Mesh();

// Keeps the particle system, the module, and the managers its step reads linked into the program.
inline void LinkParticleClasses()
{
    KeepRegistrationsLinked({&RegisterClass_ParticleSystem, &RegisterClass_ParticleSystemRenderer, &RegisterClass_TimeManager, &RegisterClass_QualitySettings,
                             &RegisterClass_Mesh, &RegisterModule_ParticleSystem});
}

// Classes registered, the linked modules registered and created, the class initialisations (the
// particle manager is made there) and the message table, as engine start-up runs them; extra
// message handlers (a test's recorders) are registered by beforeMessageTable.
inline void StartParticleClassSystem(void (*beforeMessageTable)() = nullptr)
{
    LinkParticleClasses();
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    CreateMessageHandler();
    RegisterLinkedClasses();
    RegisterEngineRenamedFields();
    RegisterBasicConversions();
    RegisterAllClasses();
    RegisterLinkedModules();
    InitializeModules();
    InitializeAllClasses();
    if (beforeMessageTable)
        beforeMessageTable();
    InitializeMessageHandlerClasses();
}

inline void StopParticleClassSystem()
{
    CleanupAllClasses();
    CleanupModules();
    RunStaticTeardowns();
}
