// Managed runtime: methods found by name and exact parameter classes, and classes by type name.
#include <gtest/gtest.h>

#include "Platform/Managed/ManagedTestClasses.h"

namespace
{
TEST(ManagedMethodLookupTest, ParametersMustMatchExactlyAndTheFlagsChooseInstanceOrStatic)
{
    ManagedClass* player = ManagedClassOf<TestPlayer>();
    ManagedClass* int32 = ManagedCorlib().int32;
    ManagedMethod* ping = ManagedClassFindMethodWithParameters(player, "Ping", &int32, 1, 52);
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->m_Class, player);
    // The base's parameterless form is found through the bases unless only the class is asked.
    ManagedMethod* basePing = ManagedClassFindMethodWithParameters(player, "Ping", nullptr, 0, 52);
    ASSERT_NE(basePing, nullptr);
    EXPECT_EQ(basePing->m_Class, ManagedClassOf<TestBase>());
    EXPECT_EQ(ManagedClassFindMethodWithParameters(player, "Ping", nullptr, 0, 52 | 2), nullptr);
    // Another parameter class, a static method under instance flags, or an unknown name: nothing.
    ManagedClass* single = ManagedCorlib().single;
    EXPECT_EQ(ManagedClassFindMethodWithParameters(player, "Ping", &single, 1, 52), nullptr);
    EXPECT_EQ(ManagedClassFindMethodWithParameters(player, "Twice", &int32, 1, 52), nullptr);
    EXPECT_NE(ManagedClassFindMethodWithParameters(player, "Twice", &int32, 1, 8 | 16), nullptr);
    EXPECT_EQ(ManagedClassFindMethodWithParameters(player, "Nothing", nullptr, 0, 52), nullptr);
    EXPECT_EQ(ManagedClassFindMethodWithParameters(player, nullptr, nullptr, 0, 52), nullptr);
}

TEST(ManagedMethodLookupTest, TypeNamesResolveWithOrWithoutTheirAssemblyAndNeverRaise)
{
    EXPECT_EQ(ManagedFindClassByTypeName("Game.TestPlayer, Assembly-CSharp, Version=1.0.0.0, Culture=neutral"),
              ManagedClassOf<TestPlayer>());
    EXPECT_EQ(ManagedFindClassByTypeName("System.Int32, mscorlib"), ManagedCorlib().int32);
    EXPECT_EQ(ManagedFindClassByTypeName("System.Int32"), ManagedCorlib().int32);
    EXPECT_EQ(ManagedFindClassByTypeName("VeltoEngine.Object, VeltoEngine"), ManagedClassOf<VeltoEngine::Object>());
    EXPECT_EQ(ManagedFindClassByTypeName("System.Int32,"), ManagedCorlib().int32);
    EXPECT_EQ(ManagedFindClassByTypeName("Game.TestPlayer"), ManagedClassOf<TestPlayer>());
    for (const char* name : {"", ",", "No.Such.Type", "Game.TestPlayer, NoSuchAssembly", " , mscorlib", "System.Int32, VeltoEngine"})
        EXPECT_EQ(ManagedFindClassByTypeName(name), nullptr) << name;
    EXPECT_EQ(ManagedFindClassByTypeName(nullptr), nullptr);
}
}
