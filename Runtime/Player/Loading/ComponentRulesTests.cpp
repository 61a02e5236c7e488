// Tests of the component rules: required components in creation order, conflicts with existing
// and pending components, single-instance classes, abstract requirements, the removal check,
// the checked destruction refusals and hierarchy destruction in deletion batches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Loading/BatchDelete.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Loading/ComponentRulesTestSupport.h"

// Expands to a complete component class whose only own member is the forwarding constructor;
// everything else comes from Base and the declare macro. Each use needs an implement macro further
// down, in its abstract or its concrete form. Base must be a class already declared at that point,
// so the order of the uses matters.
#define RULE_STAND_IN(Name, ID, Base)                                  \
    class Name : public Base                                           \
    {                                                                  \
        VELTO_DECLARE_OBJECT_CLASS(Name, ID, Base)                     \
    public:                                                            \
        explicit Name(MemoryLabel label) : Base(label) {}              \
    };

// The stand-ins register under the real classes' names; a namespace of their own keeps them apart
// from the real classes of those names.
namespace RuleStandIns
{

RULE_STAND_IN(Renderer, 25, Component)
RULE_STAND_IN(MeshRenderer, 23, Renderer)
RULE_STAND_IN(SpriteRenderer, 212, Renderer)
RULE_STAND_IN(MeshFilter, 33, Component)
RULE_STAND_IN(TextMesh, 102, Component)
RULE_STAND_IN(Rigidbody, 54, Component)
RULE_STAND_IN(Rigidbody2D, 50, Component)
RULE_STAND_IN(Collider2D, 53, Component)
RULE_STAND_IN(BoxCollider2D, 61, Collider2D)
RULE_STAND_IN(AudioBehaviour, 180, Component)
RULE_STAND_IN(AudioListener, 81, AudioBehaviour)
RULE_STAND_IN(AudioSource, 82, AudioBehaviour)
RULE_STAND_IN(AudioLowPassFilter, 169, Component)

VELTO_IMPLEMENT_ABSTRACT_CLASS(Renderer)
VELTO_IMPLEMENT_CLASS(MeshRenderer)
VELTO_IMPLEMENT_CLASS(SpriteRenderer)
VELTO_IMPLEMENT_CLASS(MeshFilter)
VELTO_IMPLEMENT_CLASS(TextMesh)
VELTO_IMPLEMENT_CLASS(Rigidbody)
VELTO_IMPLEMENT_CLASS(Rigidbody2D)
VELTO_IMPLEMENT_ABSTRACT_CLASS(Collider2D)
VELTO_IMPLEMENT_CLASS(BoxCollider2D)
VELTO_IMPLEMENT_ABSTRACT_CLASS(AudioBehaviour)
VELTO_IMPLEMENT_CLASS(AudioListener)
VELTO_IMPLEMENT_CLASS(AudioSource)
VELTO_IMPLEMENT_CLASS(AudioLowPassFilter)
} // namespace RuleStandIns
using namespace RuleStandIns;

// Runs before every test of the fixture, so it has to tolerate repeated calls. Only the concrete
// classes are registered by name; Renderer, Collider2D and AudioBehaviour get no call of their
// own, although tests use their class IDs.
void RegisterComponentRuleStandIns()
{
    if (Object::GetClassInfo(MeshFilter::kClassID) != nullptr)
        return;
    MeshRenderer::RegisterClass();
    SpriteRenderer::RegisterClass();
    MeshFilter::RegisterClass();
    TextMesh::RegisterClass();
    Rigidbody::RegisterClass();
    Rigidbody2D::RegisterClass();
    BoxCollider2D::RegisterClass();
    AudioListener::RegisterClass();
    AudioSource::RegisterClass();
    AudioLowPassFilter::RegisterClass();
    RegisterAllClasses();
    ResetComponentRuleTables();
}

namespace
{
// Pairs of count and capacity, in commit order. It lives outside the fixture because the observer
// is a plain function that receives no context. The batch test reads it without a lock right after
// the destroying call returns, so commits have to be reported by then.
std::vector<std::pair<uint32_t, uint32_t>> g_Batches;
void RecordBatch(uint32_t count, uint32_t capacity)
{
    g_Batches.push_back({count, capacity});
}

// Cleans up by instance ID instead of by pointer, which lets a test destroy its own game objects
// without telling the fixture.
class ComponentRulesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterComponentRuleStandIns();
        g_Batches.clear();
        SetBatchCommitObserver(&RecordBatch);
    }
    // The observer goes first, so that destroying leftovers is not recorded as batches. An ID
    // whose object is already gone resolves to null and is skipped. The cast to GameObject holds
    // only because m_Made receives nothing but IDs of game objects.
    void TearDown() override
    {
        SetBatchCommitObserver(nullptr);
        for (int32_t instanceID : m_Made)
            if (Object* object = PPtrToObject(instanceID))
                DestroyGameObjectHierarchy(*static_cast<GameObject*>(object));
    }

    // Records the game object for TearDown. Children that a test parents below it need no entry,
    // as the whole hierarchy is destroyed with the root. Without a transform the object starts
    // with no components, which lets a test see the transform arrive as a requirement or add
    // another kind.
    GameObject& Make(const char* name, bool withTransform = true)
    {
        GameObject& gameObject = withTransform ? CreateGameObjectWithComponents(name, "Transform", nullptr)
                                               : CreateGameObjectWithComponents(name, nullptr);
        m_Made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // Keeps the order of the component indices, so comparing the result also checks the order in
    // which components were added.
    static std::vector<std::string> ClassNames(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(gameObject.GetComponentPtrAtIndex(i)->GetClassName());
        return names;
    }

    // Instance IDs of root game objects; entries may outlive their objects.
    std::vector<int32_t> m_Made;
};

TEST_F(ComponentRulesTest, TablesFollowTheRulesForDerivedClasses)
{
    // begin comes from one call and end from another, so this relies on both calls returning the
    // same array.
    EXPECT_EQ((std::vector<int>{4}), std::vector<int>(FindRequiredComponents(23).begin(), FindRequiredComponents(23).end()));
    const dynamic_array<int>& textMesh = FindRequiredComponents(TextMesh::kClassID);
    EXPECT_EQ((std::vector<int>{4, 23}), std::vector<int>(textMesh.begin(), textMesh.end()));
    // SpriteRenderer conflicts with MeshFilter and MeshRenderer; as a Renderer it has no conflict of its own.
    const dynamic_array<int>& sprite = FindConflictingComponents(SpriteRenderer::kClassID);
    // The comparison is ordered: MeshFilter (33) has to come before MeshRenderer (23).
    EXPECT_EQ((std::vector<int>{33, 23}), std::vector<int>(sprite.begin(), sprite.end()));
    // An unknown class ID gives an empty list, not a failure.
    EXPECT_TRUE(FindRequiredComponents(9999).empty());
    EXPECT_TRUE(IsMultipleComponentAllowed(AudioSource::kClassID));
    EXPECT_TRUE(IsMultipleComponentAllowed(BoxCollider2D::kClassID));
    EXPECT_FALSE(IsMultipleComponentAllowed(Rigidbody2D::kClassID));
    // Membership is exact: the base does not cover the derived class.
    EXPECT_FALSE(IsMultipleComponentAllowed(Collider2D::kClassID));
}

// TextMesh requires 4 and 23, and 23 requires 4 again. Walking the requirements depth first gives
// Transform, MeshRenderer, TextMesh, and the doubly required transform must appear only once.
TEST_F(ComponentRulesTest, RequiredComponentsAreCreatedFirstDepthFirst)
{
    GameObject& empty = Make("Label", false);
    std::string error;
    Component* textMesh = AddComponent(empty, TextMesh::kClassID, nullptr, &error);
    ASSERT_NE(nullptr, textMesh) << error;
    EXPECT_EQ(TextMesh::kClassID, textMesh->GetClassID());
    EXPECT_EQ((std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}), ClassNames(empty));
}

// One error string serves all the requests, so the exact comparisons also show that a refusal
// replaces the earlier text and does not append to it.
TEST_F(ComponentRulesTest, ConflictsAndSingleInstanceClassesAreRefusedWithTheirTexts)
{
    GameObject& sprite = Make("Hero");
    std::string error;
    ASSERT_NE(nullptr, AddComponent(sprite, SpriteRenderer::kClassID, nullptr, &error)) << error;
    // The conflict is met from the other side here: the sprite renderer is already present and the
    // mesh filter is the one being added.
    EXPECT_EQ(nullptr, AddComponent(sprite, MeshFilter::kClassID, nullptr, &error));
    EXPECT_EQ("Can't add component 'MeshFilter' to Hero because it conflicts with the existing 'SpriteRenderer' "
              "derived component!",
              error);

    GameObject& body = Make("Ball");
    ASSERT_NE(nullptr, AddComponent(body, BoxCollider2D::kClassID, nullptr, &error)) << error;
    EXPECT_NE(nullptr, AddComponent(body, Rigidbody2D::kClassID, nullptr, &error)) << error;
    // Both the collider and the 2D body are present by now; the collider was added first.
    EXPECT_EQ(nullptr, AddComponent(body, Rigidbody::kClassID, nullptr, &error));
    // The first existing component that conflicts is named.
    EXPECT_EQ("Can't add component 'Rigidbody' to Ball because it conflicts with the existing 'BoxCollider2D' derived "
              "component!",
              error);
    EXPECT_EQ(nullptr, AddComponent(body, Rigidbody2D::kClassID, nullptr, &error));
    EXPECT_EQ("Can't add component 'Rigidbody2D' to Ball because such a component is already added to the game "
              "object!",
              error);
    // A second collider and a second audio source are accepted, unlike the second Rigidbody2D
    // above.
    EXPECT_NE(nullptr, AddComponent(body, BoxCollider2D::kClassID, nullptr, &error)) << error;
    EXPECT_NE(nullptr, AddComponent(body, AudioSource::kClassID, nullptr, &error)) << error;
    EXPECT_NE(nullptr, AddComponent(body, AudioSource::kClassID, nullptr, &error)) << error;

    // Refusals that come before any check of the game object's components.
    EXPECT_EQ(nullptr, AddComponent(body, Renderer::kClassID, nullptr, &error));
    EXPECT_EQ("Cannot add component of type 'Renderer' because it is abstract. Add component of type that is derived "
              "from 'Renderer' instead.",
              error);
    // GameObject is a registered class, so the refusal comes from its base class and not from a
    // failed lookup.
    EXPECT_EQ(nullptr, AddComponent(body, GameObject::kClassID, nullptr, &error));
    EXPECT_EQ("Can't add component because 'GameObject' is not derived from Component.", error);
    // The caller may ask for no text.
    EXPECT_EQ(nullptr, AddComponent(body, Rigidbody2D::kClassID, nullptr, nullptr));
}

// With an abstract requirement there is no single class to create on the caller's behalf, so the
// request fails and names the candidates. Once one of them is present, the same request succeeds.
TEST_F(ComponentRulesTest, AnAbstractRequirementListsItsConcreteClasses)
{
    GameObject& gameObject = Make("Speaker");
    std::string error;
    EXPECT_EQ(nullptr, AddComponent(gameObject, AudioLowPassFilter::kClassID, nullptr, &error));
    EXPECT_EQ("Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game "
              "object 'Speaker' first.",
              error);
    // Nothing was added by the failed request.
    EXPECT_EQ(1, gameObject.GetComponentCount());
    ASSERT_NE(nullptr, AddComponent(gameObject, AudioSource::kClassID, nullptr, &error));
    EXPECT_NE(nullptr, AddComponent(gameObject, AudioLowPassFilter::kClassID, nullptr, &error)) << error;
}

TEST_F(ComponentRulesTest, ByNameWithOrWithoutTheEnginePrefix)
{
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    std::string error;
    Component* first = AddComponentByName(a, "VeltoEngine.Rigidbody2D", &error);
    Component* second = AddComponentByName(b, "Rigidbody2D", &error);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(first->GetClassID(), second->GetClassID());
    // An unknown name and a known class that is no component end in different texts.
    EXPECT_EQ(nullptr, AddComponentByName(a, "NoSuchThing", &error));
    EXPECT_EQ("Can't add component because class 'NoSuchThing' doesn't exist!", error);
    EXPECT_EQ(nullptr, AddComponentByName(a, "GameObject", &error));
    EXPECT_EQ("Can't add component because 'GameObject' is not derived from Component.", error);
}

TEST_F(ComponentRulesTest, ARequiredComponentCannotBeRemovedWhileItIsTheOnlyOne)
{
    GameObject& label = Make("Label");
    std::string error;
    ASSERT_NE(nullptr, AddComponent(label, TextMesh::kClassID, nullptr, &error)) << error;
    Component* renderer = label.FindComponentExact(MeshRenderer::kClassID);
    ASSERT_NE(nullptr, renderer);
    EXPECT_FALSE(CanRemoveComponent(*renderer, &error));
    EXPECT_EQ("Can't remove MeshRenderer because TextMesh depends on it", error);
    {
        TestConsoleCapture console;
        EXPECT_FALSE(DestroyObjectWithRules(renderer, false));
        EXPECT_TRUE(console.Contains("Can't remove MeshRenderer because TextMesh depends on it"));
    }
    // The same renderer that was just refused goes when forced, leaving the TextMesh without it.
    EXPECT_TRUE(DestroyObjectWithRules(renderer, true));

    GameObject& twice = Make("Twice");
    ASSERT_NE(nullptr, AddComponent(twice, TextMesh::kClassID, nullptr, &error));
    // Added through GameObject, not through the rules' AddComponent. With two mesh renderers
    // present, removing one still leaves TextMesh its requirement.
    Component* extra = GameObject::AddComponentByClassID(twice, MeshRenderer::kClassID, &error);
    ASSERT_NE(nullptr, extra);
    EXPECT_TRUE(CanRemoveComponent(*extra, &error));
    // The refusal text from the first half of the test must be gone by now.
    EXPECT_EQ("", error);
    EXPECT_TRUE(DestroyObjectWithRules(extra, false));
    // Transform, MeshRenderer, TextMesh and the extra renderer make four; one was destroyed.
    EXPECT_EQ(3, twice.GetComponentCount());
}

// Both attempts pass force as true: it lifts the dependency check but not the refusal for
// transforms.
TEST_F(ComponentRulesTest, TransformsAndRectTransformsAreNeverDestroyedAlone)
{
    GameObject& gameObject = Make("Root");
    Transform* transform = gameObject.FindTransform();
    {
        TestConsoleCapture console;
        EXPECT_FALSE(DestroyObjectWithRules(transform, true));
        EXPECT_TRUE(console.Contains("Can't destroy Transform component of 'Root'. If you want to destroy the game "
                                     "object, please call 'Destroy' on the game object instead. Destroying the "
                                     "transform component is not allowed."));
    }
    // Made without a transform so that the RectTransform is the only one on the object.
    GameObject& ui = Make("Panel", false);
    std::string error;
    Component* rect = GameObject::AddComponentByClassID(ui, UI::RectTransform::kClassID, &error);
    ASSERT_NE(nullptr, rect) << error;
    {
        TestConsoleCapture console;
        EXPECT_FALSE(DestroyObjectWithRules(rect, true));
        EXPECT_TRUE(console.Contains("Can't destroy RectTransform component of 'Panel'."));
    }
    EXPECT_EQ(transform, gameObject.FindTransform());
}

TEST_F(ComponentRulesTest, ImmediateDestructionIsRefusedWhileDisallowed)
{
    GameObject& gameObject = Make("Ball");
    std::string error;
    Component* body = AddComponent(gameObject, Rigidbody2D::kClassID, nullptr, &error);
    ASSERT_NE(nullptr, body);
    // This setting outlives the test unless it is switched back. The ASSERT above, which can leave
    // the test early, therefore comes before it, and only EXPECT checks follow until it is reset.
    SetImmediateDestroyDisallowed(true);
    {
        TestConsoleCapture console;
        EXPECT_FALSE(DestroyObjectWithRules(body, false));
        EXPECT_FALSE(DestroyObjectWithRules(&gameObject, false));
        EXPECT_TRUE(console.Contains("Destroying components immediately is not permitted"));
        EXPECT_TRUE(console.Contains("Destroying GameObjects immediately is not permitted"));
    }
    SetImmediateDestroyDisallowed(false);
    // The component goes before its game object, because destroying the game object would take the
    // component along and leave the pointer dangling.
    EXPECT_TRUE(DestroyObjectWithRules(body, false));
    EXPECT_TRUE(DestroyObjectWithRules(&gameObject, false));
    EXPECT_EQ(nullptr, PPtrToObject(m_Made.back()));
}

// Each game object counts twice, once for itself and once for its transform. 128 of them fill one
// batch exactly, and no empty second batch may follow. A single one gives a batch with room for
// just 2.
TEST_F(ComponentRulesTest, AHierarchyIsDeletedInBatchesOf256)
{
    struct Case
    {
        int gameObjects;
        std::vector<std::pair<uint32_t, uint32_t>> batches;
    } cases[] = {
        // 150 game objects with a transform each: 300 objects; the batch opened when the first
        // is full has room for 256 and holds 44.
        {150, {{256, 256}, {44, 256}}},
        {128, {{256, 256}}},
        {1, {{2, 2}}},
    };
    InitializeBatchDelete();
    for (const Case& c : cases)
    {
        // Drops the batches of the previous case, since the comparison below covers the whole
        // list.
        g_Batches.clear();
        GameObject& root = Make("Root");
        std::vector<int32_t> ids = {root.GetInstanceID(), root.FindTransform()->GetInstanceID()};
        // Starts at 1 because the root is one of the game objects counted by the case.
        for (int i = 1; i < c.gameObjects; ++i)
        {
            GameObject& child = CreateGameObjectWithComponents("Child", "Transform", nullptr);
            child.FindTransform()->SetParent(root.FindTransform());
            ids.push_back(child.GetInstanceID());
        }
        EXPECT_TRUE(DestroyObjectWithRules(&root, false));
        EXPECT_EQ(c.batches, g_Batches) << c.gameObjects;
        // The IDs must stop resolving as soon as the call returns, even though the destructors run
        // on another thread.
        for (int32_t instanceID : ids)
            EXPECT_EQ(nullptr, PPtrToObject(instanceID));
    }
    // Pairs with InitializeBatchDelete above; the loop uses only EXPECT checks, so a failed case
    // does not skip it.
    CleanupBatchDelete();
}
} // namespace

namespace
{
TEST_F(ComponentRulesTest, HierarchyQueries)
{
    GameObject& root = Make("Course");
    GameObject& hole = CreateGameObjectWithComponents("Hole", "Transform", nullptr);
    hole.FindTransform()->SetParent(root.FindTransform());
    GameObject& flag = CreateGameObjectWithComponents("Flag", "Transform", nullptr);
    flag.FindTransform()->SetParent(hole.FindTransform());
    std::string error;
    Component* rootBody = AddComponent(root, Rigidbody2D::kClassID, nullptr, &error);
    // Flag gets its audio source before Hole does. The later expectation of Hole's first therefore
    // proves that results follow the hierarchy and not the order of creation.
    Component* flagAudio = AddComponent(flag, AudioSource::kClassID, nullptr, &error);
    Component* holeAudio = AddComponent(hole, AudioSource::kClassID, nullptr, &error);

    EXPECT_EQ("Course/Hole/Flag", GetHierarchyPath(&flag));
    EXPECT_EQ("Course/Hole/Flag", GetHierarchyPath(flagAudio));
    EXPECT_EQ("Scene hierarchy path \"Course/Hole\"", GetHierarchyPathMessage(&hole));
    EXPECT_EQ("", GetHierarchyPath(nullptr));
    EXPECT_EQ("", GetHierarchyPathMessage(nullptr));
    EXPECT_EQ("null", GetObjectDescription(nullptr));
    EXPECT_EQ("Flag (VeltoEngine.GameObject)", GetObjectDescription(&flag));

    EXPECT_EQ(rootBody, FindComponentExactInParents(flag, Rigidbody2D::kClassID));
    // The search only goes upwards: both audio sources lie below the root, so starting there finds
    // none.
    EXPECT_EQ(nullptr, FindComponentExactInParents(root, AudioSource::kClassID));

    dynamic_array<Component*> found(MemoryLabel::TempAlloc);
    GetComponentsExactInChildren(root, AudioSource::kClassID, found);
    EXPECT_EQ((std::vector<Component*>{holeAudio, flagAudio}), std::vector<Component*>(found.begin(), found.end()));
    // Deactivating Hole also makes Flag below it inactive, so both audio sources drop out unless
    // inactive objects are included.
    hole.Deactivate(kNormalDeactivate);
    found.clear();
    // AudioBehaviour is only the base of the sources on these objects; this query accepts derived
    // classes, where the exact one above compares the class itself.
    GetComponentsInChildren(root, false, AudioBehaviour::kClassID, found);
    EXPECT_TRUE(found.empty());
    GetComponentsInChildren(root, true, AudioBehaviour::kClassID, found);
    EXPECT_EQ(2u, found.size());
}

// Refusals can only be seen in the console here, as neither function under test hands back an
// error text.
TEST_F(ComponentRulesTest, GameObjectsWithHideFlagsAndNamedComponents)
{
    TestConsoleCapture console;
    GameObject& hidden = CreateGameObjectWithHideFlags("Hidden", false, 1, "Transform", "VeltoEngine.TextMesh",
                                                       "Nothing", nullptr);
    // Not created through Make, so it has to be recorded by hand for TearDown.
    m_Made.push_back(hidden.GetInstanceID());
    EXPECT_EQ(1, hidden.GetHideFlags());
    EXPECT_FALSE(hidden.IsActive());
    // TextMesh brought in the MeshRenderer that was not named, and the unknown name was passed
    // over without undoing the components added before it.
    EXPECT_EQ((std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}), ClassNames(hidden));
    EXPECT_TRUE(console.Contains("Can't add component because class 'Nothing' doesn't exist!"));
    AddComponentsByNames(hidden, "MeshFilter", nullptr);
    // MeshRenderer sits earlier in the list than TextMesh, yet TextMesh is named: a mesh filter
    // does not conflict with a mesh renderer.
    EXPECT_TRUE(console.Contains("Can't add component 'MeshFilter' to Hidden because it conflicts with the existing "
                                 "'TextMesh' derived component!"));
}
} // namespace
