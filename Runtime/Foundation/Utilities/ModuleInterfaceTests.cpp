// Tests of the module-interface table with null slots and two tiny fake modules.
#include "Runtime/Foundation/Utilities/ModuleInterface.h"

#include <gtest/gtest.h>

namespace
{
// Fake modules behind two slots. The interfaces belong to their modules, which this test program
// does not link; a slot only holds the pointer, so the fakes are published under the interface
// types without defining them.
struct FakePhysicsModule
{
    // A value to read back through the slot, showing that the pointer still reaches this object.
    int gravityAxis = 1;
};
struct FakeAudioModule
{
    bool paused = true;
};

// One row for each settable slot, with the interface type erased to void* so that slots of
// different types can be walked in one loop.
struct Accessor
{
    const char* name;
    void* (*get)();
    void (*set)(void*);
};

// The lambdas capture nothing, so they convert to the plain function pointers of Accessor. The
// casts through void* work on interfaces that are only declared.
#define VELTO_ACCESSOR(Type, Name) \
    {#Name, [] { return static_cast<void*>(Get##Name()); }, [](void* p) { Set##Name(static_cast<Type*>(p)); }}

// The setter test counts on nine rows here; a new settable slot needs a row and a larger count
// there.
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

// These slots have no setter, so they are kept apart and only checked for null.
void* (*const kReservedGetters[])() = {&GetModuleInterfaceSlot2, &GetModuleInterfaceSlot8, &GetModuleInterfaceSlot10,
                                       &GetModuleInterfaceSlot11, &GetModuleInterfaceSlot13};

void ExpectEverySlotNull()
{
    for (const Accessor& slot : kFilledSlots)
        EXPECT_EQ(slot.get(), nullptr) << slot.name;
    for (auto get : kReservedGetters)
        EXPECT_EQ(get(), nullptr);
}

// The table is one global shared by the tests of this program, so this holds only while no earlier
// test leaves a slot filled.
TEST(ModuleInterfaceTest, EverySlotIsNullBeforeModulesStart)
{
    ExpectEverySlotNull();
}

TEST(ModuleInterfaceTest, PublishedModulesAreReachedThroughTheirSlotUntilShutdown)
{
    FakePhysicsModule physics;
    FakeAudioModule audio;
    // The interfaces are incomplete types unrelated to the fakes, so only reinterpret_cast can
    // convert between them.
    SetIPhysics(reinterpret_cast<IPhysics*>(&physics));
    SetIAudio(reinterpret_cast<IAudio*>(&audio));
    // An assertion rather than an expectation, so a wrong pointer ends the test before the next
    // line reads through it.
    ASSERT_EQ(reinterpret_cast<FakePhysicsModule*>(GetIPhysics()), &physics);
    EXPECT_EQ(reinterpret_cast<FakePhysicsModule*>(GetIPhysics())->gravityAxis, 1);
    ASSERT_EQ(reinterpret_cast<FakeAudioModule*>(GetIAudio()), &audio);
    EXPECT_TRUE(reinterpret_cast<FakeAudioModule*>(GetIAudio())->paused);
    EXPECT_EQ(GetIRaycast(), nullptr);
    EXPECT_EQ(GetModuleInterfaceSlot11(), nullptr);

    // The fakes live on this function's stack, so the slots are emptied before they go away.
    SetIAudio(nullptr);
    SetIPhysics(nullptr);
    ExpectEverySlotNull();
}

TEST(ModuleInterfaceTest, EachSetterFillsOnlyItsOwnSlot)
{
    // Only the nine distinct addresses matter; nothing is read through them.
    char objects[9];
    for (int i = 0; i < 9; ++i)
        kFilledSlots[i].set(&objects[i]);
    // Reading starts after all nine slots are set, so a setter that wrote into another row's slot
    // would show as a wrong address.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(kFilledSlots[i].get(), &objects[i]) << kFilledSlots[i].name;
    for (auto get : kReservedGetters)
        EXPECT_EQ(get(), nullptr);
    for (const Accessor& slot : kFilledSlots)
        slot.set(nullptr);
    ExpectEverySlotNull();
}
}
