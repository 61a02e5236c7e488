// Fuzz target of stored persistent event calls and of web download requests. Byte 0 picks the
// input: 0 a script object holding events read from the stream form, 1 the same through a
// converting read over the object's own tree, 2 a download request (url, flat header array, post
// data). A read event is invoked: every stored call binds to its method or is skipped, and the
// invocation leaves no executing calls behind. A request reaches the download layer with its
// headers paired (none with a line break) and the engine's version header exactly on web urls.
//
// VELTO_PERSISTENTCALLS_SEEDS=<folder> writes the seed corpus there and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "ScriptApi/Events/Events.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Web/Web.h"

// Drives two script-facing paths from raw bytes: stored events, which are read into a holder and
// then invoked, and download requests, whose outcome is compared with a separately computed one.
// The start-up code makes the shared listener, the type tree for converting reads and the hook
// that records each request, so it has to run before any input or seed. Script errors are turned
// into class names by Raised, which lets the checks tell an expected error from a wrong one. The
// seed writer uses the same holder and transfer code, so its files match what the readers expect.
void LinkBindingUnits();
void LinkScriptApiUnits();

namespace
{
#define kFuzzImageName "Assembly-CSharp.dll"
using namespace VeltoEngine::Events;

// The stored calls' target: one method per listener mode, and one that raises.
struct FzListener : VeltoEngine::MonoBehaviour
{
    static inline int s_Calls = 0;
    void OnVoid() { ++s_Calls; }
    void OnFloat(float) { ++s_Calls; }
    void OnInt(int32_t) { ++s_Calls; }
    void OnText(Ref<ManagedString>) { ++s_Calls; }
    void OnBool(bool) { ++s_Calls; }
    void OnObject(Ref<VeltoEngine::Object>) { ++s_Calls; }
    // Raises the one error class that Invoke accepts, which shows that the executing calls are
    // cleared even when a listener throws.
    void Fail() { ManagedRaiseArgument("listener failed"); }
};
// Stored calls name their method by text, so these strings are what a call can bind to. The seeds
// rely on them too.
ManagedClassRegistration<FzListener, VeltoEngine::MonoBehaviour> s_Listener(
    kFuzzImageName, "", "FzListener", [](ManagedClassBuilder<FzListener>& c) {
        c.Method("OnVoid", &FzListener::OnVoid)
            .Method("OnFloat", &FzListener::OnFloat)
            .Method("OnInt", &FzListener::OnInt)
            .Method("OnText", &FzListener::OnText)
            .Method("OnBool", &FzListener::OnBool)
            .Method("OnObject", &FzListener::OnObject)
            .Method("Fail", &FzListener::Fail);
    });

// One event passes no argument and the other a float, so calls meet both an event with its own
// argument and one without. The registered fields are what the transfers read, write and describe
// in the tree.
struct FzHolder : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEvent0> onVoid;
    Ref<VeltoEventFloat> onFloat;
};
ManagedClassRegistration<FzHolder, VeltoEngine::MonoBehaviour> s_Holder(
    kFuzzImageName, "", "FzHolder",
    [](ManagedClassBuilder<FzHolder>& c) { c.Field("onVoid", &FzHolder::onVoid).Field("onFloat", &FzHolder::onFloat); });

Ref<FzListener> g_Listener;
// Built once from a fresh holder at start-up. It describes the layout a converting read expects,
// so it must come from the same class and root names as that read.
TypeTree* g_Tree = nullptr;

// Gives the full class name of a script exception, or an empty text when nothing was raised. Other
// C++ exceptions pass through and end the run.
template<typename Call>
std::string Raised(Call call)
{
    try
    {
        call();
    }
    catch (const ManagedThrownException& thrown)
    {
        return ManagedClassGetFullName(thrown.GetException()->m_Class).c_str();
    }
    return "";
}

// Both events are filled in because the seed writer dereferences them directly.
Ref<FzHolder> NewHolder()
{
    Ref<FzHolder> holder = ManagedNew<FzHolder>();
    holder->onVoid = ManagedNew<VeltoEvent0>();
    holder->onFloat = ManagedNew<VeltoEventFloat>();
    return holder;
}

// Writes without a root node around the object, just as the plain stream branch of ReadEvents
// reads it. Writing must be completed before the bytes are gathered from the blocks.
std::vector<uint8_t> Write(ManagedObject* object)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite write(0);
    write.GetCachedWriter().InitWrite(blocks);
    TransferScriptObject(write, object, object->m_Class, nullptr);
    write.GetCachedWriter().CompleteWriting();
    return FuzzWrittenBytes(blocks);
}

// Calls with no target go to the listener, so that names and modes meet a real method table.
template<typename Fire>
void Invoke(VeltoEventBase* event, bool retarget, Fire fire)
{
    // Stored data decides what these references hold after a read, so an event without a call list
    // is passed over.
    if (!event || !event->m_PersistentCalls || !event->m_PersistentCalls->m_CallList)
        return;
    auto& calls = *event->m_PersistentCalls->m_CallList;
    // Null entries are skipped and targets already present are kept. The listener is filled in
    // before OnAfterDeserialize and the invocation, so both see it.
    for (int32_t i = 0; i < calls.get_Count(); ++i)
        if (Ref<PersistentCall> call = calls[i]; call && retarget && !call->m_TargetObject)
            call->m_TargetObject = g_Listener;
    const std::string raised = Raised([&] {
        event->OnAfterDeserialize();
        fire();
    });
    VELTO_FUZZ_CHECK(raised.empty() || raised == "System.ArgumentException", "an invocation raises only a listener's error");
    // Also tested after a raised error, so an invocation must clean up while unwinding. A list
    // that was never made counts as empty.
    VELTO_FUZZ_CHECK(!event->m_Calls->m_ExecutingCalls || event->m_Calls->m_ExecutingCalls->get_Count() == 0,
                     "no executing calls are left behind");
}

void ReadEvents(const uint8_t* data, size_t size, bool converting, bool retarget)
{
    Ref<FzHolder> holder = NewHolder();
    GuardedBuffer stored(data, size, GuardedBuffer::kGuardEnd);
    FuzzReadBlocks blocks(stored.Data(), stored.Size());
    if (converting)
    {
        ConvertingRead read(g_Tree->Root(), 0, int32_t(stored.Size()), 0);
        read.GetCachedReader().InitRead(blocks.cacher, 0, stored.Size());
        // The root name and type repeat those used when g_Tree was generated. The plain stream
        // below has no such root step.
        read.BeginTransfer("Base", "MonoBehaviour", nullptr, true);
        TransferScriptObject(read, holder.Get(), holder->m_Class, nullptr);
        read.EndTransfer();
        read.GetCachedReader().End();
    }
    else
    {
        StreamRead read(0);
        read.GetCachedReader().InitRead(blocks.cacher, 0, stored.Size());
        TransferScriptObject(read, holder.Get(), holder->m_Class, nullptr);
        read.GetCachedReader().End();
    }
    // The lambda dereferences the event, but it runs only after Invoke has found it non-null. An
    // accepted error here doesn't stop the float event from being tried.
    Invoke(holder->onVoid.Get(), retarget, [&] { holder->onVoid->Invoke(); });
    Invoke(holder->onFloat.Get(), retarget, [&] { holder->onFloat->Invoke(0.5f); });
}

// The download layer's stand-in: keeps what it was asked for.
struct FzDownload : WebDownload
{
    bool IsDone() const override { return true; }
    void Abort() override {}
    bool HasError() const override { return false; }
    std::string GetError() const override { return {}; }
    std::vector<uint8_t> GetData() const override { return {}; }
    std::string GetResponseHeaders() const override { return {}; }
};
// Written by the createDownload hook and compared in Request once InitWWW returns.
WebHeaderMap g_SentHeaders;
int g_SentPost = 0;

void Request(const uint8_t* data, size_t size)
{
    // A url up to the first zero byte, then zero-ended header texts up to a 0xFF byte, then post data.
    const uint8_t* end = data + size;
    // Without a zero byte the whole input is the url, with no headers and no post data.
    const uint8_t* cursor = static_cast<const uint8_t*>(memchr(data, 0, size));
    const uint8_t* urlEnd = cursor ? cursor : end;
    const std::string url(reinterpret_cast<const char*>(data), urlEnd - data);
    std::vector<std::string> headers;
    cursor = urlEnd == end ? end : urlEnd + 1;
    // 0xFF ends the list only as the first byte of a text; inside a text it is ordinary content,
    // because the search below looks for zeros alone.
    while (cursor < end && *cursor != 0xFF)
    {
        const uint8_t* stop = static_cast<const uint8_t*>(memchr(cursor, 0, end - cursor));
        const uint8_t* textEnd = stop ? stop : end;
        headers.emplace_back(reinterpret_cast<const char*>(cursor), textEnd - cursor);
        cursor = stop ? stop + 1 : end;
    }
    // The loop stops before the end only at 0xFF. An input ending right there has post data of
    // length 0, which is not the same as none: the expected counts are 0 and -1.
    const bool hasPost = cursor < end;
    const size_t postCount = hasPost ? size_t(end - cursor - 1) : 0;

    auto headerArray = System::Array<Ref<ManagedString>>::New(int64_t(headers.size()));
    for (size_t i = 0; i < headers.size(); ++i)
        (*headerArray)[int64_t(i)] = ManagedStringNewUTF8(headers[i].data(), headers[i].size());
    Ref<System::Array<uint8_t>> post;
    if (hasPost)
    {
        post = System::Array<uint8_t>::New(int64_t(postCount));
        if (postCount)
            memcpy(post->Elements(), cursor + 1, postCount);
    }
    Ref<VeltoEngine::WWW> www = ManagedNew<VeltoEngine::WWW>();
    g_SentHeaders.clear();
    www->InitWWW(ManagedStringNewUTF8(url.data(), url.size()), post, headerArray);
    // The url goes through a managed string and back, so the prefix is tested on the text the
    // script side holds, even if the bytes were not valid UTF-8. "http" alone counts as web, "htt"
    // does not.
    const std::string sentUrl = ManagedStringToCpp(ManagedStringNewUTF8(url.data(), url.size())).c_str();
    const bool web = sentUrl.size() > 3 && sentUrl.compare(0, 4, "http") == 0;
    // The pairs as the script side sees its texts, the last of a name winning, but none whose name
    // or value holds a line break; the engine's version replaces a script's own value on web urls
    // only.
    WebHeaderMap expected;
    // An unpaired last text is dropped: five texts give the pairs 0-1 and 2-3, and text 4 is
    // ignored.
    for (size_t i = 0; i + 1 < headers.size(); i += 2)
    {
        const std::string name = ManagedStringToCpp((*headerArray)[int64_t(i)].Get()).c_str();
        const std::string value = ManagedStringToCpp((*headerArray)[int64_t(i + 1)].Get()).c_str();
        // Joining both texts tests them in one search. A pair refused here leaves an earlier value
        // of the same name in place.
        if ((name + value).find_first_of("\r\n") == std::string::npos)
            expected[name] = value;
    }
    // Set after the loop so that it replaces a value the script gave under the same name.
    if (web)
        expected[kWebVersionHeader] = kWebVersionValue;
    VELTO_FUZZ_CHECK(g_SentHeaders == expected, "the headers sent are the pairs, with the version header on web urls");
    VELTO_FUZZ_CHECK(g_SentPost == (hasPost ? int(postCount) : -1), "the post count is the data's length or -1");
    VELTO_FUZZ_CHECK(www->get_isDone(), "the download answers");
    www->Dispose();
    // The second call requires that disposing twice does no harm; reading the bytes afterwards
    // must still raise.
    www->Dispose();
    VELTO_FUZZ_CHECK(Raised([&] { www->get_bytes(); }) == "System.NullReferenceException", "a disposed download raises");
}

// Puts the kind byte ahead of the payload, the layout the fuzz entry point takes apart. An
// existing file of that name is overwritten.
void WriteSeed(const char* folder, const char* name, uint8_t kind, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    VELTO_FUZZ_CHECK(file, "the seed file opens");
    fputc(kind, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

void WriteSeeds(const char* folder)
{
    Ref<FzHolder> holder = NewHolder();
    // Returns the added call so that the caller can fill its argument cache. No target is set, so
    // the stored calls depend on Invoke to supply one.
    auto add = [](VeltoEventBase& event, const char* method, PersistentListenerMode mode) {
        Ref<PersistentCall> call = ManagedNew<PersistentCall>();
        call->m_TargetMethodName = ManagedStringNew(method);
        call->m_ListenerMode = mode;
        call->m_EventCallState = VeltoEventCallState::RuntimeOnly;
        event.m_PersistentCalls->m_CallList->Add(call);
        return call;
    };
    add(*holder->onVoid, "OnVoid", PersistentListenerMode::Void);
    add(*holder->onVoid, "OnText", PersistentListenerMode::String)->m_ArgumentCache->m_StringValue = ManagedStringNew("par");
    // No method is registered under this name, so this call takes the path of one that can't bind.
    add(*holder->onVoid, "Missing", PersistentListenerMode::Int);
    // Takes the 0.5 passed to Invoke, while the next call carries its own stored 2.5.
    add(*holder->onFloat, "OnFloat", PersistentListenerMode::EventDefined);
    add(*holder->onFloat, "OnFloat", PersistentListenerMode::Float)->m_ArgumentCache->m_FloatValue = 2.5f;
    add(*holder->onFloat, "OnObject", PersistentListenerMode::Object)->m_ArgumentCache->m_ObjectValueTypeName =
        ManagedStringNew("VeltoEngine.Object, VeltoEngine");
    add(*holder->onFloat, "Fail", PersistentListenerMode::Void);
    const std::vector<uint8_t> stored = Write(holder.Get());
    WriteSeed(folder, "calls_stream", 0, stored);
    WriteSeed(folder, "calls_converting", 1, stored);
    // 6 % 3 is 0, the stream form, and bit 4 is set, so the calls keep their missing targets.
    WriteSeed(folder, "calls_stream_untargeted", 6, stored);
    // Gives five header texts, the last unpaired, and four bytes of post data. The text holds zero
    // bytes, so its length comes from sizeof, less the closing zero.
    const char request[] = "http://example.invalid/x\0X-Velto-Version\0old\0Accept\0*/*\0Odd\0\xFFpost";
    WriteSeed(folder, "request_web", 2, std::vector<uint8_t>(request, request + sizeof(request) - 1));
    // The literal is split because "\01" would be read as one octal escape. The pairs are A=1 and
    // A=2, so A=2 is expected, without a version header.
    const char local[] = "htt\0A\0" "1\0A\0" "2";
    WriteSeed(folder, "request_short_url", 2, std::vector<uint8_t>(local, local + sizeof(local) - 1));
}
}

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
    static char folder[] = "/tmp/velto-persistentcalls-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName, kFuzzImageName});

    GetWebServices().createDownload = [](const std::string&, const uint8_t*, int postCount, const WebHeaderMap& headers) -> WebDownload* {
        g_SentHeaders = headers;
        g_SentPost = postCount;
        return new FzDownload;
    };
    GameObject& object = CreateGameObjectWithComponents("Listener", "Transform", nullptr);
    Ref<VeltoEngine::GameObject> wrapper = static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&object));
    // Unlike the holders, the listener sits on a game object. It is made once and shared by all
    // inputs.
    g_Listener = wrapper->AddComponent<FzListener>();
    VELTO_FUZZ_CHECK(g_Listener, "the listener is added");

    Ref<FzHolder> holder = NewHolder();
    g_Tree = new TypeTree();
    GenerateTypeTree generate(*g_Tree, 0);
    generate.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptObject(generate, holder.Get(), holder->m_Class, nullptr);
    generate.EndTransfer();

    // Comes last because writing seeds needs the linked classes and the running script side. The
    // exit keeps fuzzing from starting.
    if (const char* seeds = std::getenv("VELTO_PERSISTENTCALLS_SEEDS"))
    {
        WriteSeeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The kind is a remainder while retargeting is bit 4 of the same byte, so they combine: 0 is a
    // stream with targets filled in, 4 a converting read without, and 5 a request, where the bit
    // has no effect.
    const int kind = data[0] % 3;
    if (kind == 2)
        Request(data + 1, size - 1);
    else
        ReadEvents(data + 1, size - 1, kind == 1, (data[0] & 4) == 0);
    return 0;
}
