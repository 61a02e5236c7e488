// Tests of the engine message table: identifiers, inherited handlers, script forwarding and dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Filled by CaptureErrors while the hook is installed and emptied by SetUp, so a test sees the
// errors of its own run. Tests compare the full texts, so a change of wording in the engine fails
// them.
std::vector<std::string> g_Errors;

// The mode bits are turned into a log type first, so warnings and plain logs never reach g_Errors
// and cannot upset a test that expects no errors.
void CaptureErrors(const char* message, std::string&, std::string&, int, std::string&, int&, uint32_t mode, int32_t)
{
    if (LogTypeForMode(mode) == kLogTypeError)
        g_Errors.push_back(message);
}

// A receiver that answers with whatever class identifier the test gives it.
class Receiver : public Object
{
public:
    // SetClassIDBits is called in the body because m_ClassID is set by then and virtual calls
    // reach the override below. While the Object constructor runs, neither is true yet.
    explicit Receiver(int classID) : Object(MemoryLabel::BaseObject), m_ClassID(classID) { SetClassIDBits(); }
    int GetClassIDVirtual() const override { return m_ClassID; }
    int m_ClassID;
    bool m_HasScriptMethod = true;
};

// The class identifier is copied when the entry is made, so changing m_ClassID on the receiver
// afterwards does not alter the entry. The pointer does not own the component: receivers are
// locals of the tests and must outlive the sends.
struct ComponentEntry
{
    int32_t classID;
    Object* component;
};

// Stands in for a game object's component list.
struct TestGameObject
{
    dynamic_array<ComponentEntry> components;
    void Add(Receiver& receiver) { components.push_back(ComponentEntry{receiver.m_ClassID, &receiver}); }
    // Passes the live list rather than a copy, which lets a handler add or remove components in
    // the middle of a pass. The two member pointers tell the message handler where an entry keeps
    // its class and its object, so it needs no knowledge of ComponentEntry.
    void Send(const MessageIdentifier& message, MessageData& data)
    {
        GetMessageHandler().SendToComponents(components, &ComponentEntry::classID, &ComponentEntry::component,
                                             message, data);
    }
    bool WillHandle(const MessageIdentifier& message)
    {
        return GetMessageHandler().WillComponentsHandle(components, &ComponentEntry::classID,
                                                        &ComponentEntry::component, message);
    }
};

// One handler invocation. The parameter kind is copied out of the MessageData because tests reuse
// one MessageData for several sends.
struct Call
{
    std::string handler;
    Object* receiver;
    int messageID;
    int dataType;
};
// Holds the calls in the order of delivery, so tests can check the sequence as well as the
// receivers.
std::vector<Call> g_Calls;
// Handlers get no pointer to the game object, so RemovingHandler and AddingHandler find the
// component list through this. It must be set before a send that reaches either of them with work
// to do.
TestGameObject* g_CurrentGameObject = nullptr;
// A one-shot request to AddingHandler. Null means the handler records its call and adds nothing.
Receiver* g_ToAdd = nullptr;

void Record(const char* handler, Object* receiver, int messageID, MessageData& data)
{
    g_Calls.push_back(Call{handler, receiver, messageID, data.type});
}
// Each handler records a fixed name, which shows whose registration was served. The receiver alone
// could not show whether a class used its own handler or an inherited one.
void RendererHandler(Object* r, int id, MessageData& d) { Record("Renderer", r, id, d); }
void MeshRendererHandler(Object* r, int id, MessageData& d) { Record("MeshRenderer", r, id, d); }
void ColliderHandler(Object* r, int id, MessageData& d) { Record("Collider2D", r, id, d); }
void CameraHandler(Object* r, int id, MessageData& d) { Record("Camera", r, id, d); }
void ScriptHandler(Object* r, int id, MessageData& d) { Record("Script", r, id, d); }
// The answer comes from the receiver and not from the message table, so a test can change it after
// the table is built. The query carries no parameter, hence the check for the empty kind. The cast
// relies on the tests listing no objects other than Receivers.
bool ScriptCanHandle(Object* r, int, MessageData& d)
{
    EXPECT_EQ(d.type, kMessageDataNone);
    return static_cast<Receiver*>(r)->m_HasScriptMethod;
}
// Removes the receiving component from the list, as destroying it would.
void RemovingHandler(Object* r, int id, MessageData& d)
{
    Record("Removing", r, id, d);
    // Bound by reference, since erasing from a copy would leave the running pass unaffected.
    dynamic_array<ComponentEntry>& list = g_CurrentGameObject->components;
    // The handler is not told its slot, so it searches by object. Erasing moves the later entries
    // down by one: [filter, text, renderer] becomes [filter, renderer].
    for (uint64_t i = 0; i < list.size(); ++i)
        if (list[i].component == r)
        {
            list.erase(list.begin() + i);
            break;
        }
}
void AddingHandler(Object* r, int id, MessageData& d)
{
    Record("Adding", r, id, d);
    // Cleared after use, so later passes do not add the same component again. Appending may move
    // the list's storage, so the sender must not keep a pointer to an entry across a handler call.
    if (g_ToAdd)
    {
        g_CurrentGameObject->Add(*g_ToAdd);
        g_ToAdd = nullptr;
    }
}

// Class identifiers as the registry and the message table see them. They must be distinct, and the
// table has a place for each value up to the largest, so a gap costs space but does no harm.
enum
{
    kComponent = 2,
    kTransform = 4,
    kBehaviour = 8,
    kEditorExtension = 18,
    kCamera = 20,
    kMeshRenderer = 23,
    kRenderer = 25,
    kMeshFilter = 33,
    kCollider2D = 53,
    kBoxCollider2D = 61,
    kTextMesh = 102,
    kMonoBehaviour = 114,
    kTextAsset = 49,
    kNamedObject = 130,
    kAnimatorController = 91,
};

class MessageHandlerTest : public testing::Test
{
protected:
    // Records and classes are set up before the message handler, because the table is built from
    // both. InitializeMessageHandlerClasses is left to the tests, as handlers have to be
    // registered before it runs.
    void SetUp() override
    {
        g_Errors.clear();
        g_Calls.clear();
        SetLogPreprocessHook(&CaptureErrors);
        // Does nothing when the list already exists, which is the case from the second test on,
        // since TearDown leaves the records listed.
        RegisterMessageIdentifiers(nullptr);
        // Starts from an empty registry, so the identifiers below cannot collide with classes
        // registered earlier.
        DestroyObjectRegistry();
        CreateObjectRegistry();
        // Bases come before the classes derived from them: Object, then EditorExtension,
        // Component, Renderer and MeshRenderer. Keep that order when adding a class.
        Object::RegisterClass();
        Object::RegisterClass(kEditorExtension, 0, "EditorExtension", 8, nullptr, false);
        Object::RegisterClass(kComponent, kEditorExtension, "Component", 8, nullptr, false);
        Object::RegisterClass(kTransform, kComponent, "Transform", 8, nullptr, false);
        Object::RegisterClass(kBehaviour, kComponent, "Behaviour", 8, nullptr, true);
        Object::RegisterClass(kCamera, kBehaviour, "Camera", 8, nullptr, false);
        Object::RegisterClass(kRenderer, kComponent, "Renderer", 8, nullptr, true);
        Object::RegisterClass(kMeshRenderer, kRenderer, "MeshRenderer", 8, nullptr, false);
        Object::RegisterClass(kMeshFilter, kComponent, "MeshFilter", 8, nullptr, false);
        Object::RegisterClass(kCollider2D, kBehaviour, "Collider2D", 8, nullptr, true);
        Object::RegisterClass(kBoxCollider2D, kCollider2D, "BoxCollider2D", 8, nullptr, false);
        Object::RegisterClass(kTextMesh, kComponent, "TextMesh", 8, nullptr, false);
        Object::RegisterClass(kMonoBehaviour, kBehaviour, "MonoBehaviour", 8, nullptr, false);
        Object::RegisterClass(kNamedObject, kEditorExtension, "NamedObject", 8, nullptr, true);
        Object::RegisterClass(kAnimatorController, kNamedObject, "AnimatorController", 8, nullptr, false);
        RegisterAllClasses();
        CreateMessageHandler();
    }
    void TearDown() override
    {
        // The message handler goes before the classes it was built for. The log hook is removed
        // last, so errors logged during the clean-up still land in g_Errors, which the next SetUp
        // empties.
        CleanupMessageHandler();
        // Back to the classes the program links.
        DestroyObjectRegistry();
        CreateObjectRegistry();
        RegisterAllClasses();
        SetLogPreprocessHook(nullptr);
    }
};

TEST_F(MessageHandlerTest, IdentifiersAreDenseInByteOrderOfTheNames)
{
    MessageHandler& handler = GetMessageHandler();
    // The 66 built-in records less OnDestroyedComponent, which is excluded from the table, leave
    // identifiers 0 to 64.
    ASSERT_EQ(handler.GetMessageCount(), 65);
    // Byte order puts ForceRecreateCollider first because F sorts before O. A name that is a
    // prefix sorts before the longer one, so OnCollisionEnter gets 17 and OnCollisionEnter2D gets
    // 18. Adding a message shifts the identifiers of the names sorted after it.
    struct Case
    {
        const MessageIdentifier* record;
        int expected;
    } cases[] = {
        {&kForceRecreateCollider, 0}, {&kOnAnimatorIK, 1},       {&kOnCollisionEnter, 17},
        {&kOnCollisionEnter2D, 18},   {&kOnTransformChanged, 55}, {&kOnWillRenderObject, 64},
        {&kOnDestroyedComponent, -1},
    };
    // Checks both directions: the identifier written into the record and the lookup by name. Both
    // give -1 for the excluded message.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.record->messageID, c.expected) << c.record->messageName;
        EXPECT_EQ(handler.MessageNameToIndex(c.record->messageName), c.expected) << c.record->messageName;
    }
    for (int i = 0; i < handler.GetMessageCount(); ++i)
    {
        EXPECT_EQ(handler.GetMessageIdentifier(i).messageID, i);
        if (i > 0)
        {
            // Strictly less, so two entries with the same name would fail as well as two in the
            // wrong order.
            EXPECT_LT(strcmp(handler.GetMessageName(i - 1), handler.GetMessageName(i)), 0);
        }
    }
    EXPECT_EQ(handler.GetMessageParameterType(kOnDidAddComponent.messageID), kComponent);
    EXPECT_TRUE(g_Errors.empty());

    // The static set-up lists the records in registration order.
    const RegisteredMessageList& list = GetRegisteredMessageList();
    // The list counts 66 where the table counts 65: an excluded record is still listed, here at
    // position 23, but gets no identifier.
    ASSERT_EQ(list.size(), uint64_t(kBuiltinMessageCount));
    EXPECT_EQ(list[0], &kOnTriggerEnter);
    EXPECT_EQ(list[23], &kOnDestroyedComponent);
    EXPECT_EQ(list[65], &kOnCanvasHierarchyChanged);
}

TEST_F(MessageHandlerTest, ConflictingDefinitionsLogAndTheFirstRecordWins)
{
    // The next three records share this name and each departs from it in one field: the parameter
    // kind, the script class or the options. That ties each expected error to one record.
    MessageIdentifier first("OnSample", kMessageDataInt, nullptr, 1);
    MessageIdentifier otherKind("OnSample", kMessageDataFloat, nullptr, 1);
    MessageIdentifier otherScriptClass("OnSample", kMessageDataInt, "NetworkPlayer", 1);
    MessageIdentifier otherOptions("OnSample", kMessageDataInt, nullptr, 0);
    MessageIdentifier left("OnLeftOut", kMessageDataNone, nullptr, MessageIdentifier::kExcludeFromMessageTable);
    RegisteredMessageList records(MemoryLabel::Permanent);
    for (MessageIdentifier* record : {&first, &otherKind, &otherScriptClass, &otherOptions, &left})
        records.push_back(record);

    // A separate handler, so the process-wide table and the identifiers of the built-in records
    // stay as they are.
    MessageHandler handler;
    handler.InitializeMessageIdentifiers(records);

    const std::string definitions = "There are conflicting definitions of the message: OnSample. The parameter of "
                                    "one message has to be the same across all definitions of that message.";
    // A differing kind and a differing script class give the same text, hence the two equal
    // entries. Comparing the whole vector also checks the number and order of the errors.
    std::vector<std::string> expected = {definitions, definitions, "There are conflicting options of the message: OnSample"};
    EXPECT_EQ(g_Errors, expected);
    // Four records with one name make a single entry, and the excluded record adds none. The kind
    // and options checked below are those of the first record.
    ASSERT_EQ(handler.GetMessageCount(), 1);
    EXPECT_EQ(handler.GetMessageParameterType(0), kMessageDataInt);
    EXPECT_EQ(handler.GetMessageIdentifier(0).options, 1);
    // A record that lost the conflict still receives the identifier of the shared name.
    EXPECT_EQ(otherKind.messageID, 0);
    EXPECT_EQ(left.messageID, -1);
}

TEST_F(MessageHandlerTest, DerivedClassesInheritHandlersAndOwnRegistrationsWin)
{
    // MeshRenderer has no registration of its own for this message, so it has to take the one of
    // its base. For OnTransformChanged both classes register and the derived one must win.
    RegisterMessageHandler(kRenderer, kOnLayersChanged, &RendererHandler, 0);
    RegisterMessageHandler(kRenderer, kOnTransformChanged, &RendererHandler, kMessageDataInt);
    RegisterMessageHandler(kMeshRenderer, kOnTransformChanged, &MeshRendererHandler, kMessageDataInt);
    // Turns the registrations into the table, so it belongs after the last registration and before
    // the first send.
    InitializeMessageHandlerClasses();

    Receiver meshRenderer(kMeshRenderer);
    TestGameObject go;
    go.Add(meshRenderer);
    MessageData data;
    go.Send(kOnLayersChanged, data);
    // The first send needed data without a parameter. The same object now gets an integer, the
    // kind OnTransformChanged declares.
    data.SetData(int32_t(1));
    go.Send(kOnTransformChanged, data);

    // A fatal check, because the lines below index g_Calls and would read past its end if a call
    // were missing.
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].handler, "Renderer");
    EXPECT_EQ(g_Calls[0].receiver, &meshRenderer);
    EXPECT_EQ(g_Calls[0].messageID, kOnLayersChanged.messageID);
    EXPECT_EQ(g_Calls[1].handler, "MeshRenderer");
    EXPECT_EQ(g_Calls[1].dataType, kMessageDataInt);
    // the registration list is emptied once the table is built
    EXPECT_TRUE(GetRegistrationMessageForwarders().empty());
}

TEST_F(MessageHandlerTest, ParameterKindOtherThanTheMessagesIsLoggedAndNotServed)
{
    RegisterMessageHandler(kCollider2D, kOnDidAddComponent, &ColliderHandler, kComponent);
    // The message carries a component, so the integer kind given here is the deliberate mismatch.
    // The Collider2D registration above has the right kind and must keep working.
    RegisterMessageHandler(kCamera, kOnDidAddComponent, &CameraHandler, kMessageDataInt);
    InitializeMessageHandlerClasses();

    ASSERT_EQ(g_Errors.size(), 1u);
    // The class is named by number, 20 being kCamera. The kind from the registration comes first
    // and the kind from the message second: 100000 is kMessageDataInt and 2 is kComponent.
    EXPECT_EQ(g_Errors[0], "The message: OnDidAddComponent in the class with classID: 20 uses a parameter type that "
                           "is different from the message's parameter type: 100000 != 2.");

    Receiver camera(kCamera), box(kBoxCollider2D);
    TestGameObject go;
    // The camera stands first in the list, so the test also shows that a refused component does
    // not end the pass before the box is reached.
    go.Add(camera);
    go.Add(box);
    MessageData data;
    data.SetData(&box, kComponent);
    go.Send(kOnDidAddComponent, data);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].handler, "Collider2D");
    EXPECT_EQ(g_Calls[0].receiver, &box);
    // The refused registration leaves the table without a callback for the pair, so queries agree
    // with delivery.
    EXPECT_FALSE(GetMessageHandler().HasMessageCallback(kCamera, kOnDidAddComponent.messageID));
}

TEST_F(MessageHandlerTest, ScriptComponentsGetOnlyScriptMessagesThroughTheGeneralHandler)
{
    RegisterAllMessagesHandler(kMonoBehaviour, &ScriptHandler, &ScriptCanHandle);
    // Gives OnLayersChanged a handler somewhere in the table, though no component of this game
    // object derives from Renderer.
    RegisterMessageHandler(kRenderer, kOnLayersChanged, &RendererHandler, 0);
    InitializeMessageHandlerClasses();

    Receiver script(kMonoBehaviour), transform(kTransform);
    TestGameObject go;
    go.Add(transform);
    go.Add(script);
    MessageData data;
    data.SetData(true);
    go.Send(kOnApplicationPause, data);
    data.SetData(int32_t(1));
    // This message and the next lack kSendToScripts, so the script's general handler is passed
    // over. The transform has no handler for either.
    go.Send(kOnTransformChanged, data);
    go.Send(kOnLayersChanged, data);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].handler, "Script");
    EXPECT_EQ(g_Calls[0].messageID, kOnApplicationPause.messageID);
    EXPECT_EQ(g_Calls[0].dataType, kMessageDataBool);

    // the can-handle test decides whether the game object would act
    EXPECT_TRUE(go.WillHandle(kOnApplicationPause));
    // The table stays the same; the changed answer of ScriptCanHandle alone turns the result from
    // true to false.
    script.m_HasScriptMethod = false;
    EXPECT_FALSE(go.WillHandle(kOnApplicationPause));
    EXPECT_FALSE(go.WillHandle(kOnTransformChanged));
}

TEST_F(MessageHandlerTest, GameObjectsWhoseComponentsHandleNothingGetNoCall)
{
    RegisterMessageHandler(kRenderer, kOnLayersChanged, &RendererHandler, 0);
    // an identifier-less record cannot be registered
    RegisterMessageHandler(kTransform, kOnDestroyedComponent, &CameraHandler, 0);
    InitializeMessageHandlerClasses();

    TestGameObject empty;
    MessageData data;
    empty.Send(kOnLayersChanged, data);
    Receiver transform(kTransform), filter(kMeshFilter);
    TestGameObject plain;
    plain.Add(transform);
    plain.Add(filter);
    plain.Send(kOnLayersChanged, data);
    // The excluded record has identifier -1, which is no row of the table, so sending it must end
    // without a call.
    plain.Send(kOnDestroyedComponent, data);
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_FALSE(plain.WillHandle(kOnLayersChanged));
}

TEST_F(MessageHandlerTest, ComponentListChangesDuringAPass)
{
    RegisterMessageHandler(kTextMesh, kOnDidModifyMesh, &RemovingHandler, 0);
    RegisterMessageHandler(kMeshFilter, kOnDidModifyMesh, &AddingHandler, 0);
    RegisterMessageHandler(kRenderer, kOnDidModifyMesh, &RendererHandler, 0);
    InitializeMessageHandlerClasses();

    // Removing the component in slot 1 moves the renderer into that slot: it is skipped.
    Receiver filter(kMeshFilter), text(kTextMesh), renderer(kMeshRenderer), late(kMeshRenderer);
    TestGameObject go;
    g_CurrentGameObject = &go;
    go.Add(filter);
    go.Add(text);
    go.Add(renderer);
    MessageData data;
    // g_ToAdd is null, so this pass only removes. Slot 0 is the filter, slot 1 the text, which
    // erases itself. The renderer drops from slot 2 to slot 1, the index moves on to 2 and the
    // list now has 2 entries: two calls.
    go.Send(kOnDidModifyMesh, data);
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].handler, "Adding");
    EXPECT_EQ(g_Calls[1].handler, "Removing");

    // A component added behind the current index is reached in the same pass.
    g_Calls.clear();
    g_ToAdd = &late;
    // The list is now [filter, renderer]. The filter in slot 0 appends the late component as slot
    // 2, and the pass compares against the new size, so it makes three calls.
    go.Send(kOnDidModifyMesh, data);
    ASSERT_EQ(g_Calls.size(), 3u);
    EXPECT_EQ(g_Calls[0].handler, "Adding");
    EXPECT_EQ(g_Calls[1].receiver, &renderer);
    EXPECT_EQ(g_Calls[2].receiver, &late);
    // The game object is a local of this test, so the pointer must not outlast it.
    g_CurrentGameObject = nullptr;
}

TEST_F(MessageHandlerTest, AMutedMessageIsNotDeliveredUntilEnabledAgain)
{
    RegisterMessageHandler(kRenderer, kOnTransformChanged, &RendererHandler, kMessageDataInt);
    InitializeMessageHandlerClasses();
    Receiver renderer(kMeshRenderer);
    TestGameObject go;
    go.Add(renderer);
    MessageData data;
    data.SetData(int32_t(1));

    MessageHandler& handler = GetMessageHandler();
    // Muting names the receiver's own class, although the handler was registered for its base
    // Renderer.
    handler.SetMessageEnabled(kMeshRenderer, kOnTransformChanged.messageID, false);
    go.Send(kOnTransformChanged, data);
    EXPECT_TRUE(g_Calls.empty());
    // Enabling brings the inherited handler back without a new registration or a rebuilt table.
    handler.SetMessageEnabled(kMeshRenderer, kOnTransformChanged.messageID, true);
    go.Send(kOnTransformChanged, data);
    EXPECT_EQ(g_Calls.size(), 1u);
    // Enabling a class without a handler calls nothing.
    handler.SetMessageEnabled(kTransform, kOnTransformChanged.messageID, true);
    Receiver transform(kTransform);
    TestGameObject plain;
    plain.Add(transform);
    plain.Send(kOnTransformChanged, data);
    // Still the one call from before: the enabled flag cannot stand in for a handler.
    EXPECT_EQ(g_Calls.size(), 1u);
}

// Each message's row of the bit matrix: a bit answers for its own class and message alone, for
// classes on both sides of a word boundary and for the first and the last message, muted or not.
TEST_F(MessageHandlerTest, EachBitAnswersForItsOwnClassAndMessageAlone)
{
    const MessageIdentifier* first = &kForceRecreateCollider;
    const MessageIdentifier* last = &kOnWillRenderObject;
    // Guards the choice of the last message: if a new name sorted after it, the test would no
    // longer reach the final row.
    ASSERT_EQ(last->messageID, GetMessageHandler().GetMessageCount() - 1);
    const struct Registration
    {
        int classID;
        const MessageIdentifier* message;
    } registrations[] = {{kCamera, last}, {kMeshFilter, first}, {kMeshFilter, last}, {kAnimatorController, first}};
    for (const Registration& r : registrations)
        RegisterMessageHandler(r.classID, *r.message, &RendererHandler, r.message->parameterType);
    InitializeMessageHandlerClasses();
    MessageHandler& handler = GetMessageHandler();

    // Walks the whole matrix, including numbers that belong to no class, and works out each
    // expected bit from the registrations. At most one pair is treated as muted; -1, -1 matches no
    // pair and so stands for none.
    auto expectBits = [&](int mutedClass, int mutedMessage) {
        for (int classID = 0; classID < handler.GetClassCount(); ++classID)
            for (int messageID = 0; messageID < handler.GetMessageCount(); ++messageID)
            {
                bool registered = false;
                for (const Registration& r : registrations)
                    registered |= r.classID == classID && r.message->messageID == messageID;
                const bool expected = registered && !(classID == mutedClass && messageID == mutedMessage);
                EXPECT_EQ(handler.HasMessageCallback(classID, messageID), expected) << classID << " " << messageID;
            }
    };
    expectBits(-1, -1);
    handler.SetMessageEnabled(kMeshFilter, last->messageID, false);
    expectBits(kMeshFilter, last->messageID);

    // Delivery through the last message's row reaches the camera alone while the filter is muted.
    Receiver camera(kCamera), filter(kMeshFilter), controller(kAnimatorController);
    TestGameObject go;
    go.Add(controller);
    go.Add(filter);
    go.Add(camera);
    MessageData data;
    go.Send(*last, data);
    handler.SetMessageEnabled(kMeshFilter, last->messageID, true);
    expectBits(-1, -1);
    go.Send(*last, data);
    go.Send(*first, data);
    // The list order is controller, filter, camera. With the filter muted the last message reaches
    // the camera; once enabled it reaches filter and camera; the first message then reaches
    // controller and filter. That makes five calls.
    const std::vector<Object*> expected = {&camera, &filter, &camera, &controller, &filter};
    ASSERT_EQ(g_Calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(g_Calls[i].receiver, expected[i]) << i;
    EXPECT_TRUE(g_Errors.empty());
}

TEST_F(MessageHandlerTest, SendToObjectUsesTheReceiversOwnClass)
{
    RegisterMessageHandler(kAnimatorController, kOnDidModifyMotion, &RendererHandler, 0);
    InitializeMessageHandlerClasses();

    // NamedObject is the base of the controller's class. Handlers pass down to derived classes and
    // not up, so this receiver gets no call.
    Receiver controller(kAnimatorController), other(kNamedObject);
    MessageData data;
    GetMessageHandler().SendToObject(&controller, kOnDidModifyMotion, data);
    GetMessageHandler().SendToObject(&other, kOnDidModifyMotion, data);
    // A null receiver is accepted and ignored.
    GetMessageHandler().SendToObject(nullptr, kOnDidModifyMotion, data);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].receiver, &controller);
    EXPECT_TRUE(GetMessageHandler().CanHandleMessage(&controller, kAnimatorController, kOnDidModifyMotion.messageID));
}

TEST_F(MessageHandlerTest, RegistrationsAfterTheTableIsBuiltHaveNoEffect)
{
    // Builds the table while nothing is registered, so the registration that follows comes too
    // late to be part of it.
    InitializeMessageHandlerClasses();
    RegisterMessageHandler(kTransform, kOnLayersChanged, &RendererHandler, 0);
    Receiver transform(kTransform);
    TestGameObject go;
    go.Add(transform);
    MessageData data;
    go.Send(kOnLayersChanged, data);
    EXPECT_TRUE(g_Calls.empty());
    // one forwarder per class up to the largest registered identifier
    int largest = 0;
    // Identifiers are visited in rising order, so the last hit is the largest. It is searched for
    // because a class registered above 130 would raise it.
    for (int classID = 0; classID < kClassCount; ++classID)
        if (Object::GetClassInfo(classID))
            largest = classID;
    EXPECT_EQ(GetMessageHandler().GetClassCount(), largest + 1);
}
} // namespace
