// Start-up shared by the benchmarks of game objects and behaviours: the class system and the
// message table as the player starts them, and game objects made with one component each.
#pragma once

#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

// registerOwnClasses adds the benchmark's classes before the registry closes; registerMessages
// adds its handlers before the message table is built. Call once per program.
inline void StartBenchEngine(void (*registerOwnClasses)(), void (*registerMessages)() = nullptr)
{
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    RegisterLinkedClasses();
    registerOwnClasses();
    RegisterAllClasses();
    GameObject::InitializeClass();
    CreateMessageHandler();
    if (registerMessages)
        registerMessages();
    InitializeMessageHandlerClasses();
}

// count game objects with a Transform and a component of class T (registered as className).
template<class T>
std::vector<T*> MakeBenchComponents(const char* className, int count)
{
    std::vector<T*> components;
    for (int i = 0; i < count; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("b", "Transform", className, nullptr);
        components.push_back(go.QueryComponent<T>());
    }
    return components;
}
