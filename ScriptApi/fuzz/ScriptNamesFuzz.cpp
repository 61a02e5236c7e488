// Fuzz target of the names scripts hand to engine lookups (game objects, transforms, tags,
// messages, input axes and buttons, level loading). The first byte picks the lookup, the
// rest is UTF-16 text (unpaired surrogates and zeros included). Each lookup answers null, false,
// its logged error or its script exception, and leaves the scene as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Input/Input.h"

void LinkBindingUnits();
void LinkScriptApiUnits();

namespace
{
#define kFuzzImageName "Assembly-CSharp.dll"

// A script on the scene whose methods a message may reach; they change nothing of the scene.
struct FzReceiver : VeltoEngine::MonoBehaviour
{
    static inline int s_Calls = 0;
    void Ping() { ++s_Calls; }
    void Take(Ref<ManagedObject>) { ++s_Calls; }
};
ManagedClassRegistration<FzReceiver, VeltoEngine::MonoBehaviour> s_Receiver(
    kFuzzImageName, "", "FzReceiver",
    [](ManagedClassBuilder<FzReceiver>& c) { c.Method("Ping", &FzReceiver::Ping).Method("Take", &FzReceiver::Take); });

// Root -> Child -> Leaf (inactive), "Child" again at the top, and "..", a name of its own.
std::vector<int32_t> g_Scene;
Ref<VeltoEngine::GameObject> g_Root;
Ref<VeltoEngine::Transform> g_Leaf;
Ref<VeltoEngine::Component> g_Receiver;

GameObject& Make(const char* name, GameObject* parent)
{
    GameObject& made = CreateGameObjectWithComponents(name, "Transform", nullptr);
    if (parent)
        made.GetTransform().SetParent(&parent->GetTransform());
    g_Scene.push_back(made.GetInstanceID());
    return made;
}

// What a lookup must leave alone: every scene object's name, activity, tag, layer, parent,
// children and components.
std::string SceneState()
{
    std::string state;
    for (int32_t id : g_Scene)
    {
        GameObject* object = static_cast<GameObject*>(PPtrToObject(id));
        if (!object)
            return state + "gone";
        Transform& transform = object->GetTransform();
        state += std::string(object->GetName()) + "|" + std::to_string(object->IsSelfActive()) + "|" +
                 std::to_string(object->GetTag()) + "|" + std::to_string(object->GetLayer()) + "|" +
                 std::to_string(transform.GetParent() ? transform.GetParent()->GetInstanceID() : 0) + "|" +
                 std::to_string(transform.GetChildrenCount()) + "|" + std::to_string(object->GetComponentCount()) + ";";
    }
    return state;
}

// The script exception a call raised, as "<class>: <message>"; empty when none.
template<typename Call>
std::string Raised(Call call)
{
    try
    {
        call();
    }
    catch (const ManagedThrownException& thrown)
    {
        ManagedObject* exception = thrown.GetException();
        std::string raised = std::string(ManagedClassGetFullName(exception->m_Class).c_str()) + ": ";
        // Unit by unit: a message cut at its length limit may end inside a surrogate pair, which
        // no UTF-8 conversion takes, and only its ASCII start is checked.
        const ManagedString* message = ManagedExceptionGetMessage(exception);
        for (int32_t i = 0; message && i < message->m_Length; ++i)
            raised += message->Chars()[i] < 0x80 ? char(message->Chars()[i]) : '?';
        return raised;
    }
    return "";
}

bool IsTagRefusal(const std::string& raised, Ref<ManagedString> name)
{
    if (!name)
        return raised == "System.NullReferenceException: Tag: tag name is null.";
    // Long names are cut with the message, so only its start is fixed.
    return raised.empty() || raised.rfind("VeltoEngine.VeltoException: Tag: ", 0) == 0;
}

typedef void (*NameLookup)(Ref<ManagedString> name);

// Axis and button queries answer quietly; a level load of a name the build cannot load logs the
// resolver's error and loads nothing.
std::string InputState()
{
    const InputManager& input = GetInputManager();
    return input.currentKeyState.to_string() + input.keyDownThisFrame.to_string() + input.keyUpThisFrame.to_string() +
           std::to_string(input.m_Axes.size());
}

void CheckAxisAndButtons(Ref<ManagedString> name)
{
    const std::string before = InputState();
    float axis = 0.0f;
    const std::string raised = Raised([&] {
        axis = VeltoEngine::Input::GetAxisRaw(name);
        VeltoEngine::Input::GetButtonDown(name);
        VeltoEngine::Input::GetButtonUp(name);
    });
    VELTO_FUZZ_CHECK(raised.empty(), "axis and button queries raise nothing");
    VELTO_FUZZ_CHECK(axis >= -1.0f && axis <= 1.0f, "an axis reads within -1 to 1");
    VELTO_FUZZ_CHECK(InputState() == before, "axis and button queries change no input state");
}

// One entry per lookup, with its own checks of what it may raise.
const NameLookup kLookups[] = {
    [](Ref<ManagedString> name) {
        const std::string raised = Raised([&] { VeltoEngine::GameObject::Find(name); });
        VELTO_FUZZ_CHECK(raised.empty(), "GameObject.Find raises nothing");
    },
    [](Ref<ManagedString> name) {
        Ref<VeltoEngine::Transform> found;
        const std::string raised = Raised([&] {
            found = g_Root->get_transform()->Find(name);
            g_Leaf->Find(name);
        });
        VELTO_FUZZ_CHECK(raised.empty(), "Transform.Find raises nothing");
        VELTO_FUZZ_CHECK(!found || VeltoEngine::Object::op_Implicit(found), "Transform.Find gives a live transform or null");
    },
    [](Ref<ManagedString> name) {
        VELTO_FUZZ_CHECK(IsTagRefusal(Raised([&] { g_Root->CompareTag(name); }), name), "GameObject.CompareTag");
        VELTO_FUZZ_CHECK(IsTagRefusal(Raised([&] { g_Receiver->CompareTag(name); }), name), "Component.CompareTag");
    },
    [](Ref<ManagedString> name) {
        const std::string raised = Raised([&] {
            g_Root->SendMessage(name);
            g_Receiver->SendMessage(name, name);
        });
        VELTO_FUZZ_CHECK(raised.empty(), "SendMessage raises nothing");
    },
    [](Ref<ManagedString> name) { CheckAxisAndButtons(name); },
    [](Ref<ManagedString> name) {
        Ref<VeltoEngine::AsyncOperation> operation;
        const std::string raised = Raised([&] {
            VeltoEngine::Application::LoadLevel(name);
            operation = VeltoEngine::Application::LoadLevelAsync(name);
        });
        VELTO_FUZZ_CHECK(raised.empty(), "LoadLevel raises nothing");
        VELTO_FUZZ_CHECK(!operation, "a level the build cannot load gives no operation");
        VELTO_FUZZ_CHECK(GetLoadedLevelIndex() == -1, "no level was loaded");
    },
};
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
    static char folder[] = "/tmp/velto-scriptnames-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName, kFuzzImageName});
    SetManagerPtrByIndex(kDelayedCallManagerSlot, Object::Produce<DelayedCallManager>());
    TagManager* tags = Object::Produce<TagManager>();
    tags->RegisterDefaultTagsAndLayers();
    SetManagerPtrByIndex(kTagManagerSlot, tags);

    // The default axes, and a build whose one level has no file.
    InputManager* input = Object::Produce<InputManager>();
    input->BuildDefaultAxes();
    SetManagerPtrByIndex(kInputManagerSlot, input);
    BuildSettings* build = Object::Produce<BuildSettings>();
    build->scenes = {"Levels/First.scene"};
    build->Awake(0);
    SetManagerPtrByIndex(kBuildSettingsSlot, build);

    GameObject& root = Make("Root", nullptr);
    GameObject& child = Make("Child", &root);
    GameObject& leaf = Make("Leaf", &child);
    leaf.SetActive(false);
    Make("Child", nullptr).SetTag(5);
    Make("..", &root);
    g_Root = static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&root));
    g_Leaf = static_cast<VeltoEngine::Transform*>(GetScriptingObject(&leaf.GetTransform()));
    g_Receiver = g_Root->AddComponent<FzReceiver>();
    VELTO_FUZZ_CHECK(g_Receiver, "the receiver is added");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t lookup = data[0] % (sizeof(kLookups) / sizeof(kLookups[0]));
    std::vector<char16_t> units((size - 1) / 2);
    if (!units.empty())
        memcpy(units.data(), data + 1, units.size() * sizeof(char16_t));
    // An odd last byte stands for the null string.
    Ref<ManagedString> name = (size - 1) % 2 ? nullptr : ManagedStringNewUTF16(units.data(), int32_t(units.size()));
    static const std::string s_Before = SceneState();
    kLookups[lookup](name);
    VELTO_FUZZ_CHECK(SceneState() == s_Before, "a lookup by name leaves the scene as it was");
    return 0;
}
