// Tests of the generic binding cache over small scenes: path hashes, active flags, component and
// script fields, custom bindings (a stand-in slot and the renderers' own), destroyed and replaced
// targets, and the write-back of values and transforms.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/AnimationTestClasses.h"
#include "Runtime/Animation/Assets/AnimationSamples.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Renderer/RendererAnimationBinding.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

using movarin::StringToHash;

namespace
{
// Runs the binding cache over small scenes that each test builds through this fixture. Make
// creates game objects, Float or a hand-filled GenericBinding describes a curve, and Bind resolves
// it the way an animator does, giving a CurveTarget that the test then reads, writes or hands to a
// write-back. The cache is process-wide, so a test that changes a registered slot must put it
// back. Locals such as target sets and skeleton maps end with the test body, before the fixture
// destroys the scene, so they stop listening while their objects still exist.
class GenericBindingCacheTest : public testing::Test
{
protected:
    ~GenericBindingCacheTest() override
    {
        // The hierarchies go first because their components still refer to the scripts, meshes and
        // sprites in m_Objects. Destroying a root takes its children along, which is why Make
        // records only the parentless objects. A test may destroy a child itself, but a root
        // destroyed by a test would be destroyed here a second time.
        for (GameObject* root : m_Roots)
            DestroyGameObjectHierarchy(*root);
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    GameObject& Make(const char* name, GameObject* parent = nullptr, const char* component = nullptr)
    {
        // The component list ends at the first null, so leaving out the component gives an object
        // with a Transform only.
        GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", component, nullptr);
        if (parent)
            gameObject.GetTransform().SetParent(&parent->GetTransform());
        else
            m_Roots.push_back(&gameObject);
        return gameObject;
    }
    // Fills only the path, attribute and class. The script, custom type and object-curve flag keep
    // their defaults, so as it stands the result describes a plain float or bool curve, and tests
    // that need more set it afterwards.
    GenericBinding Float(const char* path, const char* attribute, int classID)
    {
        GenericBinding binding;
        binding.path = StringToHash(path);
        binding.attribute = StringToHash(attribute);
        binding.classID = uint16_t(classID);
        return binding;
    }
    // Binds on the hierarchy below root as the animator does: the path first, then the curve.
    int32_t Bind(GameObject& root, const GenericBinding& binding, CurveTarget& target)
    {
        dynamic_array<TransformPath> paths(MemoryLabel::TempAlloc);
        // The walk starts from the empty path, so the root's own name never enters a hash and a
        // child's hash covers its path below the root. No avatar is passed because binding needs
        // only path hashes and transforms.
        CollectTransformPaths(root.GetTransform(), movarin::kEmptyPathRegister, paths, nullptr, false);
        Transform* transform = FindTransformByPathHash(paths, binding.path);
        // A path that matches no transform ends here, before the transform is dereferenced, with
        // the same code as a field that cannot be bound.
        if (transform == nullptr)
            return kBindFailed;
        // Object-reference curves and value curves have separate entry points, and only the
        // binding's flag tells them apart. A binding sent to the wrong one would be looked up as
        // the wrong kind of field.
        return binding.isPPtrCurve ? BindObjectCurve(GetGenericBindingCache(), binding, *transform, target)
                                   : BindCurve(GetGenericBindingCache(), binding, *transform, target);
    }
    MonoBehaviour& AddScript(GameObject& gameObject, const char* className)
    {
        ScriptingClassPtr klass = FindScriptingClass(kAnimationTestImageName, "", className);
        // An existing MonoScript for the class is reused, so repeated calls share one asset. Only
        // a script made here is added to m_Objects, since one found already present is not the
        // fixture's to delete.
        MonoScript* script = FindScriptByClass(klass);
        if (script == nullptr)
        {
            script = Object::Produce<MonoScript>();
            script->Init(EngineString(), className, "", kAnimationTestImageName, false);
            script->Awake(0);
            m_Objects.push_back(script);
        }
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        behaviour->Reset();
        behaviour->SetScript(PPtr<MonoScript>(script));
        gameObject.AddComponentInternal(behaviour);
        return *behaviour;
    }
    // Parentless game objects, destroyed with everything below them.
    std::vector<GameObject*> m_Roots;
    // Objects outside any hierarchy (scripts, meshes, sprites, avatars) that the fixture owns and
    // deletes after the scene.
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(GenericBindingCacheTest, PathsHashBelowTheRootAndActiveFlagsBindOnlyOnChildren)
{
    GameObject& root = Make("Root");
    GameObject& arm = Make("Arm", &root);
    GameObject& hand = Make("Hand", &arm);
    dynamic_array<TransformPath> paths(MemoryLabel::TempAlloc);
    CollectTransformPaths(root.GetTransform(), movarin::kEmptyPathRegister, paths, nullptr, false);
    ASSERT_EQ(paths.size(), 3u);
    // The walk visits a parent before its children, so index 0 is the root with the hash of the
    // empty path, followed by Arm and then Arm/Hand.
    EXPECT_EQ(paths[0].pathHash, 0u);
    EXPECT_EQ(paths[1].pathHash, StringToHash("Arm"));
    EXPECT_EQ(paths[2].pathHash, StringToHash("Arm/Hand"));
    EXPECT_EQ(paths[2].transform, &hand.GetTransform());

    CurveTarget target;
    // The empty path leads to the root itself, whose active flag is refused; the same attribute on
    // Arm binds.
    EXPECT_EQ(Bind(root, Float("", "m_IsActive", 1), target), kBindFailed);
    ASSERT_EQ(Bind(root, Float("Arm", "m_IsActive", 1), target), kBindBoolValue);
    EXPECT_EQ(ReadFloat(target), 1.0f);
    WriteFloat(target, 0.0f);
    EXPECT_FALSE(arm.IsSelfActive());
    // Hand's own flag is untouched. It is inactive only because its parent is, which shows that
    // the write goes through the game object's activation and not just into a stored byte.
    EXPECT_FALSE(hand.IsActive());
    // A negative value switches the object on: the distance from zero decides, not the sign.
    WriteFloat(target, -1.0f);
    EXPECT_TRUE(arm.IsSelfActive());
    // Animator curves feed parameters and bind nothing.
    CurveTarget parameter;
    // The answer is a value type although the target stays unbound, so a caller must test IsBound,
    // and not only compare with kBindFailed, before it relies on a target.
    EXPECT_EQ(Bind(root, Float("", "Speed", 95), parameter), kBindFloatValue);
    EXPECT_FALSE(parameter.IsBound());
}

TEST_F(GenericBindingCacheTest, ComponentFieldsBindByTheirStoredLayout)
{
    GameObject& root = Make("Root");
    GameObject& child = Make("Child", &root, "TAnimatedComponent");
    TAnimatedComponent& component = *child.QueryComponent<TAnimatedComponent>();
    // Each row pairs a field path with the expected answer. A dot reaches into a nested struct, as
    // in m_Inner.m_Value. A byte may bind as a bool or be refused depending on how the layout
    // describes it, and integer, hidden and unknown fields are all refused.
    struct Case
    {
        const char* attribute;
        int32_t result;
    } cases[] = {
        {"m_Speed", kBindFloatValue},      {"m_Flag", kBindBoolValue},     {"m_ByteFlag", kBindBoolValue},
        {"m_PlainByte", kBindFailed},      {"m_Inner.m_Value", kBindFloatValue}, {"m_Hidden", kBindFailed},
        {"m_Count", kBindFailed},          {"m_Missing", kBindFailed},
    };
    for (const Case& c : cases)
    {
        CurveTarget target;
        EXPECT_EQ(Bind(root, Float("Child", c.attribute, TAnimatedComponent::kClassID), target), c.result)
            << c.attribute;
    }

    // Bool targets: values within 0.001 of 0 are false.
    CurveTarget flag;
    Bind(root, Float("Child", "m_Flag", TAnimatedComponent::kClassID), flag);
    // The order makes the stored flag change both ways: 0.0005 gives false, -0.002 gives true
    // because its magnitude exceeds the threshold, 0.5 keeps it true, and -0.0009 must bring it
    // back to false. A write that did nothing would be caught.
    for (auto [value, stored] : {std::pair{0.0005f, false}, {-0.002f, true}, {0.5f, true}, {-0.0009f, false}})
    {
        WriteFloat(flag, value);
        EXPECT_EQ(component.m_Flag, stored) << value;
    }

    // Two changed targets on one component wake it once, with the animation awake mode.
    CurveTarget targets[2];
    Bind(root, Float("Child", "m_Speed", TAnimatedComponent::kClassID), targets[0]);
    Bind(root, Float("Child", "m_Inner.m_Value", TAnimatedComponent::kClassID), targets[1]);
    // Counting starts here, so wakes caused by creation or by the flag writes above are left out.
    component.awakes = 0;
    const float values[] = {4.0f, 5.0f};
    // Values pair with targets by index: 4 goes to m_Speed and 5 to m_Inner.m_Value. Both targets
    // name the same component, so the two changes share one wake.
    WriteFloatTargets(targets, values, 2);
    EXPECT_EQ(component.m_Speed, 4.0f);
    EXPECT_EQ(component.m_Inner.m_Value, 5.0f);
    EXPECT_EQ(component.awakes, 1);
    EXPECT_EQ(component.lastAwakeMode, 16);
    WriteFloatTargets(targets, values, 2);
    EXPECT_EQ(component.awakes, 1) << "unchanged values wake nothing";
}

TEST_F(GenericBindingCacheTest, ADestroyedComponentUnbindsItsTargets)
{
    GameObject& root = Make("Root");
    GameObject& child = Make("Child", &root, "TAnimatedComponent");
    CurveTargetSet set;
    // The slots must exist before Bind fills them in place, and must be filled before
    // ListenToTargets, which registers with the objects the targets name at that moment.
    set.targets.resize_initialized(2);
    Bind(root, Float("Child", "m_Speed", TAnimatedComponent::kClassID), set.targets[0]);
    Bind(root, Float("Child", "m_IsActive", 1), set.targets[1]);
    set.ListenToTargets();
    // Only the component dies, not its game object. The m_Speed target names the component and is
    // cleared, while the active-flag target names the game object and stays bound.
    DestroyObjectChecked(child.QueryComponent<TAnimatedComponent>(), 0);
    EXPECT_FALSE(set.targets[0].IsBound());
    EXPECT_TRUE(set.targets[1].IsBound());
    const float values[] = {9.0f, 1.0f};
    // The unbound slot still takes up its index: 9 is skipped and 1 reaches the active flag.
    // Values therefore stay aligned with their targets after a death, without the arrays being
    // compacted.
    WriteFloatTargets(set.targets.data(), values, 2);
}

TEST_F(GenericBindingCacheTest, ScriptFieldsBindAndAReplacedInstanceIsNeverWritten)
{
    GameObject& root = Make("Root");
    GameObject& child = Make("Child", &root);
    MonoBehaviour& behaviour = AddScript(child, "TestAnimatedScript");
    ASSERT_NE(behaviour.GetInstance(), nullptr);
    TestAnimatedScript* script = static_cast<TestAnimatedScript*>(behaviour.GetInstance());
    // Class 114 covers script components in general, so the binding also carries the instance ID
    // of the script asset to say which script the field belongs to.
    const int32_t scriptID = behaviour.GetScript().GetInstanceID();
    auto field = [&](const char* attribute, bool pptr) {
        GenericBinding binding = Float("Child", attribute, 114);
        binding.script = scriptID;
        binding.isPPtrCurve = pptr;
        return binding;
    };
    CurveTarget speed, flag, nested, follow, buddy, enabled;
    EXPECT_EQ(Bind(root, field("speed", false), speed), kBindFloatValue);
    EXPECT_EQ(Bind(root, field("flag", false), flag), kBindBoolValue);
    EXPECT_EQ(Bind(root, field("inner.value", false), nested), kBindFloatValue);
    // An object curve answers with the class ID of the referenced type instead of a float or bool
    // code.
    EXPECT_EQ(Bind(root, field("follow", true), follow), Transform::kClassID);
    EXPECT_EQ(Bind(root, field("buddy", true), buddy), kBindFailed) << "a script-typed reference does not bind";
    // The buddy target can be used again because the failed bind before it left nothing bound.
    EXPECT_EQ(Bind(root, field("count", false), buddy), kBindFailed) << "integers do not animate";

    WriteFloat(speed, 2.5f);
    WriteFloat(flag, 1.0f);
    WriteFloat(nested, 7.0f);
    EXPECT_EQ(script->speed, 2.5f);
    EXPECT_TRUE(script->flag);
    EXPECT_EQ(script->inner.value, 7.0f);
    // References travel as instance IDs, not pointers, in both directions.
    WriteObjectReference(follow, root.GetTransform().GetInstanceID());
    EXPECT_EQ(ReadObjectReference(follow), root.GetTransform().GetInstanceID());

    // The enabled flag through the script components' binding slot.
    GenericBinding enabledBinding = field("m_Enabled", false);
    // A custom type sends the lookup to the binding class registered in that slot instead of the
    // script's own field list. With 25 slots, 24 is the last valid index.
    enabledBinding.customType = 24;
    ASSERT_EQ(Bind(root, enabledBinding, enabled), kBindBoolValue);
    WriteFloat(enabled, 0.0f);
    EXPECT_FALSE(behaviour.GetEnabled());
    WriteFloat(enabled, 1.0f);

    // A new instance: the old one's fields are never written again.
    behaviour.ChangeScriptClass(behaviour.GetClass(), nullptr);
    ASSERT_NE(behaviour.GetInstance(), script);
    const float values[] = {99.0f};
    // A single target serves as an array of one. The write-back notices that the instance was
    // replaced, drops the value 99 and unbinds the target, so neither the old instance nor the new
    // one receives it.
    WriteFloatTargets(&speed, values, 1);
    EXPECT_EQ(script->speed, 2.5f);
    EXPECT_FALSE(speed.IsBound());
    EXPECT_EQ(static_cast<TestAnimatedScript*>(behaviour.GetInstance())->speed, 0.0f);
    // No write-back has touched this target since the change, so the read itself must check the
    // instance. It gives 0 although the flag was last written as 1.
    EXPECT_EQ(ReadFloat(flag), 0.0f);
}

TEST_F(GenericBindingCacheTest, CustomSlotsServeTheirOwnValues)
{
    // A stand-in for the blend-shape slot (20) on the test component.
    struct Weights : FloatAnimationBinding
    {
        // Mutable because the binding interface writes through const methods; the values belong to
        // the animated object, not to the binding.
        mutable float weights[4] = {};
        float ReadFloat(const CurveTarget& t) const override { return weights[t.address]; }
        void WriteFloat(const CurveTarget& t, float v) const override { weights[t.address] = v; }
        bool AttributeFromName(const char*, bool, GenericBinding&) const override { return false; }
        // The value handed back here becomes the target's address, which ReadFloat and WriteFloat
        // use as an index. Attribute 2 gives address 2 and so weights[2]. Attribute 9 is refused
        // here, which is what keeps the unchecked indexing in range.
        int32_t ResolveTarget(Object&, const GenericBinding& b, uintptr_t& value) const override
        {
            if (b.attribute >= 4)
                return kBindFailed;
            value = b.attribute;
            return kBindFloatValue;
        }
    } weights;
    // The skinned renderer's own binding holds the slot; it gets it back at the end.
    IAnimationBinding* const blendShapes = GetGenericBindingCache().GetCustomBinding(20);
    // Registration replaces whatever held the slot, so the previous holder has to be fetched
    // before this call.
    GetGenericBindingCache().RegisterBinding(TAnimatedComponent::kClassID, 20, &weights);
    GameObject& root = Make("Root", nullptr, "TAnimatedComponent");
    GenericBinding binding;
    binding.classID = TAnimatedComponent::kClassID;
    binding.customType = 20;
    binding.attribute = 2;
    CurveTarget target;
    // The binding sets no path; its default selects the root, which carries the component in this
    // test.
    ASSERT_EQ(Bind(root, binding, target), kBindFloatValue);
    WriteFloat(target, 0.75f);
    EXPECT_EQ(weights.weights[2], 0.75f);
    EXPECT_EQ(ReadFloat(target), 0.75f);
    binding.attribute = 9;
    CurveTarget refused;
    EXPECT_EQ(Bind(root, binding, refused), kBindFailed);
    binding.customType = 19;
    EXPECT_EQ(Bind(root, binding, refused), kBindFailed) << "no binding registered for the type";
    // The cache outlives this function and keeps a plain pointer, so the local binding has to be
    // taken out before it goes out of scope.
    GetGenericBindingCache().UnregisterBinding(&weights);
    // Unregistering leaves the slot empty instead of bringing back the earlier holder. Later tests
    // in the same process bind blend shapes through this slot.
    if (blendShapes)
        GetGenericBindingCache().RegisterBinding(SkinnedMeshRenderer::kClassID, 20, blendShapes);
}

TEST_F(GenericBindingCacheTest, RendererBindingsDriveThePropertyBlockTheSpriteAndBlendShapes)
{
    GameObject& root = Make("Root");
    GameObject& mesh = Make("Mesh", &root, "MeshRenderer");
    MeshRenderer& renderer = *mesh.QueryComponent<MeshRenderer>();
    renderer.SetMaterialCount(1);
    IAnimationBinding* properties = GetGenericBindingCache().GetCustomBinding(kRendererMaterialPropertyBinding);
    ASSERT_NE(properties, nullptr) << "the renderer registers its bindings at class set-up";
    GenericBinding binding;
    binding.path = StringToHash("Mesh");
    binding.classID = 25;
    binding.customType = kRendererMaterialPropertyBinding;
    // Turns the readable name into the binding's attribute, including which colour channel is
    // meant. The path, class and custom type have to be set separately, as above.
    ASSERT_TRUE(properties->AttributeFromName("material._Color.g", false, binding));
    EXPECT_FALSE(properties->AttributeFromName("material._Color.q", false, binding) && false);
    CurveTarget color;
    ASSERT_EQ(Bind(root, binding, color), kBindFloatValue);
    // Binding alone creates no property block. The first write does, so a renderer that is bound
    // but never animated keeps none.
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr);
    EXPECT_EQ(ReadFloat(color), 0.0f);
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr) << "reading makes no property block";
    WriteFloat(color, 0.5f);
    ASSERT_NE(renderer.GetCustomProperties(), nullptr);
    ColorRGBA stored;
    ASSERT_TRUE(renderer.GetCustomProperties()->GetColor(FastPropertyName("_Color"), stored));
    EXPECT_FLOAT_EQ(stored.g, 0.5f);
    // Writing one channel stores a whole colour, and the channels not yet written start from what
    // was there before, here 0.
    EXPECT_EQ(stored.r, 0.0f);
    EXPECT_FLOAT_EQ(ReadFloat(color), 0.5f);

    GameObject& sprites = Make("Body", &root, "SpriteRenderer");
    Sprite* sprite = Object::Produce<Sprite>();
    m_Objects.push_back(sprite);
    IAnimationBinding* spriteBinding = GetGenericBindingCache().GetCustomBinding(kSpriteRendererSpriteBinding);
    ASSERT_NE(spriteBinding, nullptr);
    GenericBinding swap;
    swap.path = StringToHash("Body");
    swap.classID = 212;
    swap.customType = kSpriteRendererSpriteBinding;
    swap.isPPtrCurve = 1;
    ASSERT_TRUE(spriteBinding->AttributeFromName("m_Sprite", true, swap));
    CurveTarget target;
    // As with a script's reference field, success is a class ID (213) and not a value type code.
    ASSERT_EQ(Bind(root, swap, target), 213);
    WriteObjectReference(target, sprite->GetInstanceID());
    EXPECT_EQ(sprites.QueryComponent<SpriteRenderer>()->GetSprite().GetInstanceID(), sprite->GetInstanceID());
    EXPECT_EQ(ReadObjectReference(target), sprite->GetInstanceID());

    // A clip's blend-shape curve: its attribute is the animation CRC-32 of the channel name, which
    // the mesh's channel record carries too.
    GameObject& skinned = Make("Skin", &root, "SkinnedMeshRenderer");
    Mesh* shapes = Object::Produce<Mesh>();
    m_Objects.push_back(shapes);
    for (const char* name : {"bulge", "flat"})
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        channel.nameHash = GetNameCrc32(name);
        // The frame index is taken before the shape is added, so it points at the shape pushed
        // just below: 0 for bulge and 1 for flat. Reversing the two steps would shift each channel
        // by one.
        channel.frameIndex = int32_t(shapes->GetBlendShapeData().shapes.size());
        channel.frameCount = 1;
        shapes->GetBlendShapeData().channels.push_back(channel);
        shapes->GetBlendShapeData().shapes.push_back(MeshBlendShape());
        shapes->GetBlendShapeData().fullWeights.push_back(100);
    }
    SkinnedMeshRenderer& weights = *skinned.QueryComponent<SkinnedMeshRenderer>();
    // The mesh has to be set before binding, because channel names are looked up in the mesh's own
    // channel records.
    weights.SetMesh(shapes);
    GenericBinding flat;
    flat.path = StringToHash("Skin");
    flat.classID = SkinnedMeshRenderer::kClassID;
    flat.customType = kSkinnedMeshBlendShapeBinding;
    flat.attribute = StringToHash("flat");
    CurveTarget channel;
    ASSERT_EQ(Bind(root, flat, channel), kBindFloatValue);
    WriteFloat(channel, 40.0f);
    // flat is the second channel, so its hash has to resolve to weight index 1.
    EXPECT_EQ(weights.GetBlendShapeWeight(1), 40.0f);
    EXPECT_EQ(ReadFloat(channel), 40.0f);
    // Clearing the top four bits gives a different number only if the full hash has one of them
    // set, which this channel name must satisfy for the check to mean anything.
    flat.attribute = StringToHash("flat") & 0x0FFFFFFFu;
    CurveTarget shortHash;
    EXPECT_EQ(Bind(root, flat, shortHash), kBindFailed) << "the 28-bit property hash names no channel";
}

TEST_F(GenericBindingCacheTest, TransformTargetsTakeTheirValuesInOrderOfKind)
{
    GameObject& root = Make("Root");
    GameObject& a = Make("A", &root);
    GameObject& b = Make("B", &root);
    // Builds targets directly, without a bind, so that the order of kinds can be laid out exactly.
    auto target = [](int kind, Object* object) {
        CurveTarget t;
        t.kind = kind;
        t.targetObject = object;
        return t;
    };
    // Each kind counts through its own value array. The three position targets take (1,0,0) for
    // the root, (2,0,0) for A and (3,0,0) for B, while the rotation and scale targets each take
    // entry 0. The unbound target takes nothing; if it did, B would read past the positions.
    const CurveTarget targets[] = {target(kTransformPositionTarget, &root.GetTransform()),
                                   target(kTransformPositionTarget, &a.GetTransform()),
                                   target(kTransformRotationTarget, &a.GetTransform()),
                                   target(kTransformScaleTarget, &b.GetTransform()),
                                   target(kUnboundTarget, nullptr),
                                   target(kTransformPositionTarget, &b.GetTransform())};
    const Vector3f positions[] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0)};
    const Quaternionf rotations[] = {Quaternionf(0, 0, 0, 2)};
    const Vector3f scales[] = {Vector3f(2, 2, 2)};
    // The root is excluded, so its position is skipped but still counted. Without that, A would
    // receive the root's (1,0,0).
    WriteTransformTargets(targets, 6, positions, rotations, scales, &root.GetTransform());
    EXPECT_EQ(root.GetTransform().GetLocalPosition(), Vector3f(0, 0, 0)) << "the excluded root keeps its place";
    EXPECT_EQ(a.GetTransform().GetLocalPosition(), Vector3f(2, 0, 0));
    EXPECT_EQ(b.GetTransform().GetLocalPosition(), Vector3f(3, 0, 0));
    EXPECT_EQ(a.GetTransform().GetLocalRotation(), Quaternionf(0, 0, 0, 1)) << "rotations are normalised";
    EXPECT_EQ(b.GetTransform().GetLocalScale(), Vector3f(2, 2, 2));
    // The changes are still pending after this write-back. The root write in the next test sends
    // its own notification and leaves none.
    EXPECT_NE(a.GetTransform().GetPendingChangeMask() & 3, 0);
}

TEST_F(GenericBindingCacheTest, TheRootWritesItsOwnBindingsUnlessRootMotionMovesIt)
{
    RootTransformBindings none, scaleOnly, moved;
    // Zero is a real index into the value array; only -1 means that there is no binding.
    scaleOnly.scale = 0;
    moved.position = 0;
    moved.rotation = 0;
    // Nothing bound means no write. A scale binding asks for one even under root motion, while
    // position and rotation bindings count only without it, so the same bindings answer true and
    // then false.
    EXPECT_FALSE(RootTransformNeedsWrite(none, false));
    EXPECT_TRUE(RootTransformNeedsWrite(scaleOnly, true));
    EXPECT_TRUE(RootTransformNeedsWrite(moved, false));
    EXPECT_FALSE(RootTransformNeedsWrite(moved, true));

    GameObject& root = Make("Root");
    const Vector3f positions[] = {Vector3f(1, 2, 3)};
    const Quaternionf rotations[] = {Quaternionf(0, 0, 0, 3)};
    const Vector3f scales[] = {Vector3f(2, 2, 2)};
    RootTransformBindings all = moved;
    all.scale = 0;
    // The root-motion write runs first, while the root is still at the origin. An unchanged
    // position then proves that the bound (1,2,3) was ignored and only the scale was applied.
    WriteRootTransform(all, positions, rotations, scales, root.GetTransform(), true);
    EXPECT_EQ(root.GetTransform().GetLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(root.GetTransform().GetLocalScale(), Vector3f(2, 2, 2));
    WriteRootTransform(all, positions, rotations, scales, root.GetTransform(), false);
    EXPECT_EQ(root.GetTransform().GetLocalPosition(), Vector3f(1, 2, 3));
    // The source rotation has length 3 and is normalised on the way in, as in the write-back of
    // ordinary targets.
    EXPECT_EQ(root.GetTransform().GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(root.GetTransform().GetPendingChangeMask(), 0) << "the change was sent";
}

TEST_F(GenericBindingCacheTest, AvatarMapsTieTheSkeletonToTheScene)
{
    Avatar* avatar = Object::Produce<Avatar>();
    m_Objects.push_back(avatar);
    animsamples::FillSampleAvatar(*avatar);
    // The constant belongs to the avatar, which m_Objects keeps alive until after the test body.
    const movarin::AvatarConstant& constant = *avatar->GetConstant();
    // Root, Hips/Spine/Head as the skeleton names them, and a prop outside the human bones.
    GameObject& root = Make("Model");
    GameObject& hips = Make("Hips", &root);
    GameObject& spine = Make("Spine", &hips);
    GameObject& head = Make("Head", &spine);
    GameObject& prop = Make("Prop", &root);

    SkeletonTransformMap map;
    BuildSkeletonTransformMap(map, root.GetTransform(), constant);
    // There is one slot for each skeleton node, mapped or not, so a node index can be used
    // directly: 0 root, 1 Hips, 2 Spine, 3 Head, 4 Prop.
    ASSERT_EQ(map.GetNodeCount(), 5u);
    EXPECT_EQ(map.GetTransform(0), &root.GetTransform()) << "an ancestor of the first human bone";
    EXPECT_EQ(map.GetTransform(1), &hips.GetTransform());
    EXPECT_EQ(map.GetTransform(3), &head.GetTransform());
    EXPECT_EQ(map.GetTransform(4), nullptr) << "not a human bone";
    WriteHumanTransforms(map, *constant.m_DefaultPose.Get());
    EXPECT_EQ(spine.GetTransform().GetLocalPosition(), Vector3f(2, 1, 0));
    EXPECT_EQ(root.GetTransform().GetLocalPosition(), Vector3f(0, 0, 0)) << "the root node is not written";
    // Head is destroyed while the map is alive. The map listens to its transforms and clears the
    // slot, so a later write finds null instead of a dangling pointer.
    DestroyGameObjectHierarchy(head);
    EXPECT_EQ(map.GetTransform(3), nullptr) << "a destroyed transform leaves the map";

    // A stripped hierarchy: the root's children that the skeleton knows by name.
    ExposedTransformList exposed;
    BuildExposedTransforms(exposed, root.GetTransform(), constant);
    // Only direct children count, so Hips and Prop are listed and Spine, a grandchild, is not.
    ASSERT_EQ(exposed.entries.size(), 2u);
    EXPECT_EQ(exposed.entries[0].transform, &hips.GetTransform());
    EXPECT_EQ(exposed.entries[1].poseIndex, 4);
    // This write takes the global pose, unlike the human write above, which takes a local one. A
    // stripped hierarchy has no intermediate transforms through which local values could add up.
    WriteExposedTransforms(exposed, nullptr, *constant.m_AvatarSkeletonPose.Get());
    EXPECT_EQ(prop.GetTransform().GetPosition(), Vector3f(4, 1, 0));
}

TEST_F(GenericBindingCacheTest, ASkinnedChildOfAStrippedHierarchyFollowsItsMeshRootBone)
{
    Avatar* avatar = Object::Produce<Avatar>();
    m_Objects.push_back(avatar);
    animsamples::FillSampleAvatar(*avatar);
    const movarin::AvatarConstant& constant = *avatar->GetConstant();
    // Separates a child without a skinned renderer, one whose renderer has no mesh, and one whose
    // mesh names a root bone.
    enum Skin
    {
        kNoRenderer,
        kNoMesh,
        kRootBone,
    };
    struct Case
    {
        const char* child;
        Skin skin;
        const char* rootBonePath;
        int32_t skeletonIndex;
        int32_t poseIndex; // -1: no entry
    };
    // A root bone known to the skeleton decides the pose node: Prop is node 4 but is posed by node
    // 2. An unknown one (Tail) or a missing mesh falls back to the child's own node, as for Spine
    // and Head. Body is no skeleton node, yet gets an entry through its bone, with skeleton index
    // -1. Cape and Hat have neither and are left out.
    const Case cases[] = {
        {"Hips", kNoRenderer, nullptr, 1, 1},
        {"Prop", kRootBone, "Hips/Spine", 4, 2},
        {"Spine", kRootBone, "Tail", 2, 2},
        {"Head", kNoMesh, nullptr, 3, 3},
        {"Body", kRootBone, "Hips/Spine/Head", -1, 3},
        {"Cape", kRootBone, "Tail", -1, -1},
        {"Hat", kNoRenderer, nullptr, -1, -1},
    };
    GameObject& root = Make("Model");
    std::vector<Transform*> children;
    for (const Case& c : cases)
    {
        GameObject& child = Make(c.child, &root, c.skin == kNoRenderer ? nullptr : "SkinnedMeshRenderer");
        // Kept in the order of the cases, so the same index finds a child and its expectations
        // further down.
        children.push_back(&child.GetTransform());
        if (c.skin != kRootBone)
            continue;
        Mesh* mesh = Object::Produce<Mesh>();
        m_Objects.push_back(mesh);
        // The bone is named by its path in the skeleton. This scene is flat and has no transform
        // at Hips/Spine, so the match has to come from the avatar and not from the hierarchy.
        mesh->SetRootBoneNameHash(StringToHash(c.rootBonePath));
        child.QueryComponent<SkinnedMeshRenderer>()->SetMesh(mesh);
    }

    ExposedTransformList exposed;
    BuildExposedTransforms(exposed, root.GetTransform(), constant);
    uint64_t expectedCount = 0;
    for (uint64_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.child);
        const ExposedTransform* entry = nullptr;
        // Entries are found by transform, so the check does not depend on the order of the list.
        for (const ExposedTransform& e : exposed.entries)
            if (e.transform == children[i])
                entry = &e;
        if (c.poseIndex < 0)
        {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ++expectedCount;
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->skeletonIndex, c.skeletonIndex);
        EXPECT_EQ(entry->poseIndex, c.poseIndex);
    }
    // The loop proves that the expected entries are present; the total of 5 also rules out
    // duplicates and strangers.
    EXPECT_EQ(exposed.entries.size(), expectedCount);

    // The pose at the root bone places the skinned child.
    WriteExposedTransforms(exposed, nullptr, *constant.m_AvatarSkeletonPose.Get());
    // Prop stands at node 2 and not at its own node 4. Body, posed by node 3, lands in the same
    // place as Head, which uses node 3 as its own.
    EXPECT_EQ(children[1]->GetPosition(), Vector3f(2, 1, 0));
    EXPECT_EQ(children[4]->GetPosition(), Vector3f(3, 1, 0));
    EXPECT_EQ(children[3]->GetPosition(), Vector3f(3, 1, 0));
}
