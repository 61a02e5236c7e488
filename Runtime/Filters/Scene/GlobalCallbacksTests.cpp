/*
 * Checks the module life cycle by logging each callback as a string and comparing the whole
 * sequence at the end. The module table and the log are both global.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Filters/Scene/GlobalCallbacks.h"

namespace
{
std::vector<std::string> g_ModuleCalls;

void LinkModules(ModuleCallbackArrays& modules)
{
    g_ModuleCalls.push_back("register");
    modules.initialize.Register([] { g_ModuleCalls.push_back("init a"); });
    modules.cleanup.Register([] { g_ModuleCalls.push_back("cleanup a"); });
    modules.initialize.Register([] { g_ModuleCalls.push_back("init b"); });
    modules.cleanup.Register([] { g_ModuleCalls.push_back("cleanup b"); });
    // Logs a different string if the flag is already set, which pins down that it is set after
    // these calls.
    modules.afterRegistration.Register([](ModuleCallbackArrays& table) {
        g_ModuleCalls.push_back(table.registered ? "after, flag set" : "after");
    });
}
} // namespace

TEST(ModuleCallbackArraysTest, ModulesRegisterOnceAndRunInRegistrationOrder)
{
    RegisterModulesOnce(&LinkModules);
    // A repeated call must add nothing, or the log would hold a second "register".
    RegisterModulesOnce(&LinkModules);
    EXPECT_TRUE(GetModuleCallbackArrays().registered);
    InitializeModules();
    CleanupModules();
    EXPECT_EQ((std::vector<std::string>{"register", "after", "init a", "init b", "cleanup a", "cleanup b"}),
              g_ModuleCalls);
}
