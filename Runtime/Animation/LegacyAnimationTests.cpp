// Tests of the legacy Animation component over small scenes: wrap modes and fades of states, the
// layer weights, play, cross-fade and queue rules with their messages, culling, the curve binding
// (transforms, active flags, fields, material attributes, blend shapes) and blends, the stored form and the
// state network provider.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationTestClasses.h"
#include "Runtime/Animation/AnimationTestLog.h"
#include "Runtime/Animation/Assets/AnimationTestSupport.h"
#include "Runtime/BaseClasses/AnimationStateNetworkProvider.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Network/NetworkTestSupport.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// The tests move this by hand, so animation time advances exactly as far as a test says. It is
// static and outlives a single test, which is why the fixture sets it back to zero.
double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

using animtest::CaptureLog;
using animtest::LoggedLines;

// The layout version 2 stored: a flag in place of the culling type.
struct OldAnimationLayout
{
    // Holds an instance ID, from which Transfer makes the PPtr that it writes both as the default
    // clip and as the single entry of the clip list.
    int32_t clip;
    bool onlyIfVisible;
    static const char* GetTypeString() { return "Animation"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        // The version is written into the data, and reading it back is what lets the component
        // tell this layout from its current one.
        transfer.SetVersion(2);
        PPtr<Object> reference(clip);
        transfer.Transfer(reference, "m_Animation");
        dynamic_array<PPtr<Object>> list(MemoryLabel::TempAlloc);
        list.push_back(reference);
        transfer.Transfer(list, "m_Animations");
        // A fixed value that the conversion test looks for again as wrap mode 2, to show that
        // fields next to the converted flag survive.
        int32_t wrap = 2;
        transfer.Transfer(wrap, "m_WrapMode");
        bool automatic = true, physics = false;
        transfer.Transfer(automatic, "m_PlayAutomatically");
        transfer.Transfer(physics, "m_AnimatePhysics");
        // Two bools leave the stream off a four-byte boundary, so the layout pads here and again
        // after the flag. Bytes and type tree both come from this one function, so they agree on
        // the padding.
        transfer.Align();
        transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
        transfer.Align();
    }
};

// Shared ground for the tests: a hand-driven clock, captured log lines and small scenes that are
// torn down afterwards. A test builds clips with MoveClip, hangs them on a Ball with MakeAnimated,
// then drives time through s_Now, the manager or UpdateAnimation.
class LegacyAnimationTest : public animtest::OwnedObjectsTest
{
protected:
    LegacyAnimationTest()
    {
        // Time goes back to zero before the clock is installed, and old lines are cleared before
        // the hook is set, so a test starts with neither the time nor the messages of the one
        // before it.
        s_Now = 0.0;
        SetAnimationClock(&TestClock);
        LoggedLines().clear();
        SetLogPreprocessHook(&CaptureLog);
    }
    ~LegacyAnimationTest() override
    {
        // The hooks come off before the scenes go. This body runs ahead of the base class
        // destructor, so the hierarchies are destroyed before the base part of the fixture is.
        SetLogPreprocessHook(nullptr);
        SetAnimationClock(nullptr);
        for (GameObject* root : m_Roots)
            DestroyGameObjectHierarchy(*root);
    }
    // Creates an object with a Transform and at most one more component. Parentless objects are
    // recorded in m_Roots for the destructor; a child is left out, because destroying its root's
    // hierarchy takes it along and a second entry would destroy it twice.
    GameObject& MakeObject(const char* name, GameObject* parent = nullptr, const char* component = nullptr)
    {
        // A null component ends the argument list early, so the object then gets just its
        // Transform.
        GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", component, nullptr);
        if (parent)
            gameObject.GetTransform().SetParent(&parent->GetTransform());
        else
            m_Roots.push_back(&gameObject);
        return gameObject;
    }
    // A legacy clip moving the path's x from 0 to `to` over one second.
    AnimationClip& MoveClip(const char* name, const char* path, float to, bool legacy = true)
    {
        AnimationClip& clip = Make<AnimationClip>();
        clip.SetName(name);
        clip.SetLegacy(legacy);
        Vector3Curve curve;
        curve.path = path;
        // Both keys have flat tangents, so x follows a smooth step rather than a line: with `to`
        // at 1, x is 0.15625 at 0.25 s and 0.5 at 0.5 s.
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(to, 0, 0)));
        clip.GetPositionCurves().push_back(curve);
        // Awake comes after the curves are in place; a test that adds more curves to the clip
        // calls it again.
        clip.Awake(0);
        return clip;
    }
    // Builds a root "Ball" with the Animation and a child "Club", the path most clips here
    // animate. Clips go into the list as given, including null or non-legacy ones, so that tests
    // can check how those are treated.
    Animation& MakeAnimated(std::vector<AnimationClip*> clips)
    {
        GameObject& root = MakeObject("Ball", nullptr, "Animation");
        MakeObject("Club", &root);
        Animation& animation = *root.QueryComponent<Animation>();
        for (AnimationClip* clip : clips)
            animation.GetAnimations().push_back(PPtr<AnimationClip>(clip));
        return animation;
    }
    // Relies on Club being the first child that MakeAnimated adds to the root.
    Transform& Club(Animation& animation) { return animation.GetGameObject().GetTransform().GetChild(0); }
    std::vector<std::string> Messages(uint32_t modeBit) const { return animtest::LoggedMessages(modeBit); }
    std::vector<GameObject*> m_Roots;
};
} // namespace

TEST_F(LegacyAnimationTest, WrapModesMapTheTime)
{
    struct Case
    {
        int mode;
        float t;
        float wrapped;
    };
    // With a clip from 0 to 1: mode 2 loops (1.2 gives 0.2), mode 4 goes back and forth (1.25
    // gives 0.75 on the way back, 2.25 gives 0.25 on the way out again), modes 1 and 8 clamp at
    // the end and the start, and modes 0 and 3 leave the time as it is.
    const Case cases[] = {{2, 1.2f, 0.2f},  {4, 1.25f, 0.75f}, {4, 2.25f, 0.25f}, {1, 1.5f, 1.0f},
                          {8, -0.5f, 0.0f}, {0, 1.5f, 1.5f},   {2, 0.5f, 0.5f},   {3, 7.0f, 7.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(AnimationState::WrapTime(0.0f, 1.0f, c.mode, c.t), c.wrapped, 1e-5f) << c.mode << " " << c.t;

    AnimationClip& clip = MoveClip("swing", "Club", 1.0f);
    Animation& animation = MakeAnimated({&clip});
    AnimationState state;
    // The state was last updated at 0.0, so an update at 0.3 adds 0.3 to the 0.9 set below. The
    // stored time runs on to 1.2, and wrapping is applied just to the value that GetWrappedTime
    // gives.
    state.Init(EngineString("swing"), &clip, AnimationState::kWrapLoop, 0.0);
    state.SetTime(0.9);
    state.SetEnabled(true, 0.0);
    state.UpdateTime(animation, 0.3);
    EXPECT_NEAR(state.GetTime(), 1.2, 1e-6);
    EXPECT_NEAR(state.GetWrappedTime(), 0.2f, 1e-5f);

    // Clamp forever holds the last pose and never stops or fades by itself.
    AnimationState held;
    held.Init(EngineString("held"), &clip, AnimationState::kWrapClampForever, 0.0);
    held.SetEnabled(true, 0.0);
    held.SetWeightImmediate(1.0f);
    // Three seconds is well past the one-second clip. The result is false and the state stays
    // enabled, with its wrapped time resting at the end.
    EXPECT_FALSE(held.UpdateTime(animation, 3.0));
    EXPECT_TRUE(held.IsEnabled());
    EXPECT_FLOAT_EQ(held.GetWrappedTime(), 1.0f);

    // Time spent disabled is not played.
    held.SetEnabled(false, 3.0);
    held.SetTime(0.25);
    // Enabling at 8.0 restarts the count from there, so the update at 8.0 adds nothing. Counting
    // from the disable at 3.0 instead would give 5.25.
    held.SetEnabled(true, 8.0);
    held.UpdateTime(animation, 8.0);
    EXPECT_NEAR(held.GetTime(), 0.25, 1e-9);
}

TEST_F(LegacyAnimationTest, AFadeTowardTheSameTargetKeepsTheFasterRate)
{
    AnimationState state;
    state.Init(EngineString("a"), nullptr, 0, 0.0);
    // From weight 0 to 1 in 0.1 s is a rate of 10 per second. The next call asks for the same
    // target at 0.5 per second, which is slower, so 10 stays.
    state.Fade(1.0f, 0.1f, false);
    const float fast = state.GetFadeRate();
    state.Fade(1.0f, 2.0f, false);
    EXPECT_FLOAT_EQ(state.GetFadeRate(), fast);
    // A new target replaces the rate even by a slower one: 0.5 of weight over 2 s is 0.25 per
    // second.
    state.Fade(0.5f, 2.0f, false);
    EXPECT_FLOAT_EQ(state.GetFadeRate(), 0.25f);
}

TEST_F(LegacyAnimationTest, LayerWeightsNormaliseWithinALayerAndLetHigherLayersHideLowerOnes)
{
    struct Case
    {
        // The four lists run in parallel, one entry per state, in the order the states are handed
        // to ComputeLayerWeights.
        std::vector<int> layers;
        std::vector<float> weights;
        std::vector<bool> takesPart;
        std::vector<float> expected;
    };
    // Two weights of 0.3 on one layer share it as 0.5 each. A layer 1 state at full weight leaves
    // nothing for layer 0, and one at 0.5 leaves it half. With the layer 1 state out, 0.3 and 0.1
    // become 0.75 and 0.25. A weight as tiny as 0.00001 counts as zero and is not scaled up to
    // one.
    const Case cases[] = {
        {{0, 0}, {0.3f, 0.3f}, {true, true}, {0.5f, 0.5f}},
        {{1, 0}, {1.0f, 1.0f}, {true, true}, {1.0f, 0.0f}},
        {{1, 0}, {0.5f, 1.0f}, {true, true}, {0.5f, 0.5f}},
        // A state of another layer that does not take part does not split the layer's group.
        {{0, 1, 0}, {0.3f, 1.0f, 0.1f}, {true, false, true}, {0.75f, 0.0f, 0.25f}},
        {{0}, {0.00001f}, {true}, {0.0f}},
    };
    for (const Case& c : cases)
    {
        // Sized once up front, because `order` keeps pointers into this vector and growing it
        // later would leave them dangling.
        std::vector<AnimationState> states(c.layers.size());
        std::vector<const AnimationState*> order;
        // A plain array, since a vector of bool has no bool pointer to pass. It and `weights` hold
        // eight entries, so a new case may not list more states than that.
        bool takesPart[8];
        for (size_t i = 0; i < states.size(); ++i)
        {
            states[i].SetLayer(c.layers[i]);
            states[i].SetWeight(c.weights[i]);
            takesPart[i] = c.takesPart[i];
            order.push_back(&states[i]);
        }
        float weights[8];
        Animation::ComputeLayerWeights(order.data(), takesPart, int(order.size()), weights);
        for (size_t i = 0; i < states.size(); ++i)
            EXPECT_NEAR(weights[i], c.expected[i], 1e-5f) << "state " << i;
    }
}

TEST_F(LegacyAnimationTest, PlayBlendsAndWritesTheClubAndStopsAtTheEnd)
{
    AnimationClip& swing = MoveClip("swing", "Club", 2.0f);
    Animation& animation = MakeAnimated({&swing});
    EXPECT_TRUE(animation.Play("swing", Animation::kStopSameLayer));
    EXPECT_TRUE(animation.IsInManagerList());
    s_Now = 0.5;
    // Going through the manager shows that Play put the component on its list. At 0.5 s the smooth
    // step is halfway, so x is 1 of 2.
    GetAnimationManager()->Update();
    EXPECT_NEAR(Club(animation).GetLocalPosition().x, 1.0f, 1e-5f);
    // The advance past the stop stops the state and samples its final pose.
    s_Now = 1.5;
    GetAnimationManager()->Update();
    EXPECT_FALSE(animation.GetState("swing")->IsEnabled());
    EXPECT_NEAR(Club(animation).GetLocalPosition().x, 2.0f, 1e-5f);
}

TEST_F(LegacyAnimationTest, ADestroyedComponentsStatesLeaveTheClipBeforeItsMemoryGoes)
{
    AnimationClip& swing = MoveClip("swing", "Club", 2.0f);
    Animation& animation = MakeAnimated({&swing});
    ASSERT_TRUE(animation.Play("swing", Animation::kStopSameLayer));
    // The clip keeps a list of the states built from it. Entries left there after the component
    // has gone would point at freed states, so the clean-up has to take them out.
    ASSERT_FALSE(swing.GetLegacyStates().empty());
    // The clean-up runs where the object is destroyed; the memory may be freed on another thread.
    animation.CleanupOnDestroy();
    EXPECT_TRUE(swing.GetLegacyStates().empty());
    EXPECT_FALSE(animation.IsInManagerList());
}

TEST_F(LegacyAnimationTest, PlayModesAndTheQueue)
{
    AnimationClip& swing = MoveClip("swing", "Club", 1.0f);
    AnimationClip& wave = MoveClip("wave", "Club", 1.0f);
    AnimationClip& spin = MoveClip("spin", "Club", 1.0f);
    Animation& animation = MakeAnimated({&swing, &wave, &spin});
    // Spin sits on layer 1 while swing and wave stay on layer 0, which is what lets the two stop
    // modes be told apart.
    animation.GetState("spin")->SetLayer(1);
    animation.Play("spin", Animation::kStopSameLayer);
    animation.Play("swing", Animation::kStopSameLayer);
    EXPECT_TRUE(animation.GetState("spin")->IsEnabled()) << "play mode 0 leaves other layers running";
    animation.Play("wave", Animation::kStopAll);
    EXPECT_FALSE(animation.GetState("spin")->IsEnabled());
    EXPECT_FALSE(animation.GetState("swing")->IsEnabled());

    // Queued play starts nothing at once. It makes a second state for the same clip under a name
    // of its own, disabled until wave, started at time 0 and one second long, has reached its
    // stop.
    EXPECT_TRUE(animation.Play("swing", Animation::kPlayQueuedMode));
    AnimationState* clone = animation.GetState("swing - Queued Clone");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetSourceName(), EngineString("swing"));
    EXPECT_FALSE(clone->IsEnabled());
    s_Now = 0.5;
    animation.UpdateAnimation(s_Now);
    EXPECT_FALSE(clone->IsEnabled()) << "wave has not reached its stop";
    // At 1.2 wave is past its end, so this update enables the clone and takes its entry off the
    // queue.
    s_Now = 1.2;
    animation.UpdateAnimation(s_Now);
    EXPECT_TRUE(clone->IsEnabled());
    EXPECT_TRUE(animation.GetQueue().empty());

    // A clone stopped while enabled is deleted at the next update.
    clone->Stop();
    // The update deletes the state, so `clone` dangles from here on and the check looks it up by
    // name instead.
    animation.UpdateAnimation(1.3);
    EXPECT_EQ(animation.GetState("swing - Queued Clone"), nullptr);

    // With a looping state on the layer the clone never starts.
    animation.GetState("wave")->SetWrapMode(AnimationState::kWrapLoop);
    // Wave now loops and never reaches a stop, so the queue entry is still waiting after seven
    // updates from 1.5 to 4.5.
    animation.Play("wave", Animation::kStopSameLayer);
    animation.Play("swing", Animation::kPlayQueuedMode);
    for (double t = 1.5; t < 5.0; t += 0.5)
        animation.UpdateAnimation(t);
    EXPECT_EQ(animation.GetQueue().size(), 1u);
}

TEST_F(LegacyAnimationTest, MissingNamesNonLegacyClipsAndDefaultClipsSayWhy)
{
    AnimationClip& swing = MoveClip("swing", "Club", 1.0f);
    AnimationClip& generic = MoveClip("generic", "Club", 1.0f, false);
    // Of the three entries just swing yields a state: the null one is passed over without a
    // message, and the non-legacy one is refused with a warning.
    Animation& animation = MakeAnimated({&swing, nullptr, &generic});
    EXPECT_TRUE(animation.Play("nope", Animation::kStopSameLayer)) << "play by name always answers true";
    EXPECT_EQ(animation.GetStateCount(), 1);
    EXPECT_EQ(animation.PlayQueued("nope", 0, 0, 0.0f), nullptr);
    // Play and PlayQueued each log the error once, which makes two equal lines. Play still answers
    // true, while PlayQueued gives back null.
    EXPECT_EQ(Messages(kLogModeError),
              std::vector<std::string>(2, "The animation state nope could not be played because it couldn't be "
                                          "found!\nPlease attach an animation clip with the name 'nope' or call this "
                                          "function only for existing animations."));
    EXPECT_EQ(Messages(kLogModeWarning),
              std::vector<std::string>{"The AnimationClip 'generic' used by the Animation component 'Ball' must be "
                                       "marked as Legacy."});

    // Cleared so that the single line expected below also proves the call with no default clip
    // logged nothing in that mode.
    LoggedLines().clear();
    EXPECT_FALSE(animation.PlayDefaultAnimation(0)) << "no default clip: silent";
    // The clip is in the component's list but has no state because it is not legacy, so it cannot
    // be found as a default.
    animation.SetClip(generic.GetInstanceID());
    EXPECT_FALSE(animation.PlayDefaultAnimation(0));
    EXPECT_EQ(Messages(kLogModeLog), std::vector<std::string>{"Default clip could not be found in attached animations list."});
    animation.SetClip(swing.GetInstanceID());
    EXPECT_TRUE(animation.PlayDefaultAnimation(0));
    EXPECT_TRUE(animation.GetState("swing")->IsEnabled());
}

TEST_F(LegacyAnimationTest, CurvesBindByNameAndUnresolvedOnesAreDropped)
{
    AnimationClip& clip = MoveClip("swing", "Club", 1.0f);
    // A curve for a child that does not exist. It must not hold up the other curves of the clip or
    // take a place among the bound properties.
    Vector3Curve lost;
    lost.path = "NoSuchChild";
    lost.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(9, 9, 9)));
    clip.GetPositionCurves().push_back(lost);
    FloatCurve active;
    active.path = "Club";
    active.classID = 1;
    active.attribute = "m_IsActive";
    // The flag falls from 1 to 0 over half a second. At 0.25 the curve gives about 0.5, which
    // still counts as active; at 0.75 it is past the last key and gives 0.
    active.curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    active.curve.AddKey(KeyframeTpl<float>(0.5f, 0.0f));
    clip.GetFloatCurves().push_back(active);
    FloatCurve field;
    // An empty path means the object that holds the Animation, and the dotted attribute reaches a
    // field inside a nested struct.
    field.path = "";
    field.classID = TAnimatedComponent::kClassID;
    field.attribute = "m_Inner.m_Value";
    field.curve.AddKey(KeyframeTpl<float>(0.0f, 4.0f));
    clip.GetFloatCurves().push_back(field);
    clip.Awake(0);
    Animation& animation = MakeAnimated({&clip});
    TAnimatedComponent* component = Object::Produce<TAnimatedComponent>();
    // Added before Play, so the component is there when the curves are bound.
    animation.GetGameObject().AddComponentInternal(component);

    animation.Play("swing", 0);
    animation.UpdateAnimation(0.25);
    // Of the four curves, Club's position, Club's active flag and the component's field are bound.
    EXPECT_EQ(animation.GetBoundProperties().size(), 3u) << "the missing child binds nothing";
    EXPECT_NEAR(Club(animation).GetLocalPosition().x, 0.15625f, 1e-5f) << "flat tangents: a smooth step";
    EXPECT_FLOAT_EQ(component->m_Inner.m_Value, 4.0f);
    EXPECT_GE(component->awakes, 1) << "a written field is followed by the object's Awake";
    EXPECT_TRUE(Club(animation).GetGameObject().IsSelfActive());
    animation.UpdateAnimation(0.75);
    EXPECT_FALSE(Club(animation).GetGameObject().IsSelfActive());

    // Destroying a bound child rebinds at the next sample; the rest still animates.
    const int32_t componentIndex = animation.GetGameObject().GetComponentCount() - 1;
    animation.GetGameObject().RemoveComponentAtIndex(componentIndex);
    DeleteObject(component);
    animation.UpdateAnimation(0.9);
    EXPECT_EQ(animation.GetBoundProperties().size(), 2u);
}

TEST_F(LegacyAnimationTest, MaterialAttributesBindTheirPropertyAndComponent)
{
    GameObject& body = MakeObject("Body", nullptr, "MeshRenderer");
    Object& renderer = *body.QueryComponent<MeshRenderer>();
    struct Case
    {
        const char* attribute;
        bool bound;
        uint32_t type;
        uint32_t component;
        intptr_t material;
    };
    // The suffix picks the component: r is 0 and a is 3 for colours, and for textures the scale
    // comes before the offset, so scale.y is 1 and offset.x is 2. A prefix such as "[1]." picks
    // the material. Unknown suffixes and an unclosed bracket bind nothing.
    const Case cases[] = {
        {"_Color.r", true, kLegacyMaterialColor, 0, 0},
        {"_Color.a", true, kLegacyMaterialColor, 3, 0},
        {"_Color.red", false, 0, 0, 0},
        {"_MainTex.offset.x", true, kLegacyMaterialScaleOffset, 2, 0},
        {"_MainTex.scale.y", true, kLegacyMaterialScaleOffset, 1, 0},
        {"[1]._Glossiness", true, kLegacyMaterialFloat, 0, 1},
        {"[1_Glossiness", false, 0, 0, 0},
        {"_Color.q", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        LegacyBinding binding;
        EXPECT_EQ(BindLegacyCurve(21, renderer, c.attribute, binding), c.bound) << c.attribute;
        if (!c.bound)
            continue;
        // bindType packs three things: the kind in the low 4 bits, the property index in the next
        // 24, and the component from bit 28. The target pointer carries the material index as a
        // number, so it must not be dereferenced.
        EXPECT_EQ(binding.bindType & 0xF, c.type) << c.attribute;
        EXPECT_EQ((binding.bindType >> 28) & 3u, c.component) << c.attribute;
        EXPECT_EQ(intptr_t(binding.target), c.material) << c.attribute;
    }
    LegacyBinding color;
    ASSERT_TRUE(BindLegacyCurve(21, renderer, "_Color.g", color));
    // Both sides are cut to 24 bits, as that is all the room the property index has inside
    // bindType.
    EXPECT_EQ(int32_t((color.bindType >> 4) & 0xFFFFFFu), FastPropertyName("_Color").index & 0xFFFFFF);
}

TEST_F(LegacyAnimationTest, BlendShapeCurvesDriveTheChannelOfTheirExactName)
{
    Mesh& mesh = Make<Mesh>();
    for (const char* name : {"bulge", "flat"})
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        // Taken before the shape is pushed, so each channel points at its own single frame: bulge
        // at 0 and flat at 1.
        channel.frameIndex = int32_t(mesh.GetBlendShapeData().shapes.size());
        channel.frameCount = 1;
        mesh.GetBlendShapeData().channels.push_back(channel);
        mesh.GetBlendShapeData().shapes.push_back(MeshBlendShape());
        mesh.GetBlendShapeData().fullWeights.push_back(100);
    }
    AnimationClip& clip = Make<AnimationClip>();
    clip.SetName("squash");
    clip.SetLegacy(true);
    // One attribute matches a channel exactly. The others are a shorter name, a longer one and an
    // empty one, which a prefix comparison could wrongly accept.
    for (const char* attribute : {"blendShape.flat", "blendShape.fla", "blendShape.flat2", "blendShape."})
    {
        FloatCurve curve;
        curve.classID = SkinnedMeshRenderer::kClassID;
        curve.attribute = attribute;
        curve.curve.AddKey(KeyframeTpl<float>(0.0f, 40.0f));
        curve.curve.AddKey(KeyframeTpl<float>(1.0f, 40.0f));
        clip.GetFloatCurves().push_back(curve);
    }
    clip.Awake(0);
    // Built directly because MakeObject adds at most one extra component, so it has to be put into
    // m_Roots by hand to be destroyed.
    GameObject& body = CreateGameObjectWithComponents("Body", "Transform", "SkinnedMeshRenderer", "Animation", nullptr);
    m_Roots.push_back(&body);
    SkinnedMeshRenderer& renderer = *body.QueryComponent<SkinnedMeshRenderer>();
    // The mesh is set before Play, since the shape names are matched against its channels when the
    // curves are bound.
    renderer.SetMesh(&mesh);
    Animation& animation = *body.QueryComponent<Animation>();
    animation.GetAnimations().push_back(PPtr<AnimationClip>(&clip));

    LoggedLines().clear();
    animation.Play("squash", 0);
    // Several updates, so that a message repeated per sample for the unmatched names would show in
    // the log.
    for (double t : {0.1, 0.2, 0.3})
        animation.UpdateAnimation(t);
    ASSERT_EQ(animation.GetBoundProperties().size(), 1u) << "names the mesh lacks bind nothing";
    const LegacyBoundProperty& bound = animation.GetBoundProperties()[0];
    // The kind sits in the low 4 bits and the channel index above it: flat is channel 1, hence 1
    // shifted left by 4.
    EXPECT_EQ(bound.bindType, uint32_t(kLegacyBlendShape) | (1u << 4));
    EXPECT_EQ(bound.targetObject, &renderer);
    EXPECT_FLOAT_EQ(renderer.GetBlendShapeWeight(1), 40.0f);
    EXPECT_FLOAT_EQ(renderer.GetBlendShapeWeight(0), 0.0f);
    EXPECT_TRUE(LoggedLines().empty()) << (LoggedLines().empty() ? "" : LoggedLines()[0].message);
}

TEST_F(LegacyAnimationTest, OppositeQuaternionsOfOneOrientationBlendToIt)
{
    // With y and w both at this value the quaternion is a quarter turn about y. Negating all four
    // parts describes the same orientation.
    const float s = std::sqrt(0.5f);
    AnimationClip* clips[2];
    for (int i = 0; i < 2; ++i)
    {
        AnimationClip& clip = Make<AnimationClip>();
        clip.SetName(i ? "b" : "a");
        clip.SetLegacy(true);
        QuaternionCurve curve;
        curve.path = "Club";
        const float sign = i ? -1.0f : 1.0f;
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, sign * s, 0, sign * s)));
        clip.GetRotationCurves().push_back(curve);
        clip.Awake(0);
        clips[i] = &clip;
    }
    Animation& animation = MakeAnimated({clips[0], clips[1]});
    animation.Play("a", 0);
    AnimationState* b = animation.GetState("b");
    // Enabled directly, because Play would stop "a" on the same layer. With both at weight 1 each
    // counts for half, and a plain sum of the two opposite quaternions would cancel to zero.
    b->SetEnabled(true, 0.0);
    b->SetWeightImmediate(1.0f);
    animation.UpdateAnimation(0.1);
    const Quaternionf q = Club(animation).GetLocalRotation();
    // Either sign of the result is the same orientation, so sizes are compared. The product of y
    // and w must be positive, which rules out a quarter turn the other way.
    EXPECT_NEAR(std::fabs(q.y), s, 1e-5f);
    EXPECT_NEAR(std::fabs(q.w), s, 1e-5f);
    EXPECT_GT(q.y * q.w, 0.0f);
}

TEST_F(LegacyAnimationTest, CulledComponentsWaitForAVisibleRendererAndThenJump)
{
    AnimationClip& swing = MoveClip("swing", "Club", 1.0f);
    Animation& none = MakeAnimated({&swing});
    none.SetCullingType(Animation::kCullingBasedOnRenderers);
    none.Play("swing", 0);
    EXPECT_FALSE(none.IsInManagerList()) << "no renderer below: never visible";

    Animation& seen = MakeAnimated({&swing});
    MeshRenderer* renderer = Object::Produce<MeshRenderer>();
    // The renderer hangs on the child, so the search for something visible has to cover the whole
    // hierarchy below the component.
    Club(seen).GetGameObject().AddComponentInternal(renderer);
    seen.SetCullingType(Animation::kCullingBasedOnRenderers);
    seen.Play("swing", 0);
    EXPECT_FALSE(seen.IsInManagerList());
    // The clock moves first, so the event finds half a second to catch up on. The smooth step at
    // 0.5 is 0.5, reached without any manager update.
    s_Now = 0.5;
    renderer->InvokeEvent(0);
    EXPECT_TRUE(seen.IsInManagerList());
    EXPECT_NEAR(Club(seen).GetLocalPosition().x, 0.5f, 1e-5f) << "the culled half second is played at once";
}

TEST_F(LegacyAnimationTest, StoredCullingTypesReadAsTheKnownOnes)
{
    AnimationClip& swing = MoveClip("swing", "Club", 1.0f);
    Animation& animation = MakeAnimated({&swing});
    // The setter takes any number, so unknown values can be stored. On reading, 2 and 3 turn into
    // 1, while 9 and -1 fall back to 0.
    for (int stored : {2, 3, 9, -1})
    {
        animation.SetCullingType(stored);
        const Bytes bytes = animtest::WriteObject(animation);
        Animation& read = Make<Animation>();
        animtest::ReadObject<StreamRead>(read, bytes);
        EXPECT_EQ(read.GetCullingType(), stored <= 3 && stored >= 2 ? 1 : 0) << stored;
        EXPECT_EQ(read.GetAnimations().size(), 1u);
    }

    // Version 2 stored "only if visible" instead of a culling type.
    for (bool onlyIfVisible : {true, false})
    {
        OldAnimationLayout layout{swing.GetInstanceID(), onlyIfVisible};
        Bytes old = WriteToBytes(layout);
        TypeTree tree;
        // The type tree is built from the same layout that wrote the bytes. The converter uses it
        // to find the old fields, turning the flag into culling type 1 or 0 and keeping the wrap
        // mode of 2.
        GenerateTypeTree generate(tree, 0);
        generate.Transfer(layout, "Base");
        Animation& converted = Make<Animation>();
        animtest::ConvertObject(converted, tree, old);
        EXPECT_EQ(converted.GetCullingType(), onlyIfVisible ? 1 : 0);
        EXPECT_EQ(converted.GetWrapMode(), 2);
        EXPECT_EQ(converted.GetAnimations().size(), 1u);
    }
}

TEST_F(LegacyAnimationTest, TheNetworkProviderBuildsStatesAndAppliesReceivedRecords)
{
    AnimationClip& swing = MoveClip("swing", "Club", 1.0f);
    AnimationClip& wave = MoveClip("wave", "Club", 1.0f);
    Animation& animation = MakeAnimated({&swing, &wave});
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    // States are built on demand. This accessor shows there are none yet, and asking the provider
    // for the count then builds both.
    EXPECT_TRUE(animation.GetStatesUnbuilt().empty());
    ASSERT_EQ(provider->GetStateCount(animation), 2);

    s_Now = 3.0;
    // A record holds the enabled flag, the weight and the time, in that order.
    const AnimationStateSyncRecord received[] = {{1, 0.5f, 0.25f}, {0, 0.0f, 0.0f}};
    provider->SetStates(animation, received, 2);
    AnimationState& state = *animation.GetStateAtIndex(0);
    EXPECT_TRUE(state.IsEnabled());
    // The time of arrival becomes the last update, so the step to 3.25 adds 0.25 to the received
    // 0.25. Counting from zero would add 3.25 instead.
    EXPECT_DOUBLE_EQ(state.GetLastUpdate(), 3.0);
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.5f);
    state.UpdateTime(animation, 3.25);
    EXPECT_NEAR(state.GetTime(), 0.5, 1e-6);

    AnimationStateSyncRecord sent[2];
    provider->GetStates(animation, sent, 2);
    EXPECT_EQ(sent[0].enabled, 1);
    EXPECT_FLOAT_EQ(sent[0].weight, 0.5f);
    EXPECT_FLOAT_EQ(sent[0].time, 0.5f);
    EXPECT_EQ(sent[1].enabled, 0);
}

TEST_F(LegacyAnimationTest, AnObservedAnimationArrivesWithEveryStateOverTheNetwork)
{
    AnimationClip& swing = MoveClip("swing", "Club", 1.0f);
    AnimationClip& wave = MoveClip("wave", "Club", 1.0f);
    Animation& sent = MakeAnimated({&swing, &wave});
    Animation& received = MakeAnimated({&swing, &wave});
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    const AnimationStateSyncRecord playing[] = {{1, 0.5f, 0.25f}, {1, 0.75f, 0.4f}};
    provider->SetStates(sent, playing, 2);
    // The receiving side's first state is stopped.
    ASSERT_EQ(provider->GetStateCount(received), 2);
    EXPECT_FALSE(received.GetStateAtIndex(0)->IsEnabled());

    NetworkTest::ManagerHolder server, client;
    server->m_DebugLevel = client->m_DebugLevel = -1;
    ASSERT_EQ(server->InitializeServer(2, 0), kNetworkNoError);
    ASSERT_TRUE(NetworkTest::Join(*server, *client));
    NetworkViewRecord serverView, clientView;
    serverView.observed = &sent;
    clientView.observed = &received;
    server->AddView(serverView);
    client->AddView(clientView);
    const NetworkViewID id = server->AllocateViewID();
    // Both ends give their view the same ID, which is how a state sent for the server's view finds
    // the client's view and the Animation it observes.
    server->SetViewID(serverView, id);
    client->SetViewID(clientView, id);
    // Set before sending, so the receiver takes 7.0 as the moment of arrival. The update at 7.5
    // then adds half a second to the received 0.25, giving 0.75.
    s_Now = 7.0;
    server->SendState(serverView, kUnassignedSystemAddress, true);
    // Delivery takes an unknown number of updates, so both managers are run until the client's
    // view reports its first state.
    ASSERT_TRUE(NetworkTest::UpdateUntil({server.manager, client.manager}, [&] { return clientView.initialStateReceived; }));

    AnimationStateSyncRecord got[2];
    provider->GetStates(received, got, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(got[i].enabled, 1) << i;
        EXPECT_NEAR(got[i].weight, playing[i].weight, 0.01f) << i;
        EXPECT_NEAR(got[i].time, playing[i].time, 0.01f) << i;
    }
    // The state that was stopped goes on from the time it received.
    AnimationState& state = *received.GetStateAtIndex(0);
    state.UpdateTime(received, 7.5);
    EXPECT_NEAR(state.GetTime(), 0.75, 0.01);
}
