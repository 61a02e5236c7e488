// The class system and the engine's optional modules started in engine order, for test programs,
// fuzz targets and benchmarks that run without the player: classes registered, the linked
// modules registered and created, then the class initialisations (the 2D world is made there,
// with the module's interface) and the message table.
#pragma once

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Physics2D/Physics2DRegistration.h"

void RegisterClass_TimeManager();

// Keeps every class of the 2D module (and the time manager its step reads) linked into a program
// that makes them by class identifier.
inline void LinkPhysics2DClasses()
{
    KeepRegistrationsLinked({&RegisterClass_Physics2DSettings, &RegisterClass_PhysicsMaterial2D,
                             &RegisterClass_Rigidbody2D, &RegisterClass_Collider2D,
                             &RegisterClass_BoxCollider2D, &RegisterClass_CircleCollider2D,
                             &RegisterClass_EdgeCollider2D, &RegisterClass_PolygonCollider2D,
                             &RegisterClass_TimeManager,
                             &RegisterModule_Physics2D});
}

// beforeMessages runs after the classes registered their message handlers and before the
// message table is built (test programs add handlers of their own there).
inline void StartClassSystemWithModules(void (*beforeMessages)() = nullptr)
{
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
    if (beforeMessages)
        beforeMessages();
    InitializeMessageHandlerClasses();
}

// Shutdown in engine order: the class clean-ups, then the modules' destruction callbacks.
inline void StopClassSystemWithModules()
{
    CleanupAllClasses();
    CleanupModules();
    RunStaticTeardowns();
}
