// The registered internal calls against the script API's table of classes.
#include "Runtime/Bindings/BindingsTestSupport.h"

using namespace ScriptApiTesting;

// Guards the table of registered internal calls from two sides: a tally per class held against the
// expected counts, and exact name lists for a few core classes.
TEST(InternalCallTable, EveryRegisteredCallBelongsToAKnownClassWithinItsCount)
{
    std::map<std::string, int> perClass;
    for (const std::string& name : AllInternalCalls())
    {
        // Stops the test at the first name without a separator, before the class part is taken
        // from it.
        ASSERT_NE(name.find("::"), std::string::npos) << name;
        // Project additions are left out of the tally, so they cannot push a class over its count.
        if (std::find(ProjectAdditions().begin(), ProjectAdditions().end(), name) == ProjectAdditions().end())
            ++perClass[ClassOfInternalCall(name)];
    }
    for (const auto& [className, count] : perClass)
    {
        const int expected = ExpectedCallCount(className);
        EXPECT_GE(expected, 0) << className << " is no script-side class with internal calls";
        // The count is an upper bound: a class with 10 expected calls passes with 7 registered and
        // fails with 11.
        EXPECT_LE(count, expected) << className;
    }
}

TEST(InternalCallTable, ObjectCalls)
{
    // Adding or renaming a call of this class means updating this list too.
    ExpectInternalCallsOfClass("Object", {"get_name", "set_name", "set_hideFlags", "ToString", "Destroy", "DestroyImmediate",
                                          "DontDestroyOnLoad", "Internal_CloneSingle",
                                          "INTERNAL_CALL_Internal_InstantiateSingle", "FindObjectsOfType"});
}

TEST(InternalCallTable, ScriptComponentCalls)
{
    ExpectInternalCallsOfClass("MonoBehaviour", {"StartCoroutine_Auto", "StartCoroutine", "StopCoroutine",
                                                 "StopCoroutineViaEnumerator_Auto", "StopCoroutine_Auto",
                                                 "StopAllCoroutines", "Invoke", "CancelInvoke"});
    ExpectInternalCallsOfClass("Coroutine", {"ReleaseCoroutine"});
}
