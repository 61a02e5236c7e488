#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Filters/Scene/GlobalCallbacks.h"

namespace
{
std::vector<std::string> gModuleCalls;

void LinkModules(ModuleCallbackArrays& modules)
{
    gModuleCalls.push_back("register");
    modules.initialize.Register([] { gModuleCalls.push_back("init a"); });
    modules.cleanup.Register([] { gModuleCalls.push_back("cleanup a"); });
    modules.initialize.Register([] { gModuleCalls.push_back("init b"); });
    modules.cleanup.Register([] { gModuleCalls.push_back("cleanup b"); });
    modules.afterRegistration.Register([](ModuleCallbackArrays& table) {
        gModuleCalls.push_back(table.registered ? "after, flag set" : "after");
    });
}
} // namespace

TEST(ModuleCallbackArraysTest, ModulesRegisterOnceAndRunInRegistrationOrder)
{
    RegisterModulesOnce(&LinkModules);
    RegisterModulesOnce(&LinkModules);
    EXPECT_TRUE(GetModuleCallbackArrays().registered);
    InitializeModules();
    CleanupModules();
    EXPECT_EQ((std::vector<std::string>{"register", "after", "init a", "init b", "cleanup a", "cleanup b"}),
              gModuleCalls);
}
