// Cost of engine-message dispatch: one message broadcast to 10,000 game objects of five components
// each, through the class-by-message bit matrix, beside a plain virtual call per component and a
// call of each component's handler through a table by class; the broadcast and that last walk are
// also paired in every iteration.
#include <benchmark/benchmark.h>

#include "BenchPaired.h"

#include <cstdint>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

namespace
{
const int kGameObjects = 10000;
const int kComponentsPerObject = 5;
} // namespace

// The handlers of the bench classes by class, for the peer that calls them directly; outside the
// anonymous namespace, so that the compiler cannot know what the calls reach.
MessageHandlerFunction g_BenchHandlers[kComponentsPerObject];

namespace
{
enum
{
    kEditorExtension = 18,
    kComponent = 2,
    kFirstBenchClass = 200, // five component classes 200-204, unused by the engine's table
};

// A component of one of the five bench classes; the handlers count what reaches it.
class BenchComponent : public Object
{
public:
    explicit BenchComponent(int classID) : Object(MemoryLabel::BaseObject), m_ClassID(classID) {}
    int GetClassIDVirtual() const override { return m_ClassID; }
    virtual void OnMessage(int value) { m_Received += value; }
    int m_ClassID;
    int64_t m_Received = 0;
};

void CountingHandler(Object* receiver, int, MessageData& data)
{
    static_cast<BenchComponent*>(receiver)->m_Received += data.GetData<int32_t>();
}

struct ComponentEntry
{
    int32_t classID;
    Object* component;
};

struct BenchGameObject
{
    dynamic_array<ComponentEntry> components{MemoryLabel::BaseObject};
};

struct World
{
    std::vector<BenchComponent*> components;
    std::vector<BenchGameObject> gameObjects;

    World()
    {
        GetMemoryManager().ThreadInitialize(0);
        RunStaticSetups();
        CreateObjectRegistry();
        Object::RegisterClass();
        Object::RegisterClass(kEditorExtension, 0, "EditorExtension", 8, nullptr, false);
        Object::RegisterClass(kComponent, kEditorExtension, "Component", 8, nullptr, false);
        for (int i = 0; i < kComponentsPerObject; ++i)
            Object::RegisterClass(kFirstBenchClass + i, kComponent, "BenchComponent", int(sizeof(BenchComponent)),
                                  nullptr, false);
        RegisterAllClasses();
        CreateMessageHandler();
        // Every class handles "OnTransformChanged"; only the first handles "OnLayersChanged",
        // through the base so the inherited path is what is measured.
        for (int i = 0; i < kComponentsPerObject; ++i)
        {
            RegisterMessageHandler(kFirstBenchClass + i, kOnTransformChanged, &CountingHandler, kMessageDataInt);
            g_BenchHandlers[i] = &CountingHandler;
        }
        RegisterMessageHandler(kComponent, kOnLayersChanged, &CountingHandler, 0);
        RegisterMessageHandler(kFirstBenchClass + 1, kOnLayersChanged, nullptr, 0);
        InitializeMessageHandlerClasses();

        gameObjects.resize(kGameObjects);
        for (BenchGameObject& gameObject : gameObjects)
        {
            for (int i = 0; i < kComponentsPerObject; ++i)
            {
                BenchComponent* component = new (AllocateWithLabel(sizeof(BenchComponent), 16, MemoryLabel::BaseObject))
                    BenchComponent(kFirstBenchClass + i);
                Object::AllocateInstanceID(component);
                components.push_back(component);
                gameObject.components.push_back(ComponentEntry{component->m_ClassID, component});
            }
        }
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

// One broadcast of the message to every game object's components through the message table.
void BroadcastOnce(World& world, const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    MessageData data;
    data.SetData(int32_t(1));
    for (BenchGameObject& gameObject : world.gameObjects)
        handler.SendToComponents(gameObject.components, &ComponentEntry::classID, &ComponentEntry::component, message,
                                 data);
}

void Broadcast(benchmark::State& state, const MessageIdentifier& message)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        BroadcastOnce(world, message);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGameObjects * kComponentsPerObject);
    state.counters["per_game_object"] = benchmark::Counter(double(state.iterations()) * kGameObjects,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every component handles the message.
void BM_BroadcastHandledByAll(benchmark::State& state)
{
    Broadcast(state, kOnTransformChanged);
}
BENCHMARK(BM_BroadcastHandledByAll)->Unit(benchmark::kMicrosecond);

// Four of five components handle it through their base class's handler.
void BM_BroadcastHandledByInheritance(benchmark::State& state)
{
    Broadcast(state, kOnLayersChanged);
}
BENCHMARK(BM_BroadcastHandledByInheritance)->Unit(benchmark::kMicrosecond);

// No component handles it: one bit test per component.
void BM_BroadcastHandledByNone(benchmark::State& state)
{
    Broadcast(state, kOnApplicationPause);
}
BENCHMARK(BM_BroadcastHandledByNone)->Unit(benchmark::kMicrosecond);

// The same walk with a virtual call per component instead of the table.
void BM_VirtualCallPerComponent(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        for (BenchGameObject& gameObject : world.gameObjects)
            for (uint64_t i = 0; i < gameObject.components.size(); ++i)
                static_cast<BenchComponent*>(gameObject.components[i].component)->OnMessage(1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGameObjects * kComponentsPerObject);
}
BENCHMARK(BM_VirtualCallPerComponent)->Unit(benchmark::kMicrosecond);

// Peer doing the call the table must make. The virtual call above compiles to an inlined add,
// since every class of this file is known to the compiler; the table reaches each component through
// its class's registered handler, a call that cannot be inlined. This walk makes that call, through
// a table of handlers by class read at run time, without the bit test.
void CallHandlersOnce(World& world)
{
    MessageData data;
    data.SetData(int32_t(1));
    for (BenchGameObject& gameObject : world.gameObjects)
        for (uint64_t i = 0; i < gameObject.components.size(); ++i)
        {
            const ComponentEntry& entry = gameObject.components[i];
            g_BenchHandlers[entry.classID - kFirstBenchClass](entry.component, kOnTransformChanged.messageID, data);
        }
}

void BM_HandlerCallPerComponent(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        CallHandlersOnce(world);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGameObjects * kComponentsPerObject);
}
BENCHMARK(BM_HandlerCallPerComponent)->Unit(benchmark::kMicrosecond);

// The broadcast handled by all and the handler-call walk in every iteration, so that their ratio
// holds while the machine's speed drifts.
void BM_BroadcastPairedWithHandlerCalls(benchmark::State& state)
{
    World& world = GetWorld();
    RunPaired(
        state, "vs_handler_calls", [&] { BroadcastOnce(world, kOnTransformChanged); },
        [&] { CallHandlersOnce(world); });
}
BENCHMARK(BM_BroadcastPairedWithHandlerCalls)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
