// Fuzz target of plug-in messages: the input, split at zero bytes, is a list of (object name,
// method name, message) triples sent from native code, delivered beside a small live hierarchy
// through a bridge that only answers one method.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PluginMessageQueue.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
// The single argument slot: NewString fills it and hands out its address, and Receive compares
// against that address, so each new text overwrites the previous one.
std::string s_Argument;
int s_Received;

PluginScriptValue NewString(const char* utf8, int32_t length)
{
    // Copies exactly length bytes, so the text needs no terminator.
    s_Argument.assign(utf8, size_t(length));
    return &s_Argument;
}
PluginScriptValue NewNothing(int32_t) { return nullptr; }
PluginScriptValue NewSingle(float) { return nullptr; }
void SetElement(PluginScriptValue, int32_t, PluginScriptValue) {}
bool Receive(GameObject&, const char* method, PluginScriptValue argument)
{
    // Compares identity, not content: the null returned by the other factories would fail here.
    VELTO_FUZZ_CHECK(argument == &s_Argument, "a text message arrived as another value");
    if (std::string(method) != "OnMessage")
        return false;
    // Counts accepted calls only; a method other than OnMessage returns false before reaching
    // this.
    ++s_Received;
    return true;
}
// Has static storage because its address is handed over during initialization and must outlive
// that call.
const PluginMessageScripting kBridge = {&NewNothing, &NewSingle, &NewString, &NewNothing, &SetElement, &Receive};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    RegisterLinkedClasses();
    RegisterAllClasses();
    GameObject::InitializeClass();
    CreateMessageHandler();
    InitializeMessageHandlerClasses();
    QuietFuzzLog();
    // Both objects stay alive across inputs. The bytes Child, 0, OnMessage, 0, hi form a triple
    // with a live object's name and the accepted method.
    GameObject& root = CreateGameObjectWithComponents("Root", "Transform", nullptr);
    GameObject& child = CreateGameObjectWithComponents("Child", "Transform", nullptr);
    child.GetTransform().SetParent(&root.GetTransform());
    SetPluginMessageScripting(&kBridge);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1);
    // Stops at the 48th zero byte, when a 49th, empty part exists; padding then makes 51 parts, or
    // 17 triples.
    for (size_t i = 0; i < size && parts.size() <= 48; ++i)
    {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back().push_back(char(data[i]));
    }
    // Fills the last triple with empty strings, so i + 2 stays in range below. Empty input still
    // gives one triple.
    while (parts.size() % 3 != 0)
        parts.emplace_back();
    for (size_t i = 0; i < parts.size(); i += 3)
        SendMessage(parts[i].c_str(), parts[i + 1].c_str(), parts[i + 2].c_str());
    // The counter is static, so without this reset earlier inputs would count towards the bound
    // below.
    s_Received = 0;
    GetPluginMessageQueue().DeliverAll();
    VELTO_FUZZ_CHECK(GetPluginMessageQueue().GetCountForTests() == 0, "delivered messages stayed queued");
    VELTO_FUZZ_CHECK(s_Received <= int(parts.size() / 3), "more messages arrived than were sent");
    return 0;
}
