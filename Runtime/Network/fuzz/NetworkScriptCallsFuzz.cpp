// Fuzz target of a remote call's parameters decoded for a script method: the first byte picks the
// method (every parameter coding, arrays included), the rest are the peer's parameter bits.
// Checks: a refusal says why and runs nothing, and a call that runs consumed no more bits than
// the input held.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/ScriptingFolderStartup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Network/NetworkScriptCalls.h"
#include "ScriptApi/Networking/LegacyNetwork.h"
#include "ScriptApi/ScriptApiUnit.h"

#define kFuzzImageName "NetworkFuzz.dll"

namespace
{
// Set to zero before each input and raised by every method below, so the checks can tell whether
// the call ran, and how often.
int g_Calls = 0;

// The signatures are what matters here: they decide how the parameter bits are decoded, and the
// bodies only count the call.
struct FuzzCalls : ManagedObject
{
    void Values(int32_t, float, bool, Ref<ManagedString>, VeltoEngine::Vector3, VeltoEngine::Quaternion, VeltoEngine::NetworkViewID,
                VeltoEngine::NetworkPlayer, VeltoEngine::NetworkMessageInfo)
    {
        ++g_Calls;
    }
    void Arrays(Ref<System::Array<int32_t>>, Ref<System::Array<Ref<ManagedString>>>, Ref<System::Array<VeltoEngine::Vector3>>,
                Ref<System::Array<bool>>)
    {
        ++g_Calls;
    }
    void ViewIDs(Ref<System::Array<VeltoEngine::NetworkViewID>>, Ref<System::Array<float>>) { ++g_Calls; }
    void Unsupported(double) { ++g_Calls; }
};
// The names must match those in kMethods, which finds its methods by these strings; "Missing" is
// left unregistered to cover a failed lookup.
ManagedClassRegistration<FuzzCalls> s_FuzzCalls(kFuzzImageName, "", "FuzzCalls", [](ManagedClassBuilder<FuzzCalls>& c) {
    c.Method("Values", &FuzzCalls::Values)
        .Method("Arrays", &FuzzCalls::Arrays)
        .Method("ViewIDs", &FuzzCalls::ViewIDs)
        .Method("Unsupported", &FuzzCalls::Unsupported);
});

char g_Folder[] = "/tmp/velto-fuzz-networkscriptcalls-XXXXXX";
ScriptingGCHandle g_Instance = 0;

void RemoveFolder()
{
    // The images are unlinked first because rmdir removes only an empty folder.
    for (const char* image : {kManagedEngineImageName, kFuzzImageName})
        unlink((std::string(g_Folder) + "/" + image).c_str());
    rmdir(g_Folder);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    LinkScriptApiUnits();
    StartScriptingInNewFolder(g_Folder, {kManagedEngineImageName, kFuzzImageName});
    atexit(&RemoveFolder);
    // The handle keeps this one instance alive across inputs; the target is fetched through it
    // again for each call.
    g_Instance = ScriptingGCHandleNew(ScriptingObjectNew(FindScriptingClass(kFuzzImageName, "", "FuzzCalls")));
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kMethods[] = {"Values", "Arrays", "ViewIDs", "Unsupported", "Missing"};
    // The modulus must equal the number of names: a first byte of 7 gives 2, "ViewIDs".
    const char* method = kMethods[data[0] % 5];
    // The limit is in bits: a 4-byte input leaves 24 for the parameters, and a 1-byte input leaves
    // an empty stream.
    BitStream parameters(data + 1, size - 1, uint64_t(size - 1) * 8);
    NetworkMessageInfo info;
    std::string error;
    g_Calls = 0;
    const NetworkScriptCallResult result =
        InvokeNetworkScriptCall(ScriptingGCHandleGetTarget(g_Instance), 0, method, parameters, info, error);
    // Each of the first two checks reads as "if this result, then this condition", so other
    // results pass them untouched. The bound on the read offset holds for every result.
    VELTO_FUZZ_CHECK(result != kNetworkScriptCallBadParameters || (!error.empty() && g_Calls == 0), "a refusal ran the method or said nothing");
    VELTO_FUZZ_CHECK(result != kNetworkScriptCallDone || g_Calls == 1, "a decoded call did not run once");
    VELTO_FUZZ_CHECK(parameters.GetReadOffset() <= uint64_t(size - 1) * 8, "read beyond the input");
    return 0;
}
