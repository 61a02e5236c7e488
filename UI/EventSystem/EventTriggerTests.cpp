// The event trigger: each handler runs the entries of its own event type in list order; entries
// stored under the older field name load; and a trigger stored in a written scene, once loaded,
// fires its stored calls on a click the mouse module delivers, not on a drag; damaged stored
// entries are named and the others kept.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedDomain.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loading/BatchDelete.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "UI/EventSystem/EventTrigger.h"
#include "UI/EventSystem/InputModules.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Tests/UITestSupport.h"
#include "UI/UILibrary.h"

namespace
{
using VeltoEngine::KeyCode;
using namespace VeltoEngine::EventSystems;
using VeltoEngine::Events::PersistentCall;
using VeltoEngine::Events::PersistentListenerMode;
using ScriptGameObject = VeltoEngine::GameObject;
typedef System::Collections::Generic::List<RaycastResult> ResultList;

// The image name that the test classes are registered under. The scene fixture writes a file of
// this name and adds it to the assembly list, so that loaded components can find these classes.
#define kTriggerTestImage "TriggerTests.dll"

// One log shared by all targets, in the order of the calls. Tests clear it before each step and
// compare the whole list, so an extra call fails as surely as a missing one.
std::vector<std::string> g_Calls;

// What stored calls reach: one method with the number the call stores, one with the record.
struct TriggerTarget : VeltoEngine::MonoBehaviour
{
    // The number tells which entry ran, since each test stores a number of its own with each call.
    void Took(int32_t value) { g_Calls.push_back(std::to_string(value)); }
    void Record(Ref<BaseEventData> data)
    {
        // The parameter has the base type, so the class of the object itself is examined: a click
        // must deliver the pointer record it was raised with, not some plain one.
        const bool pointer = ManagedObjectIsInstance(data.Get(), ManagedClassOf<PointerEventData>()) != nullptr;
        g_Calls.push_back(pointer ? "pointer record" : "record");
    }
};

// Hits its one object wherever the pointer is.
struct OneObjectRaycaster : BaseRaycaster
{
    Ref<ScriptGameObject> m_Hit;

    void Raycast(Ref<PointerEventData>, Ref<ResultList> results)
    {
        // With no object set the pointer is over nothing, which the drag test uses for its
        // release.
        if (!m_Hit)
            return;
        RaycastResult result{};
        result.m_GameObject = m_Hit;
        // The result names the raycaster it came from, as the event code expects to be able to ask
        // a hit for its module.
        result.module = this;
        results->Add(result);
    }
    Ref<VeltoEngine::Camera> get_eventCamera() { return nullptr; }
};

// A trigger as older data stored it, its entries under "delegates".
struct OlderTrigger : VeltoEngine::MonoBehaviour
{
    // It holds the same entry type as the real trigger, so data written from it differs in the
    // name of the field, which is the one thing the renaming test is about.
    Ref<EventTrigger::EntryList> delegates;
};
ManagedClassRegistration<OlderTrigger, VeltoEngine::MonoBehaviour> s_OlderTrigger(
    kTriggerTestImage, "", "OlderTrigger",
    [](ManagedClassBuilder<OlderTrigger>& c) { c.Field("delegates", &OlderTrigger::delegates); });

ManagedClassRegistration<TriggerTarget, VeltoEngine::MonoBehaviour> s_TriggerTarget(
    kTriggerTestImage, "", "TriggerTarget", [](ManagedClassBuilder<TriggerTarget>& c) {
        c.Method("Took", &TriggerTarget::Took).Method("Record", &TriggerTarget::Record);
    });
ManagedClassRegistration<OneObjectRaycaster, BaseRaycaster> s_OneObjectRaycaster(
    kTriggerTestImage, "", "OneObjectRaycaster", [](ManagedClassBuilder<OneObjectRaycaster>& c) {
        c.Method("Raycast", &OneObjectRaycaster::Raycast).Method("get_eventCamera", &OneObjectRaycaster::get_eventCamera);
    });

// An entry of the type whose callback stores one call of the target's method.
void AddEntry(EventTrigger& trigger, EventTriggerType type, Ref<VeltoEngine::Object> target, const char* method,
              PersistentListenerMode mode, int32_t value = 0)
{
    // The entry's constructor has made the callback already. Without a method name the entry is
    // added with an empty call list, which is how the test gets an entry that has no callbacks.
    Ref<EventTrigger::Entry> entry = ManagedNew<EventTrigger::Entry>();
    entry->eventID = type;
    if (method)
    {
        Ref<PersistentCall> call = ManagedNew<PersistentCall>();
        call->m_TargetObject = target;
        call->m_TargetMethodName = ManagedStringNew(method);
        call->m_ListenerMode = mode;
        // The number is stored whatever the mode; it reaches the method in the Int mode, while
        // EventDefined passes the event's record instead.
        call->m_ArgumentCache->m_IntValue = value;
        entry->callback->m_PersistentCalls->m_CallList->Add(call);
    }
    // The getter creates the list for a trigger that has none yet, so this also works on a
    // component just added.
    trigger.get_triggers()->Add(entry);
}

class EventTriggerTest : public UITesting::UITest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first, then the log, the input manager and the services are
        // put in place, so each test starts with no earlier calls, keys or current event system.
        UITest::SetUp();
        g_Calls.clear();
        m_Input = ::Object::Produce<InputManager>();
        SetManagerPtrByIndex(kInputManagerSlot, m_Input);
        // A copy, taken before the mouse service is replaced, so TearDown can put back the whole
        // set of services.
        m_SavedServices = GetBindingServices();
        GetBindingServices().isMousePresent = [] { return true; };
        EventSystem::s_Current = nullptr;
    }
    void TearDown() override
    {
        // The base fixture goes first, while the input manager and the replaced services are still
        // there for whatever it tears down. Only then are the shared statics reset.
        UITest::TearDown();
        EventSystem::s_Current = nullptr;
        RaycasterManager::GetRaycasters()->Clear();
        GetBindingServices() = m_SavedServices;
        // The slot is emptied before the manager is deleted, so no lookup can return a deleted
        // object in between.
        SetManagerPtrByIndex(kInputManagerSlot, nullptr);
        DeleteObject(m_Input);
    }
    Ref<ScriptGameObject> Make(const char* name)
    {
        ::GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        // The identifiers are noted because the scene test later walks m_Objects to destroy what
        // it built before it loads the written copy.
        m_Objects.push_back(go.GetInstanceID());
        return static_cast<ScriptGameObject*>(GetScriptingObject(&go));
    }
    void Mouse(bool down, float x)
    {
        // Each call stands for one input frame and is followed by an update of the event system.
        // The button state is given every time, so two calls with down set mean a button held
        // while the pointer moves; the height stays at 100.
        m_Input->NewInputFrame();
        m_Input->mousePosition = Vector2f(x, 100);
        m_Input->SetKeyState(int32_t(KeyCode::Mouse0), down);
    }

    InputManager* m_Input = nullptr;
    BindingServices m_SavedServices;
};

TEST_F(EventTriggerTest, EachHandlerRunsTheEntriesOfItsOwnTypeInListOrder)
{
    Ref<ScriptGameObject> go = Make("Trigger");
    Ref<TriggerTarget> target = go->AddComponent<TriggerTarget>();
    Ref<EventTrigger> trigger = go->AddComponent<EventTrigger>();
    // Each type's entry stores its own enum value, so a handler that passed the wrong type would
    // log a wrong number: OnDrag must log 5 and nothing else.
    for (int32_t type = 0; type <= int32_t(EventTriggerType::Cancel); ++type)
        AddEntry(*trigger, EventTriggerType(type), target, "Took", PersistentListenerMode::Int, type);
    // A second click entry after all others, and one that passes the record itself.
    AddEntry(*trigger, EventTriggerType::PointerClick, target, "Took", PersistentListenerMode::Int, 100);
    AddEntry(*trigger, EventTriggerType::PointerClick, target, "Record", PersistentListenerMode::EventDefined);

    // Written out by hand and not derived from the enum, so it also pins the numbers that stored
    // scenes depend on. The click list shows the order: entry 4, the later 100, then the record.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"OnPointerEnter", {"0"}}, {"OnPointerExit", {"1"}}, {"OnPointerDown", {"2"}}, {"OnPointerUp", {"3"}},
        {"OnPointerClick", {"4", "100", "pointer record"}}, {"OnDrag", {"5"}}, {"OnDrop", {"6"}}, {"OnScroll", {"7"}},
        {"OnUpdateSelected", {"8"}}, {"OnSelect", {"9"}}, {"OnDeselect", {"10"}}, {"OnMove", {"11"}},
        {"OnInitializePotentialDrag", {"12"}}, {"OnBeginDrag", {"13"}}, {"OnEndDrag", {"14"}}, {"OnSubmit", {"15"}},
        {"OnCancel", {"16"}},
    };
    // The records below are built with an event system, so one has to exist although no input is
    // processed here.
    Ref<EventSystem> system = Make("EventSystem")->AddComponent<EventSystem>();
    int dispatched = 0;
// Goes through ExecuteEvents instead of calling the handler directly. This way the interface
// registration and the lookup by method name are covered too: an interface missing from the
// trigger's registration makes Execute return false.
#define VELTO_TEST_DISPATCH(Interface, MethodName, Record, FunctionName)                                 \
    {                                                                                                  \
        g_Calls.clear();                                                                               \
        EXPECT_TRUE(ExecuteEvents::Execute(go, ManagedNew<Record>(system), ExecuteEvents::FunctionName)); \
        EXPECT_EQ(expected.at(#MethodName), g_Calls) << #MethodName;                                   \
        ++dispatched;                                                                                  \
    }
    // Expands to one block per handler interface; the count that follows fails if an interface is
    // added to the list or taken from it without this test being looked at.
    VELTO_UI_EVENT_HANDLERS(VELTO_TEST_DISPATCH)
#undef VELTO_TEST_DISPATCH
    EXPECT_EQ(17, dispatched);

    // A trigger whose list was never set makes an empty one on its first event and runs nothing.
    Ref<EventTrigger> bare = Make("Bare")->AddComponent<EventTrigger>();
    // The field is read directly, because get_triggers would create the very list whose absence is
    // checked.
    EXPECT_FALSE(bare->m_Delegates);
    g_Calls.clear();
    ExecuteEvents::Execute(bare->get_gameObject(), ManagedNew<PointerEventData>(system), ExecuteEvents::pointerClickHandler);
    ASSERT_TRUE(bare->m_Delegates);
    EXPECT_EQ(0, bare->m_Delegates->get_Count());
    EXPECT_TRUE(g_Calls.empty());
}

// A scene written by the serialized-file writer, loaded as a level, then driven by the mouse module.
class EventTriggerSceneTest : public EventTriggerTest
{
protected:
    void SetUp() override
    {
        EventTriggerTest::SetUp();
        // An array and not a pointer to a literal, since mkdtemp writes the final name over the X
        // characters.
        char pattern[] = "/tmp/velto-trigger-scene-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(nullptr, made);
        m_Folder = made;
        // Saved before the change of directory. The level is later asked for by the bare name
        // level0, so the current directory has to be the folder it is written to.
        m_PreviousDirectory = GetCurrentDirectory();
        SetCurrentDirectory(m_Folder.c_str());
        // Loaded script components find their classes in the scripting manager's assemblies.
        MonoManager* scripting = GetMonoManager();
        ASSERT_NE(nullptr, scripting);
        // A copy of the names, put back in TearDown, because the manager outlives this fixture.
        m_SavedAssemblies = scripting->GetAssemblyNames();
        for (const char* image : {kUIImageName, kTriggerTestImage})
        {
            // Both image files must exist in the data folder and both names must be in the list
            // before the assemblies are loaded below.
            ASSERT_TRUE(ManagedWriteImageFile(ManagedGetDataFolder(), image));
            scripting->GetAssemblyNames().push_back(image);
        }
        scripting->LoadAssemblies();
        CreateAsyncReadManager();
        CreatePersistentManager();
        InitializeBatchDelete();
        ResetLevelState(0);
        InitializeManagerClassIDs();
    }
    void TearDown() override
    {
        // The steps run from the user to the used: the preload manager first, then the objects of
        // the level, then their scripts, and the persistent manager after them all.
        DestroyPreloadManager();
        // Identifiers are collected instead of pointers, because destroying one object can take
        // others with it. Each is looked up again just before use, and one that is already gone
        // gives null and is skipped.
        std::vector<int32_t> gameObjects;
        ::Object::FindInstanceIDsOfType(::GameObject::kClassID, &gameObjects, false);
        for (int32_t instanceID : gameObjects)
            if (::Object* object = PPtrToObject(instanceID))
                DestroyObjectWithRules(object, true);
        // The scripts the level brought; those the scripting manager made stay to the program's end.
        std::vector<::Object*> scripts;
        ::Object::FindObjectsOfType(MonoScript::kClassID, &scripts, false);
        // The manager still refers to its own scripts, so deleting every MonoScript found would
        // leave it with dangling ones.
        const std::set<int32_t>& kept = GetMonoManager()->GetScripts();
        for (::Object* script : scripts)
            if (!kept.count(script->GetInstanceID()))
                DeleteObject(script);
        CleanupBatchDelete();
        CleanupPersistentManager();
        ResetLevelState(-1);
        MonoManager* scripting = GetMonoManager();
        // The names are restored and the assemblies reloaded before the image files are unlinked,
        // so the reload does not ask for the test image.
        scripting->GetAssemblyNames() = m_SavedAssemblies;
        scripting->LoadAssemblies();
        for (const char* image : {kUIImageName, kTriggerTestImage})
            unlink((std::string(ManagedGetDataFolder()) + "/" + image).c_str());
        // The process leaves the folder before it is deleted; otherwise it would be left in a
        // directory that no longer exists.
        SetCurrentDirectory(m_PreviousDirectory.c_str());
        // The overload with an error code does not throw for a file system error, so the base
        // TearDown below is still reached.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        EventTriggerTest::TearDown();
    }

    // Writes the objects' game objects with all their components, and the scripts first.
    void WriteLevel(const std::vector<Ref<ScriptGameObject>>& objects)
    {
        SerializedFileWriter writer;
        // Local identifiers run in the order of writing: scripts, then game objects, then
        // components. With two scripts and two game objects these get 1 to 4 and the components
        // start at 5.
        int64_t local = 1;
        std::vector<::Component*> components;
        for (const Ref<ScriptGameObject>& object : objects)
        {
            ::GameObject& go = *static_cast<::GameObject*>(object->m_CachedPtr);
            for (int i = 0; i < go.GetComponentCount(); ++i)
                components.push_back(go.GetComponentPtrAtIndex(i));
        }
        std::vector<MonoScript*> scripts;
        for (::Component* component : components)
            if (component->IsDerivedFrom<::MonoBehaviour>())
                if (MonoScript* script = static_cast<::MonoBehaviour*>(component)->GetScript())
                    if (std::find(scripts.begin(), scripts.end(), script) == scripts.end())
                    {
                        // Several components can share a script; the search above keeps it from
                        // being written a second time under another identifier.
                        scripts.push_back(script);
                        writer.AddObject(local++, *script);
                    }
        for (const Ref<ScriptGameObject>& object : objects)
            writer.AddObject(local++, *static_cast<::GameObject*>(object->m_CachedPtr));
        for (::Component* component : components)
            writer.AddObject(local++, *component);
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/level0"));
    }
    void LoadLevel()
    {
        // The level state is reset before each load, so the level is loaded as the first one.
        ResetLevelState(0);
        LoadSceneOperation* load = QueueLoadScene("level0", "sharedassets0.assets", 0, kLoadSceneFirst, true);
        // A single update has to finish the load; the assertion that follows fails if it is still
        // pending. The operation is released only after it has been asked.
        GetPreloadManager().UpdatePreloading();
        ASSERT_TRUE(load->IsDone());
        load->Release();
    }
    static Ref<ScriptGameObject> Loaded(const char* name)
    {
        // Searches all game objects by name, so the originals must be destroyed before the level
        // is loaded, or one of them could be returned.
        std::vector<::Object*> gameObjects;
        ::Object::FindObjectsOfType(::GameObject::kClassID, &gameObjects, false);
        for (::Object* object : gameObjects)
            if (std::string(object->GetName()) == name)
                return static_cast<ScriptGameObject*>(GetScriptingObject(object));
        return nullptr;
    }

    std::string m_Folder;
    std::string m_PreviousDirectory;
    std::vector<std::string> m_SavedAssemblies;
};

TEST_F(EventTriggerSceneTest, EntriesStoredUnderTheOlderFieldNameLoadIntoTheTriggers)
{
    Ref<ScriptGameObject> go = Make("Old");
    Ref<OlderTrigger> older = go->AddComponent<OlderTrigger>();
    older->delegates = ManagedNew<EventTrigger::EntryList>();
    Ref<EventTrigger::Entry> entry = ManagedNew<EventTrigger::Entry>();
    // Submit differs from the default PointerClick of a new entry, so the check at the end proves
    // that the value was read and not just left as constructed.
    entry->eventID = EventTriggerType::Submit;
    older->delegates->Add(entry);
    TypeTree tree;
    GenerateTypeTree generate(tree, 0);
    // The layout is generated under the stored type name MonoBehaviour, the name under which the
    // renamed field is registered; with another name the lookup would not find the rename.
    generate.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptObject(generate, older.Get(), older->m_Class, nullptr);
    generate.EndTransfer();
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    // The same object is written with the same traversal as the layout above, so the tree
    // describes these bytes exactly.
    StreamWrite write(0);
    write.GetCachedWriter().InitWrite(blocks);
    TransferScriptObject(write, older.Get(), older->m_Class, nullptr);
    write.GetCachedWriter().CompleteWriting();
    Bytes bytes(MemoryLabel::TempAlloc);
    bytes.resize_uninitialized(blocks.GetFileLength());
    // The writer keeps its output in blocks of fixed size; they are joined into one run of bytes.
    // The minimum cuts the last copy to what is left, as the file rarely ends on a block boundary.
    for (uint64_t at = 0; at < bytes.size(); at += BlockMemoryCacheWriter::kBlockSize)
        memcpy(bytes.data() + at, blocks.GetCacheBlocks()[at / BlockMemoryCacheWriter::kBlockSize],
               std::min<uint64_t>(bytes.size() - at, BlockMemoryCacheWriter::kBlockSize));

    Ref<EventTrigger> trigger = Make("New")->AddComponent<EventTrigger>();
    BlockedByteStream stream(bytes, 16);
    // The reader is given the older object's layout, while the target is the present trigger. It
    // has to match fields by name, and delegates in the data must end up in m_Delegates.
    ConvertingRead read(tree.Root(), 0, int32_t(bytes.size()), 0);
    read.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    read.BeginTransfer("Base", "MonoBehaviour", nullptr, true);
    TransferScriptObject(read, trigger.Get(), trigger->m_Class, nullptr);
    read.EndTransfer();
    read.GetCachedReader().End();
    ASSERT_TRUE(trigger->m_Delegates);
    ASSERT_EQ(1, trigger->m_Delegates->get_Count());
    EXPECT_EQ(EventTriggerType::Submit, (*trigger->m_Delegates)[0]->eventID);
    EXPECT_FALSE(trigger->delegates) << "the obsolete member is never filled";
}

TEST_F(EventTriggerSceneTest, AStoredTriggerFiresOnAClickAndNotOnADragAndNamesItsDamagedEntries)
{
    {
        Ref<ScriptGameObject> button = Make("Button");
        Ref<TriggerTarget> target = button->AddComponent<TriggerTarget>();
        Ref<EventTrigger> trigger = button->AddComponent<EventTrigger>();
        AddEntry(*trigger, EventTriggerType::PointerClick, target, "Took", PersistentListenerMode::Int, 4);
        // The second entry answers the start of a drag, so click and drag leave different numbers
        // in the log, 4 and 13.
        AddEntry(*trigger, EventTriggerType::BeginDrag, target, "Took", PersistentListenerMode::Int, 13);

        // Entries of an unknown type, without calls, and calling an object the scene lacks.
        Ref<ScriptGameObject> damaged = Make("Damaged");
        // This object is left out of the list given to WriteLevel, so the call stored for
        // PointerUp refers to something the loaded scene does not have.
        Ref<TriggerTarget> elsewhere = Make("Elsewhere")->AddComponent<TriggerTarget>();
        Ref<EventTrigger> bad = damaged->AddComponent<EventTrigger>();
        // The enum ends at 16, so 40 is a value that no handler passes.
        AddEntry(*bad, EventTriggerType(40), target, "Took", PersistentListenerMode::Int, 40);
        AddEntry(*bad, EventTriggerType::PointerDown, nullptr, nullptr, PersistentListenerMode::Void);
        AddEntry(*bad, EventTriggerType::PointerUp, elsewhere, "Took", PersistentListenerMode::Int, 3);
        AddEntry(*bad, EventTriggerType::PointerClick, damaged->AddComponent<TriggerTarget>(), "Took",
                 PersistentListenerMode::Int, 44);
        WriteLevel({button, damaged});
        // The originals go before the load. Otherwise Loaded could find them by name, and the
        // target that should be missing would still exist.
        for (int32_t id : m_Objects)
            if (::Object* object = PPtrToObject(id))
                DestroyObjectWithRules(object, true);
        m_Objects.clear();
    }

    // Set up before the load, since the trigger logs its messages when it wakes, during LoadLevel.
    TestConsoleCapture console;
    LoadLevel();
    Ref<ScriptGameObject> button = Loaded("Button");
    Ref<ScriptGameObject> damaged = Loaded("Damaged");
    ASSERT_TRUE(button && damaged) << console.Text();
    Ref<EventTrigger> trigger = button->GetComponent<EventTrigger>();
    ASSERT_TRUE(trigger);
    ASSERT_EQ(2, trigger->get_triggers()->get_Count());
    EXPECT_EQ(EventTriggerType::BeginDrag, (*trigger->get_triggers())[1]->eventID);

    Ref<EventTrigger> bad = damaged->GetComponent<EventTrigger>();
    ASSERT_TRUE(bad);
    // Four entries were stored and one is removed. The messages still count the places as stored,
    // so PointerDown is entry 1 although it is now first in the list.
    EXPECT_EQ(3, bad->get_triggers()->get_Count()) << "only the entry of an unknown type is dropped";
    EXPECT_TRUE(console.Contains("EventTrigger: stored entry 0 has the unknown event type 40; it is removed.")) << console.Text();
    EXPECT_TRUE(console.Contains("EventTrigger: stored entry 1 (PointerDown) has no callbacks."));
    EXPECT_TRUE(console.Contains("EventTrigger: stored entry 2 (PointerUp) calls Took on an object that is missing"));
    // One message for each of the entries 0, 1 and 2. Entry 3 has its target on the same object
    // and must not be mentioned.
    EXPECT_EQ(3, console.CountContaining("EventTrigger:")) << "nothing is said of the button's trigger";

    // The mouse module presses and releases over the button: one click.
    Ref<EventSystem> system = Make("EventSystem")->AddComponent<EventSystem>();
    system->get_gameObject()->AddComponent<StandaloneInputModule>()->set_allowActivationOnMobileDevice(true);
    Ref<OneObjectRaycaster> raycaster = Make("Screen")->AddComponent<OneObjectRaycaster>();
    raycaster->m_Hit = button;
    // An update before any input; the log is cleared after it, so what is compared comes from the
    // press and the release alone.
    system->Update();
    g_Calls.clear();
    Mouse(true, 100);
    system->Update();
    Mouse(false, 100);
    system->Update();
    EXPECT_EQ((std::vector<std::string>{"4"}), g_Calls);

    // A drag from the button to where nothing is hit: the drag begins, no click.
    g_Calls.clear();
    Mouse(true, 100);
    system->Update();
    // The button is still held while the pointer goes from 100 to 160, which is far enough to
    // begin a drag.
    Mouse(true, 160);
    system->Update();
    // The release hits nothing, so it does not fall on the object that was pressed and no click
    // may follow.
    raycaster->m_Hit = nullptr;
    Mouse(false, 200);
    system->Update();
    EXPECT_EQ((std::vector<std::string>{"13"}), g_Calls);

    // The damaged trigger still runs its good entry.
    raycaster->m_Hit = damaged;
    g_Calls.clear();
    Mouse(true, 100);
    system->Update();
    Mouse(false, 100);
    system->Update();
    // The click entry was stored as the fourth, behind the damaged ones. Its number shows that
    // they did not stop it from being loaded or run.
    EXPECT_EQ((std::vector<std::string>{"44"}), g_Calls);
}
} // namespace
