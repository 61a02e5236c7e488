// Tests of the module-interface table with null slots and two tiny fake modules.
#include "Runtime/Foundation/Utilities/ModuleInterface.h"

#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// Minimal stand-ins for two interfaces; the real ones belong to their modules, which this test
// program does not link.
class IPhysics
{
public:
    virtual ~IPhysics() {}
    virtual int GetGravityAxis() const = 0;
};
class IAudio
{
public:
    virtual ~IAudio() {}
    virtual bool IsPaused() const = 0;
};

namespace
{
class FakePhysicsModule : public IPhysics
{
public:
    int GetGravityAxis() const override { return 1; }
};
class FakeAudioModule : public IAudio
{
public:
    bool IsPaused() const override { return true; }
};

void CreateFakePhysicsModule() { SetIPhysics(VELTO_NEW(FakePhysicsModule, MemoryLabel::Physics)()); }
void DestroyFakePhysicsModule()
{
    IPhysics* module = GetIPhysics();
    VELTO_DELETE(module, MemoryLabel::Physics);
    SetIPhysics(nullptr);
}
void CreateFakeAudioModule() { SetIAudio(VELTO_NEW(FakeAudioModule, MemoryLabel::Audio)()); }
void DestroyFakeAudioModule()
{
    IAudio* module = GetIAudio();
    VELTO_DELETE(module, MemoryLabel::Audio);
    SetIAudio(nullptr);
}

struct Accessor
{
    const char* name;
    void* (*get)();
    void (*set)(void*);
};

#define VELTO_ACCESSOR(Type, Name) \
    {#Name, [] { return static_cast<void*>(Get##Name()); }, [](void* p) { Set##Name(static_cast<Type*>(p)); }}

const Accessor kFilledSlots[] = {
    VELTO_ACCESSOR(IAnimationStateNetworkProvider, IAnimationStateNetworkProvider),
    VELTO_ACCESSOR(IAnimation, IAnimation),
    VELTO_ACCESSOR(IRealtimeGI, IRealtimeGI),
    VELTO_ACCESSOR(IPhysics2D, IPhysics2D),
    VELTO_ACCESSOR(IPhysics, IPhysics),
    VELTO_ACCESSOR(TextRendering::ITextRendering, ITextRendering),
    VELTO_ACCESSOR(IRaycast, IRaycast),
    VELTO_ACCESSOR(IAudio, IAudio),
    VELTO_ACCESSOR(IParticleSystem, IParticleSystem),
};

void* (*const kReservedGetters[])() = {&GetModuleInterfaceSlot2, &GetModuleInterfaceSlot8, &GetModuleInterfaceSlot10,
                                       &GetModuleInterfaceSlot11, &GetModuleInterfaceSlot13};

void ExpectEverySlotNull()
{
    for (const Accessor& slot : kFilledSlots)
        EXPECT_EQ(slot.get(), nullptr) << slot.name;
    for (auto get : kReservedGetters)
        EXPECT_EQ(get(), nullptr);
}

TEST(ModuleInterfaceTest, EverySlotIsNullBeforeModulesStart)
{
    ExpectEverySlotNull();
}

TEST(ModuleInterfaceTest, PublishedModulesAreReachedThroughTheirSlotUntilShutdown)
{
    CreateFakePhysicsModule();
    CreateFakeAudioModule();
    ASSERT_NE(GetIPhysics(), nullptr);
    EXPECT_EQ(GetIPhysics()->GetGravityAxis(), 1);
    ASSERT_NE(GetIAudio(), nullptr);
    EXPECT_TRUE(GetIAudio()->IsPaused());
    EXPECT_EQ(GetIRaycast(), nullptr);
    EXPECT_EQ(GetModuleInterfaceSlot11(), nullptr);

    DestroyFakeAudioModule();
    DestroyFakePhysicsModule();
    ExpectEverySlotNull();
}

TEST(ModuleInterfaceTest, EachSetterFillsOnlyItsOwnSlot)
{
    char objects[9];
    for (int i = 0; i < 9; ++i)
        kFilledSlots[i].set(&objects[i]);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(kFilledSlots[i].get(), &objects[i]) << kFilledSlots[i].name;
    for (auto get : kReservedGetters)
        EXPECT_EQ(get(), nullptr);
    for (const Accessor& slot : kFilledSlots)
        slot.set(nullptr);
    ExpectEverySlotNull();
}
}
