// Tests of cloning and run-time creation: hierarchy copies with references remapped inside the
// copy and kept outside it, names, hide flags, placed instances and adding components by type.
#include "Runtime/BaseClasses/CloneObject.h"

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// A component with a value and a reference to any object.
class TReferrer : public Component
{
    // Identifiers 281 and 282 must stay free of other classes in this test program.
    VELTO_DECLARE_OBJECT_CLASS(TReferrer, 281, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TReferrer(MemoryLabel label) : Component(label) {}
    int32_t value = 0;
    PPtr<Object> target;
};

// Cloning runs this one function three times: to write the source, to read into the clone and to
// remap target. A field left out here would keep its default in the clone.
template<class TransferFunction>
void TReferrer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "value");
    transfer.Transfer(target, "target");
}

// An asset with a stored name and a value.
class TCloneAsset : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TCloneAsset, 282, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TCloneAsset(MemoryLabel label) : NamedObject(label) {}
    int32_t value = 0;
};

// The name travels with the base class's part, so only value is added here.
template<class TransferFunction>
void TCloneAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "value");
}

VELTO_IMPLEMENT_CLASS(TReferrer)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TReferrer)
VELTO_IMPLEMENT_CLASS(TCloneAsset)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TCloneAsset)

namespace
{
class CloneObjectTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // Both classes are registered together, so testing for one is enough, and later tests skip
        // the block. Registration comes before the base set-up so that the classes are known by
        // the time it runs.
        if (Object::GetClassInfo(TReferrer::kClassID) == nullptr)
        {
            TReferrer::RegisterClass();
            TCloneAsset::RegisterClass();
            RegisterAllClasses();
        }
        GameObjectTest::SetUp();
    }
    void TearDown() override
    {
        // Assets are kept by identifier, so one that a test has already deleted is skipped instead
        // of being deleted twice.
        for (int32_t id : m_Assets)
            if (Object* asset = PPtrToObject(id))
                DeleteObject(asset);
        GameObjectTest::TearDown();
    }
    // The target may be null. Value and target are set before the component joins the game object.
    TReferrer& AddReferrer(GameObject& gameObject, Object* target, int value)
    {
        TReferrer* referrer = Object::Produce<TReferrer>();
        referrer->target = PPtr<Object>(target);
        referrer->value = value;
        gameObject.AddComponentInternal(referrer);
        return *referrer;
    }
    // The asset is recorded for TearDown, but a clone of it is not, so a test must add the clone's
    // identifier itself.
    TCloneAsset& MakeAsset(const char* name, int value)
    {
        TCloneAsset* asset = Object::Produce<TCloneAsset>();
        asset->SetName(name);
        asset->value = value;
        m_Assets.push_back(asset->GetInstanceID());
        return *asset;
    }
    std::vector<int32_t> m_Assets;
};

TEST_F(CloneObjectTest, HierarchyCloneRemapsReferencesInsideAndKeepsThoseOutside)
{
    GameObject& root = Make("Root");
    GameObject& first = Make("First", &root.GetTransform());
    GameObject& second = Make("Second", &root.GetTransform());
    GameObject& outsider = Make("Outsider");
    TCloneAsset& material = MakeAsset("Material", 3);
    // The three references cover both cases: first points to a component inside the cloned
    // hierarchy, while root points to an asset and second to a transform, both outside it.
    TReferrer& rootRef = AddReferrer(root, &material, 11);
    TReferrer& firstRef = AddReferrer(first, &rootRef, 12);
    AddReferrer(second, &outsider.GetTransform(), 13);
    first.GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    root.SetHideFlags(2);

    GameObject& clone = static_cast<GameObject&>(*CloneObject(root));
    // The clone is recorded at once, before any ASSERT can end the test early.
    m_Created.push_back(clone.GetInstanceID());
    EXPECT_STREQ("Root(Clone)", clone.GetName());
    // The source has hide flags 2, so zero shows that they are reset rather than copied.
    EXPECT_EQ(0, clone.GetHideFlags());
    Transform& cloneRoot = clone.GetTransform();
    EXPECT_EQ(nullptr, cloneRoot.GetParent());
    ASSERT_EQ(2, cloneRoot.GetChildrenCount());
    GameObject& firstClone = cloneRoot.GetChild(0).GetGameObject();
    GameObject& secondClone = cloneRoot.GetChild(1).GetGameObject();
    EXPECT_NE(&first, &firstClone);
    EXPECT_STREQ("First", firstClone.GetName());
    EXPECT_STREQ("Second", secondClone.GetName());
    EXPECT_EQ(&cloneRoot, cloneRoot.GetChild(0).GetParent());
    // Plain transforms do not go through the stream, so this checks the separate copy of the local
    // pose.
    EXPECT_TRUE(cloneRoot.GetChild(0).GetLocalPosition() == Vector3f(1, 2, 3));
    // Linking the cloned children must not add them to the source's transform, which still has its
    // own two.
    EXPECT_EQ(2, root.GetTransform().GetChildrenCount());

    TReferrer* rootRefClone = clone.QueryComponent<TReferrer>();
    TReferrer* firstRefClone = firstClone.QueryComponent<TReferrer>();
    TReferrer* secondRefClone = secondClone.QueryComponent<TReferrer>();
    ASSERT_TRUE(rootRefClone && firstRefClone && secondRefClone);
    EXPECT_EQ(12, firstRefClone->value);
    // The inside reference now names the clone of rootRef, and the next line checks that the
    // source still names the original. Without remapping, the clone would point back into the
    // source hierarchy.
    EXPECT_EQ(rootRefClone->GetInstanceID(), firstRefClone->target.GetInstanceID());
    EXPECT_EQ(rootRef.GetInstanceID(), firstRef.target.GetInstanceID());
    // The material and the outsider's transform have no pair in the table, so their identifiers
    // come through unchanged.
    EXPECT_EQ(material.GetInstanceID(), rootRefClone->target.GetInstanceID());
    EXPECT_EQ(outsider.GetTransform().GetInstanceID(), secondRefClone->target.GetInstanceID());
    EXPECT_EQ(&clone, &rootRefClone->GetGameObject());
    EXPECT_TRUE(clone.IsActive());
    EXPECT_TRUE(firstClone.IsActive());
}

TEST_F(CloneObjectTest, CloningAComponentClonesItsGameObjectAndAnAssetClonesAlone)
{
    GameObject& root = Make("Holder");
    TReferrer& referrer = AddReferrer(root, nullptr, 5);
    Object& cloned = *CloneObject(referrer);
    // The result is the clone of the object passed in, here the component, even though its whole
    // game object was copied.
    ASSERT_EQ(TReferrer::kClassID, cloned.GetClassID());
    GameObject& clone = static_cast<TReferrer&>(cloned).GetGameObject();
    // The game object is recorded rather than the component, since it holds all that was cloned.
    m_Created.push_back(clone.GetInstanceID());
    EXPECT_NE(&root, &clone);
    // Naming a component's clone names its game object, which is where the suffix shows up.
    EXPECT_STREQ("Holder(Clone)", clone.GetName());
    EXPECT_EQ(root.GetComponentCount(), clone.GetComponentCount());

    TCloneAsset& asset = MakeAsset("Stone", 9);
    asset.SetHideFlags(1);
    TCloneAsset& assetClone = static_cast<TCloneAsset&>(*CloneObject(asset));
    m_Assets.push_back(assetClone.GetInstanceID());
    EXPECT_STREQ("Stone(Clone)", assetClone.GetName());
    // The asset has no game object and is cloned as a single pair; its value of 9 arrives through
    // the stream.
    EXPECT_EQ(9, assetClone.value);
    EXPECT_EQ(0, assetClone.GetHideFlags());
}

TEST_F(CloneObjectTest, InstantiatePlacesTheCloneInTheWorld)
{
    GameObject& parent = Make("Parent");
    // The parent sits away from the origin so that a wrong space would show: a clone left under it
    // and given (1, 2, 3) as a local position would end up at (11, 2, 3).
    parent.GetTransform().SetPosition(Vector3f(10, 0, 0));
    GameObject& child = Make("Child", &parent.GetTransform());
    GameObject& clone = static_cast<GameObject&>(*InstantiateObject(child, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1)));
    m_Created.push_back(clone.GetInstanceID());
    EXPECT_EQ(nullptr, clone.GetTransform().GetParent());
    EXPECT_TRUE(clone.GetTransform().GetPosition() == Vector3f(1, 2, 3));
}

TEST_F(CloneObjectTest, CreateGameObjectNamesItAndGivesItOneTransform)
{
    GameObject& unnamed = CreateGameObject(nullptr);
    m_Created.push_back(unnamed.GetInstanceID());
    EXPECT_STREQ("New Game Object", unnamed.GetName());
    // The count is checked before the component at index 0 is read.
    ASSERT_EQ(1, unnamed.GetComponentCount());
    EXPECT_EQ(Transform::kClassID, unnamed.GetComponentClassIDAtIndex(0));
    GameObject& named = CreateGameObject("Named");
    m_Created.push_back(named.GetInstanceID());
    EXPECT_STREQ("Named", named.GetName());
}

// The fake bridge: a type is its class name; "Script" names a script component class.
const char* TypeName(ScriptTypeHandle type) { return static_cast<const char*>(type); }
bool IsScriptClass(ScriptTypeHandle type) { return std::string(TypeName(type)) == "Script"; }
// Refuses every request with a text, which lets the test follow the refusal from the bridge to the
// log.
Component* AddScript(GameObject&, ScriptTypeHandle, std::string* error)
{
    *error = "Script refused";
    return nullptr;
}
// The component serves as its own script object, so the returned pointer can be compared with it
// directly.
void* ScriptObjectOf(Object& object) { return &object; }
// The first entry is null because cloning treats the script copy hook as optional.
const RunTimeCreationScripting kFakeBridge = {nullptr, &TypeName, &IsScriptClass, &AddScript, &ScriptObjectOf};

TEST_F(CloneObjectTest, AddComponentByTypeAddsEngineTypesAndRefusesOthers)
{
    // The bridge is global and would outlast this test, so it is removed at the end. The checks in
    // between use EXPECT, so a failed one still lets the test reach that line.
    SetRunTimeCreationScripting(&kFakeBridge);
    GameObject& go = Make("Target");
    TestConsoleCapture console;
    // The handle type is a plain void pointer, hence the cast; the fake bridge only reads the
    // text.
    void* added = AddComponentByType(go, const_cast<char*>("TReferrer"));
    EXPECT_EQ(go.QueryComponent<TReferrer>(), added);
    // The name is no script class and is not in the registry, so the lookup gives -1 and nothing
    // is added.
    EXPECT_EQ(nullptr, AddComponentByType(go, const_cast<char*>("Nonsense")));
    EXPECT_TRUE(console.Contains("AddComponent asking for \"Nonsense\" which is not a Velto engine type."));
    EXPECT_EQ(nullptr, AddComponentByType(go, const_cast<char*>("Script")));
    EXPECT_TRUE(console.Contains("Script refused"));
    // A null type is caught before the bridge is asked for a name, so TypeName never sees it.
    EXPECT_EQ(nullptr, AddComponentByType(go, nullptr));
    EXPECT_TRUE(console.Contains("AddComponent asking for invalid type"));
    SetRunTimeCreationScripting(nullptr);
}
} // namespace
