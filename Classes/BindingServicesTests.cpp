// The running player's services table for the script API's bindings.
#include <gtest/gtest.h>

#include "Classes/ClassesTestSupport.h"
#include "Classes/ScreenManager.h"
#include "Classes/TouchTable.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Bindings/CoreBindingsModule.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"

TEST(BindingServices, TheStartedPlayerHandsTheShellsStateToTheBindings)
{
    const BindingServices& services = GetBindingServices();
    ASSERT_NE(services.getTouchCount, nullptr);
    EXPECT_EQ(services.getTouchCount(), GetTouchCount());
    BindingTouch touch;
    EXPECT_FALSE(services.getTouch(GetTouchCount(), touch));
    EXPECT_EQ(services.getScreenWidth(), GetScreenManager().GetWidth());
    EXPECT_EQ(services.getScreenHeight(), GetScreenManager().GetHeight());

    const bool wasEnabled = services.isOrientationEnabled(2);
    services.setOrientationEnabled(2, !wasEnabled);
    EXPECT_EQ(GetScreenManager().IsOrientationEnabled(2), !wasEnabled);
    services.setOrientationEnabled(2, wasEnabled);
    // Orientations outside 1-4 name no bit.
    const uint32_t mask = GetScreenManager().GetAutorotationMask();
    services.setOrientationEnabled(0, true);
    services.setOrientationEnabled(5, true);
    EXPECT_EQ(GetScreenManager().GetAutorotationMask(), mask);
}

TEST(BindingServices, TheCoreBindingsAreTheFirstModuleOfTheTable)
{
    const ModuleCallbackArrays& modules = GetModuleCallbackArrays();
    EXPECT_TRUE(modules.registered);
    EXPECT_EQ(modules.cleanup.GetSlot(0), &CleanupCoreBindings);
    EXPECT_EQ(modules.afterRegistration.GetSlot(0), &CoreBindingsRegistered);
    // The linked optional modules follow.
    EXPECT_NE(modules.cleanup.GetSlot(1), nullptr);
    // A test's static registration may come first in the initialise array: the core bindings'
    // callback is there once.
    int initializeSlots = 0;
    for (int i = 0; i < CallbackArray<GlobalCallback>::kSlotCount; ++i)
        initializeSlots += modules.initialize.GetSlot(i) == &InitializeCoreBindings;
    EXPECT_EQ(initializeSlots, 1);
}
