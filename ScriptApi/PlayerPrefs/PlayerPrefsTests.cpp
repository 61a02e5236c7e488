/*
 * Runs the script-side preferences against the real store, pointed at a file in a temporary
 * folder, so the user's own preferences stay untouched. The fixture moves the store there before a
 * test and away again before the folder is deleted. The tests cover type mismatches, defaults,
 * deletion, addition and null text.
 */
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

#include <filesystem>
#include <stdlib.h>

#include "Platform/Shell/ShellUserDefaults.h"
#include "Runtime/Bindings/BindingsTestSupport.h"

using namespace ScriptApiTesting;
using VeltoEngine::PlayerPrefs;

namespace
{
class PlayerPrefsTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velto-scriptapi-prefs-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        ShellUserDefaults::Standard().SetPath(m_Folder + "/test.prefs");
    }
    void TearDown() override
    {
        // The store is moved off the test's file before the folder goes.
        ShellUserDefaults::Standard().SetPath(m_Folder + "/unused.prefs");
        std::filesystem::remove_all(m_Folder);
        ScriptApiTest::TearDown();
    }
    static Ref<ManagedString> Text(const char* text) { return ManagedStringNew(text); }
    static std::string Cpp(Ref<ManagedString> text) { return ManagedStringToCpp(text.Get()).c_str(); }

    std::string m_Folder;
};

TEST_F(PlayerPrefsTest, AValueReadsBackOnlyAsItsOwnTypeAndOtherTypesGiveTheDefault)
{
    PlayerPrefs::SetInt(Text("k"), 5);
    // The key holds the integer 5. Nothing is converted, so reading it as a float gives the
    // caller's default.
    EXPECT_EQ(PlayerPrefs::GetFloat(Text("k"), 2.5f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("k")), 5);
    EXPECT_EQ(Cpp(PlayerPrefs::GetString(Text("k"), Text("fallback"))), "fallback");
    EXPECT_EQ(Cpp(PlayerPrefs::GetString(Text("k"))), "");
    EXPECT_TRUE(PlayerPrefs::HasKey(Text("k")));

    PlayerPrefs::SetFloat(Text("f"), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("f"), -3), -3);
    EXPECT_EQ(PlayerPrefs::GetFloat(Text("f")), 0.75f);
    PlayerPrefs::SetString(Text("s"), Text("golf"));
    EXPECT_EQ(Cpp(PlayerPrefs::GetString(Text("s"))), "golf");
    EXPECT_EQ(PlayerPrefs::GetInt(Text("s")), 0);

    // Deleting a missing key does nothing; a deleted key reads as the default.
    PlayerPrefs::DeleteKey(Text("missing"));
    PlayerPrefs::DeleteKey(Text("k"));
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("k")));
    EXPECT_EQ(PlayerPrefs::GetInt(Text("k"), 9), 9);

    // An addition starts from 0 when the key is missing or holds another type.
    EXPECT_EQ(PlayerPrefs::AddInt(Text("k"), 2), 2);
    EXPECT_EQ(PlayerPrefs::AddInt(Text("k"), -5), -3);
    EXPECT_EQ(PlayerPrefs::AddInt(Text("s"), 1), 1);
    // The addition replaced the text "golf" with the integer 1.
    EXPECT_EQ(PlayerPrefs::GetInt(Text("s")), 1);
}

TEST_F(PlayerPrefsTest, ANullKeyOrValueIsTheEmptyText)
{
    PlayerPrefs::SetString(nullptr, nullptr);
    EXPECT_TRUE(PlayerPrefs::HasKey(Text("")));
    // The empty key exists with an empty value, so the default "d" is not used.
    EXPECT_EQ(Cpp(PlayerPrefs::GetString(Text(""), Text("d"))), "");
    // Here the key is missing, and a null default comes back as empty text.
    EXPECT_EQ(Cpp(PlayerPrefs::GetString(Text("none"), nullptr)), "");
}

TEST(PlayerPrefsCallsTest, EveryCallIsRegistered)
{
    ExpectInternalCallsOfClass("PlayerPrefs", {"TrySetInt", "TrySetFloat", "TrySetSetString", "GetInt", "GetFloat",
                                               "GetString", "HasKey", "DeleteKey"});
}
}
