// Fuzz target of the matchmaking service's replies: byte 0 picks the response class (create, join,
// destroy or drop, list), the rest is the whole reply body, handed to the reply coroutine as a
// finished download's bytes. The JSON reader, the record readers, the named lists and the tokens
// they carry either give a response or null and a logged error, and the callback is called once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "ScriptApi/Networking/Match.h"

void LinkBindingUnits();
void LinkScriptApiUnits();

namespace
{
using namespace VeltoEngine::Networking::Match;
#define kFuzzImageName "Assembly-CSharp.dll"

// Must be set before Run, since GetData copies it out when the coroutine reads the download. Run
// also uses its length as the upper bound of a list.
std::string g_Body;

struct BodyDownload : WebDownload
{
    bool IsDone() const override { return true; }
    void Abort() override {}
    bool HasError() const override { return false; }
    std::string GetError() const override { return ""; }
    std::vector<uint8_t> GetData() const override { return std::vector<uint8_t>(g_Body.begin(), g_Body.end()); }
    std::string GetResponseHeaders() const override { return "Status: HTTP/1.1 200 OK\n"; }
};

struct FzReplies : ManagedObject
{
    // Static, so the counts outlive a run and Run has to reset both members. A null s_Last after a
    // call stands for a null response.
    static inline int s_Calls = 0;
    static inline ManagedObject* s_Last = nullptr;
    void Receive(Ref<ManagedObject> response)
    {
        ++s_Calls;
        s_Last = response.Get();
    }
};
ManagedClassRegistration<FzReplies> s_Replies(kFuzzImageName, "", "FzReplies",
                                              [](ManagedClassBuilder<FzReplies>& c) { c.Method("Receive", &FzReplies::Receive); });

template<typename T>
void Run(Ref<NetworkMatch> match, Ref<FzReplies> receiver)
{
    Ref<VeltoEngine::WWW> www = ManagedNew<VeltoEngine::WWW>();
    www->InitWWW(ManagedStringNew("http://127.0.0.1/reply"), nullptr, System::Array<Ref<ManagedString>>::New(0));
    // The same Receive serves every response class because it takes a plain ManagedObject; just
    // the delegate class changes with T.
    Ref<ResponseDelegate<T>> callback(static_cast<ResponseDelegate<T>*>(ManagedDelegateCreate(
        ManagedClassOf<ResponseDelegate<T>>(), receiver.Get(), ManagedClassFindMethod(receiver->m_Class, "Receive", 1))));
    FzReplies::s_Calls = 0;
    FzReplies::s_Last = nullptr;
    ManagedCoroutine routine = match->ProcessMatchResponse<T>(www, callback);
    int steps = 0;
    // A routine that ends on its first MoveNext leaves steps at 0, while one yield makes it 1 and
    // fails the check below. The limit of 4 keeps a routine that never ends from hanging the run.
    while (routine->MoveNext() && ++steps < 4)
    {
    }
    VELTO_FUZZ_CHECK(steps == 0, "a finished download is read in the first step");
    VELTO_FUZZ_CHECK(FzReplies::s_Calls == 1, "the callback is called once");
    // Null is an accepted outcome for a body that can't be read. The class check has to come
    // before the static_cast below, which tests nothing itself.
    if (FzReplies::s_Last)
        VELTO_FUZZ_CHECK(ManagedObjectIsInstance(FzReplies::s_Last, ManagedClassOf<T>()), "the response is of the asked class");
    if constexpr (std::is_same_v<T, ListMatchResponse>)
        if (auto* list = static_cast<ListMatchResponse*>(FzReplies::s_Last); list && list->success && list->matches)
            VELTO_FUZZ_CHECK(size_t(list->matches->get_Count()) <= g_Body.size(), "no list is longer than its text");
    www->Dispose();
}

Ref<NetworkMatch> g_Match;
Ref<FzReplies> g_Receiver;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    InstallDestroyObjectRules();
    QuietFuzzLog();
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    static char folder[] = "/tmp/velto-matchreplies-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName, kFuzzImageName});
    SetManagerPtrByIndex(kDelayedCallManagerSlot, Object::Produce<DelayedCallManager>());
    // Must be in place before the first InitWWW. The url is ignored, so the address given in Run
    // is never contacted.
    GetWebServices().createDownload = [](const std::string&, const uint8_t*, int, const WebHeaderMap&) -> WebDownload* {
        return new BodyDownload;
    };
    // The coroutine runs by hand: the component needs no game object.
    g_Match = ManagedNew<NetworkMatch>();
    g_Receiver = ManagedNew<FzReplies>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Byte 0 is needed for the choice of class; an input of one byte is still run, with an empty
    // body.
    if (size < 1)
        return 0;
    g_Body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    // The remainder lets any byte pick a class: 6 gives 2, a BasicResponse, and 7 gives 3, the
    // list.
    switch (data[0] % 4)
    {
    case 0: Run<CreateMatchResponse>(g_Match, g_Receiver); break;
    case 1: Run<JoinMatchResponse>(g_Match, g_Receiver); break;
    case 2: Run<BasicResponse>(g_Match, g_Receiver); break;
    default: Run<ListMatchResponse>(g_Match, g_Receiver); break;
    }
    return 0;
}
