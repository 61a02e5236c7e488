// Tests of motions and animation clips: time range and metrics, the stored form in every transfer
// kind against hand-made bytes, compressed rotation curves, older stored versions, and damaged data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationSamples.h"
#include "Runtime/Animation/Assets/AnimationTestSupport.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace animtest;
using animsamples::FloatBits;
using animsamples::FillSampleClip;
using animsamples::RotationKey;
using movarin::ClipMuscleConstant;
using movarin::NewBlobArray;
using movarin::NewBlobRecord;

namespace
{

// Clips come from the base class's Make. The one test that destroys its clip itself takes it from
// Object::Produce instead.
class AnimationClipTest : public OwnedObjectsTest
{
protected:
    AnimationClip& NewClip() { return Make<AnimationClip>(); }
};


// Compares a copy with its source, and for most fields with the literal values that FillSampleClip
// stored, so it fits only clips filled that way. The first clip must have a rotation curve with at
// least two keys, because these are indexed without a check of their own. A failed ASSERT leaves
// this helper only; the calling test runs on.
void ExpectSameClip(AnimationClip& a, AnimationClip& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetSampleRate(), b.GetSampleRate());
    EXPECT_EQ(a.GetWrapMode(), b.GetWrapMode());
    EXPECT_EQ(a.IsLegacy(), b.IsLegacy());
    EXPECT_EQ(a.GetBounds().GetExtent(), b.GetBounds().GetExtent());
    ASSERT_EQ(a.GetRotationCurves().size(), b.GetRotationCurves().size());
    EXPECT_EQ(a.GetRotationCurves()[0].path, b.GetRotationCurves()[0].path);
    EXPECT_EQ(a.GetRotationCurves()[0].curve.GetKey(1).value, b.GetRotationCurves()[0].curve.GetKey(1).value);
    ASSERT_EQ(b.GetPositionCurves().size(), 1u);
    EXPECT_EQ(b.GetPositionCurves()[0].curve.GetKey(0).value, Vector3f(1, 2, 3));
    ASSERT_EQ(b.GetScaleCurves().size(), 1u);
    ASSERT_EQ(b.GetFloatCurves().size(), 1u);
    EXPECT_EQ(b.GetFloatCurves()[0].attribute, "m_IsActive");
    EXPECT_EQ(b.GetFloatCurves()[0].path, "Flag");
    EXPECT_EQ(b.GetFloatCurves()[0].classID, 1);
    EXPECT_EQ(b.GetFloatCurves()[0].curve.GetKey(1).time, 1.5f);
    ASSERT_EQ(b.GetPPtrCurves().size(), 1u);
    EXPECT_EQ(b.GetPPtrCurves()[0].curve[1].value.GetInstanceID(), 5678);
    EXPECT_EQ(b.GetPPtrCurves()[0].classID, 212);
    ASSERT_EQ(b.GetEvents().size(), 1u);
    const AnimationEvent& event = b.GetEvents()[0];
    EXPECT_EQ(event.functionName, "OnHit");
    EXPECT_EQ(event.data, "ball");
    EXPECT_EQ(event.objectReferenceParameter.GetInstanceID(), 42);
    EXPECT_EQ(event.floatParameter, 1.5f);
    EXPECT_EQ(event.intParameter, 3);
    EXPECT_EQ(event.messageOptions, 1);
    // The second binding is the one compared, since a wrong element size or a missed byte in the
    // first would shift every field of it.
    ASSERT_EQ(b.GetGenericBindings().size(), 2u);
    const GenericBinding& binding = b.GetGenericBindings()[1];
    EXPECT_EQ(binding.path, 0x2222u);
    EXPECT_EQ(binding.attribute, 0x3333u);
    EXPECT_EQ(binding.script, 77);
    EXPECT_EQ(binding.classID, 212);
    EXPECT_EQ(binding.customType, 23);
    EXPECT_EQ(binding.isPPtrCurve, 1);
    ASSERT_EQ(b.GetPPtrCurveMapping().size(), 1u);

    // GetMuscleClip returns null for a stored size of 0, so this also proves that a size other
    // than 0 came through the read.
    ClipMuscleConstant* m = b.GetMuscleClip();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_StopTime, 2.0f);
    EXPECT_TRUE(m->m_LoopTime);
    EXPECT_TRUE(m->m_Mirror);
    EXPECT_TRUE(m->m_KeepOriginalPositionY);
    // Index 51 is the last of the 52 entries and goal 3 the last of the four, so a loop that ends
    // early or a slipped offset shows up here.
    EXPECT_EQ(m->m_DeltaPose.m_DoFArray[51], 0.75f);
    EXPECT_EQ(m->m_DeltaPose.m_GoalArray[3].m_WeightR, 0.5f);
    // Entry 13 holds a real index and its neighbour 12 holds -1; checking both catches an array
    // that arrives shifted by one entry.
    EXPECT_EQ(m->m_IndexArray[13], 2);
    EXPECT_EQ(m->m_IndexArray[12], -1);
    const movarin::Clip* clip = m->m_Clip.Get();
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->m_StreamedClip.dataSize, 9u);
    EXPECT_EQ(clip->m_StreamedClip.data[6], FloatBits(2));
    EXPECT_EQ(clip->m_DenseClip.m_SampleArray[1], 5.0f);
    EXPECT_EQ(clip->m_ConstantClip.data[0], 7.0f);
    ASSERT_NE(clip->m_Binding.Get(), nullptr);
    EXPECT_EQ(clip->m_Binding->m_ValueArray[2].m_ID, 0xABCDu);
    EXPECT_EQ(m->m_ValueArrayDelta[2].m_Stop, 0.5f);
}

// The stored bytes of a default muscle clip, written from the layout tables.
void DefaultMuscleClip(Fixture& f, int indexCount = 134)
{
    f.Identity().Floats({0, 0, 0, 0, 0, 0, 0, 0});
    f.I32(4);
    for (int goal = 0; goal < 4; ++goal)
        f.Identity().Floats({0, 0, 0, 0, 0, 0, 0});
    for (int hand = 0; hand < 2; ++hand)
    {
        // The count says 20 while 24 floats follow: the last four lie outside the counted array.
        f.Identity().I32(20);
        for (int i = 0; i < 20 + 4; ++i)
            f.F32(0);
    }
    f.I32(52);
    for (int i = 0; i < 52; ++i)
        f.F32(0);
    f.Identity().Identity().Identity().Floats({0, 0, 0, 0});
    // m_Clip: streamed (data, curveCount), dense (4 fields, samples), constant, binding.
    f.I32(0).U32(0);
    f.I32(0).U32(0).F32(0).F32(0).I32(0);
    f.I32(0);
    f.I32(0);
    f.Floats({0, 1, 0, 0, 0, 0});
    f.I32(indexCount);
    for (int i = 0; i < indexCount; ++i)
        f.I32(-1);
    f.I32(0);
    // Ten one-byte flags with only the eighth set. HandMadeBytesReadAndWriteBackTheSame expects it
    // to arrive as m_KeepOriginalPositionY, which fixes the order of the flags.
    for (int i = 0; i < 10; ++i)
        f.U8(i == 7 ? 1 : 0);
    // Ten bytes don't end on a 32-bit boundary, and the next stored field, the binding count, is
    // 32 bits wide.
    f.Align();
}

// A clip with one float curve, one event and one binding, as the layout tables store it.
Fixture HandMadeClip(int indexCount = 134)
{
    Fixture f;
    f.String("Hand");
    // Only the third flag is set; the reading test expects it as the high quality curve flag.
    f.U8(0).U8(0).U8(1).Align();
    f.I32(0).I32(0).I32(0).I32(0); // rotation, compressed, position, scale
    f.I32(1);                      // float curves
    // Two keys, each stored as time, value, in slope and out slope. The second is time 1, value 0
    // and both slopes 0.5, which the test reads back through inSlope.
    f.I32(2).Floats({0, 1, 0, 0}).Floats({1, 0, 0.5f, 0.5f}).I32(2).I32(2);
    f.String("m_IsActive").String("Flag").I32(1).PPtr(0);
    f.I32(0);                      // object-reference curves
    // Sample rate 24, wrap mode 1, then the two vectors of the bounds.
    f.F32(24).I32(1).Floats({0, 0, 0, 1, 1, 1});
    // The stored muscle clip size is 0 although a whole muscle clip follows. After a read
    // GetMuscleClipObject therefore returns the clip while GetMuscleClip returns null.
    f.U32(0);
    DefaultMuscleClip(f, indexCount);
    // One binding: path, attribute, script reference, a 16-bit class ID of 95 and two single
    // bytes. The last three fill exactly 32 bits, so no padding is needed before the next count.
    f.I32(1).U32(0xAAAA).U32(0xBBBB).PPtr(0).U16(95).U8(0).U8(0);
    f.I32(0);
    // The event follows the order of AnimationEvent::Transfer. It is the last thing stored, so its
    // fields come out right only if everything before it was read at the right length.
    f.I32(1).F32(0.25f).String("Ping").String("").PPtr(0).F32(2).I32(-3).I32(0);
    return f;
}
} // namespace

TEST_F(AnimationClipTest, RangeCoversCurvesObjectKeysAndEvents)
{
    struct Case
    {
        // Shown when a case fails, since all cases run through the same two expectations.
        const char* what;
        std::function<void(AnimationClip&)> fill;
        float start, stop;
    } cases[] = {
        {"nothing", [](AnimationClip&) {}, 0.0f, 1.0f},
        {"object keys at 30 fps",
         [](AnimationClip& clip) {
             // The frame time matters here: the last object key at 0.5 holds for one frame, so the
             // range stops at 0.5 + 1/30, about 0.533, and not at 0.5.
             clip.SetSampleRate(30.0f);
             PPtrCurve curve;
             curve.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>()});
             curve.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>()});
             clip.GetPPtrCurves().push_back(curve);
         },
         0.0f, 0.5f + 1.0f / 30.0f},
        {"float curve and events",
         [](AnimationClip& clip) {
             // The curve covers 0.2 to 1.5 and the events 0.1 to 2.0, so both ends of the expected
             // range come from events. A range taken from curves alone would fail on both sides.
             FloatCurve curve;
             curve.curve.GetKeys().push_back(KeyframeTpl<float>(0.2f, 0));
             curve.curve.GetKeys().push_back(KeyframeTpl<float>(1.5f, 0));
             clip.GetFloatCurves().push_back(curve);
             AnimationEvent first, last;
             first.time = 0.1f;
             last.time = 2.0f;
             clip.GetEvents().push_back(first);
             clip.GetEvents().push_back(last);
         },
         0.1f, 2.0f},
    };
    for (const Case& c : cases)
    {
        AnimationClip& clip = NewClip();
        c.fill(clip);
        // Filling the lists doesn't touch the cached range, so a clip that has not been woken
        // still reports (0, 0), whatever it holds.
        EXPECT_EQ(clip.GetRange(), std::make_pair(0.0f, 0.0f)) << "before the first wake: " << c.what;
        // The wake drops the cached range. Code that edits curves or events must wake the clip
        // again before it relies on GetRange.
        clip.Awake(kDefaultAwake);
        // The pair is compared exactly; the expected stop of the object key case is therefore
        // written as the same float sum and not as a rounded decimal.
        EXPECT_EQ(clip.GetRange(), std::make_pair(c.start, c.stop)) << c.what;
    }
}

TEST_F(AnimationClipTest, MotionMetricsComeFromTheMuscleClip)
{
    AnimationClip& clip = NewClip();
    // Without a muscle clip the metrics fall back to zero and false instead of reading through a
    // null pointer.
    EXPECT_EQ(clip.GetAverageDuration(), 0.0f);
    EXPECT_EQ(clip.GetApparentSpeed(), 0.0f);
    EXPECT_FALSE(clip.GetLoopTime());
    ClipMuscleConstant& muscle = clip.GetOrCreateMuscleClip(0);
    EXPECT_EQ(clip.GetMuscleClip(), nullptr) << "a stored size of 0 reports no muscle clip";
    // The metrics use the muscle clip as soon as the object exists. The stored size of 0 hides it
    // from GetMuscleClip but not from GetAverageDuration, which gives the default length of 1.
    EXPECT_EQ(clip.GetAverageDuration(), 1.0f);
    muscle.m_AverageSpeed = movarin::float4(3, 0, 4, 0);
    muscle.m_AverageAngularSpeed = 2.0f;
    // The speed (3, 0, 4) has length 5, and the angular speed of 2 gives (2 / 2)^2 + 1 = 2, so the
    // product is 10.
    EXPECT_FLOAT_EQ(clip.GetApparentSpeed(), 10.0f);
    EXPECT_EQ(clip.GetClipInstanceIDs()[0], clip.GetInstanceID());

    FloatCurve curve;
    curve.classID = 95;
    // Root and motion curves move the whole object and also occur in generic clips, so they must
    // not make a clip humanoid; neither must a name that is no muscle.
    for (const char* root : {"RootT.x", "MotionQ.w", "Not A Muscle"})
    {
        curve.attribute = root;
        clip.GetFloatCurves().push_back(curve);
    }
    EXPECT_FALSE(clip.HasHumanoidCurves());
    // One curve with a real muscle name is enough, even behind three that don't count.
    curve.attribute = "Left Arm Down-Up";
    clip.GetFloatCurves().push_back(curve);
    EXPECT_TRUE(clip.HasHumanoidCurves());
}

TEST_F(AnimationClipTest, HandMadeBytesReadAndWriteBackTheSame)
{
    const Fixture stored = HandMadeClip();
    AnimationClip& clip = NewClip();
    TestConsoleCapture console;
    ReadObject<StreamRead>(clip, stored.bytes);
    EXPECT_TRUE(console.Empty()) << console.Text();
    EXPECT_STREQ(clip.GetName(), "Hand");
    // Passes when the flag is true, as the third stored flag byte sets it.
    EXPECT_FALSE(clip.GetUseHighQualityCurve() == false);
    EXPECT_EQ(clip.GetSampleRate(), 24.0f);
    EXPECT_EQ(clip.GetWrapMode(), 1);
    ASSERT_EQ(clip.GetFloatCurves().size(), 1u);
    EXPECT_EQ(clip.GetFloatCurves()[0].curve.GetKey(1).inSlope, 0.5f);
    EXPECT_EQ(clip.GetFloatCurves()[0].path, "Flag");
    ASSERT_NE(clip.GetMuscleClipObject(), nullptr);
    EXPECT_EQ(clip.GetMuscleClip(), nullptr);
    EXPECT_TRUE(clip.GetMuscleClipObject()->m_KeepOriginalPositionY);
    ASSERT_EQ(clip.GetGenericBindings().size(), 1u);
    EXPECT_EQ(clip.GetGenericBindings()[0].classID, 95);
    ASSERT_EQ(clip.GetEvents().size(), 1u);
    EXPECT_EQ(clip.GetEvents()[0].intParameter, -3);

    const Bytes written = WriteObject(clip);
    // The sizes must match before the comparison below, because memcmp reads as many bytes from
    // the stored buffer as were written.
    ASSERT_EQ(written.size(), stored.bytes.size());
    EXPECT_EQ(memcmp(written.data(), stored.bytes.data(), written.size()), 0);

    // A stored index array of 140 entries keeps 134 and the stream stays in step.
    AnimationClip& longer = NewClip();
    // The six extra entries must be consumed as well as dropped. If they were left in the stream,
    // the value deltas, flags, bindings and events behind them would be read 24 bytes too early.
    ReadObject<StreamRead>(longer, HandMadeClip(140).bytes);
    EXPECT_TRUE(console.Empty()) << console.Text();
    ASSERT_EQ(longer.GetEvents().size(), 1u);
    EXPECT_EQ(longer.GetEvents()[0].functionName, "Ping");
}

// Runs the same stored clip through a direct read, a read in the other byte order and a read that
// converts by type tree, then holds each result against the source.
TEST_F(AnimationClipTest, EveryReadingKindRebuildsTheWholeClip)
{
    AnimationClip& source = NewClip();
    FillSampleClip(source);
    const Bytes bytes = WriteObject(source);
    TypeTree tree;
    TreeOf(source, tree);

    AnimationClip& plain = NewClip();
    ReadObject<StreamRead>(plain, bytes);
    ExpectSameClip(source, plain);
    AnimationClip& swapped = NewClip();
    // Swapping needs the tree, because only the tree tells how wide each stored field is; strings
    // and single bytes must stay as they are.
    ReadObject<StreamReadSwapped>(swapped, SwappedCopy(tree, bytes));
    ExpectSameClip(source, swapped);
    AnimationClip& converted = NewClip();
    ConvertObject(converted, tree, bytes);
    ExpectSameClip(source, converted);
}

TEST_F(AnimationClipTest, TypeTreeCarriesVersionsAndFlags)
{
    // An empty clip is enough: the tree describes the layout and not the contents, so the nodes
    // below list elements and below the muscle clip's data pointer exist without any element.
    AnimationClip& clip = NewClip();
    TypeTree tree;
    TreeOf(clip, tree);
    EXPECT_STREQ(tree.Root().Type(), "AnimationClip");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 6);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "m_Compressed").GetNode().m_MetaFlag & 0x10, 0x10u);
    // The flag belongs on the last of the neighbouring bools, so that the 32-bit fields behind
    // them start on a boundary. m_HeightFromFeet closes the muscle clip's flags in the same way.
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), "m_UseHighQualityCurve").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "m_FloatCurves").GetNode().m_MetaFlag & 1, 1u);
    TypeTreeIterator muscle = FindTypeTreeNodeByPath(tree.Root(), "m_MuscleClip");
    EXPECT_STREQ(muscle.Type(), "ClipMuscleConstant");
    EXPECT_EQ(muscle.GetNode().m_Version, 2);
    EXPECT_STREQ(FindTypeTreeNodeByPath(muscle, "m_Clip.data.m_StreamedClip.data").Type(), "vector");
    // The index array has a fixed capacity and gets its own type name, unlike the streamed data,
    // whose length is free.
    EXPECT_STREQ(FindTypeTreeNodeByPath(muscle, "m_IndexArray").Type(), "staticvector");
    EXPECT_TRUE(FindTypeTreeNodeByPath(muscle, "m_HeightFromFeet").GetNode().m_MetaFlag & AlignAfter);
    TypeTreeIterator curve = FindTypeTreeNodeByPath(tree.Root(), "m_RotationCurves.Array.data.curve");
    EXPECT_EQ(curve.GetNode().m_Version, 2);
    TypeTreeIterator value = FindTypeTreeNodeByPath(curve, "m_Curve.Array.data.value");
    EXPECT_STREQ(value.Type(), "Quaternionf");
    EXPECT_TRUE(value.GetNode().m_MetaFlag & 0x200000);
    // A binding's script is typed as a reference to a plain Object here, whereas FloatCurve and
    // PPtrCurve declare theirs as PPtr<MonoScript>.
    EXPECT_STREQ(FindTypeTreeNodeByPath(tree.Root(), "m_ClipBindingConstant.genericBindings.Array.data.script").Type(),
                 "PPtr<Object>");
}

TEST_F(AnimationClipTest, CompressedRotationCurvesComeBackFromTheirPackedForm)
{
    AnimationClip& clip = NewClip();
    clip.SetCompressed(true);
    QuaternionCurve curve;
    curve.path = "Arm";
    // The value (0, 0, 0, -1) is the same rotation as (0, 0, 0, 1), so it shows whether packing
    // keeps the sign or silently flips the quaternion.
    for (float time : {0.0f, 0.333f, 1.0f})
        curve.curve.GetKeys().push_back(RotationKey(time, Quaternionf(0, 0, 0, -1)));
    clip.GetRotationCurves().push_back(curve);
    const Bytes bytes = WriteObject(clip);

    AnimationClip& read = NewClip();
    ReadObject<StreamRead>(read, bytes);
    ASSERT_EQ(read.GetRotationCurves().size(), 1u);
    const AnimationCurveQuaternion& back = read.GetRotationCurves()[0].curve;
    ASSERT_EQ(back.GetKeyCount(), 3);
    EXPECT_EQ(back.GetKey(0).time, 0.0f);
    // Packing coarsens key times: 0.333 comes back as 0.33, while 0 and 1 return exactly. Code
    // must not expect the times of a compressed clip to survive a write unchanged.
    EXPECT_EQ(back.GetKey(1).time, 0.33f);
    EXPECT_EQ(back.GetKey(2).time, 1.0f);
    EXPECT_NEAR(back.GetKey(1).value.x, 0.0f, 0.002f);
    // Values are packed with loss, hence the tolerance; w must still be near -1 and not +1.
    EXPECT_NEAR(back.GetKey(1).value.w, -1.0f, 0.002f);
    EXPECT_EQ(read.GetRotationCurves()[0].path, "Arm");

    // The packed value of (0, 0, 0, -1): component index 3 and the sign bit.
    CompressedAnimationCurve packed;
    packed.CompressQuaternionCurve(curve.curve);
    uint32_t word;
    // Copies the first 32 bits of the packed values; the two low bits name the component that was
    // left out, and the next bit holds its sign.
    memcpy(&word, packed.m_Values.m_Data.data(), 4);
    EXPECT_EQ(word & 3u, 3u);
    EXPECT_EQ(word & 4u, 4u);
    // Equal slopes: no bits and no data.
    EXPECT_EQ(packed.m_Slopes.m_BitSize, 0);
    EXPECT_TRUE(packed.m_Slopes.m_Data.empty());
    // |x| = |y| as the largest: x is the one left out.
    const Quaternionf tie(0.6f, -0.6f, 0.2f, 0.1f);
    PackedQuatVector ties;
    ties.PackQuaternions(&tie, 1);
    memcpy(&word, ties.m_Data.data(), 4);
    EXPECT_EQ(word & 3u, 0u);
}

TEST_F(AnimationClipTest, CompressedWritesReportNegativeKeysOnceAndTheOmitFlagDropsThem)
{
    AnimationClip& clip = NewClip();
    clip.SetName("Back");
    clip.SetCompressed(true);
    // Two curves start before zero, yet the report must appear once for the whole clip and not
    // once for each curve.
    for (float first : {-0.5f, -1.0f})
    {
        QuaternionCurve curve;
        curve.curve.GetKeys().push_back(RotationKey(first, Quaternionf(0, 0, 0, 1)));
        curve.curve.GetKeys().push_back(RotationKey(1.0f, Quaternionf(0, 0, 0, 1)));
        clip.GetRotationCurves().push_back(curve);
    }
    {
        // Each capture lives in its own block, so that it sees the messages of just one write.
        TestConsoleCapture console;
        WriteObject(clip);
        EXPECT_EQ(console.CountContaining("Animation Clip Back contains negative time keys"), 1);
    }
    AnimationClip& almost = NewClip();
    almost.SetCompressed(true);
    QuaternionCurve curve;
    // A time this close below zero counts as zero, so rounding noise in a key does not raise the
    // report.
    curve.curve.GetKeys().push_back(RotationKey(-0.000005f, Quaternionf(0, 0, 0, 1)));
    almost.GetRotationCurves().push_back(curve);
    {
        TestConsoleCapture console;
        WriteObject(almost);
        EXPECT_TRUE(console.Empty());
    }

    // Under the omit flag there is neither a node nor bytes for the compressed list, and a read
    // keeps the rotation curves the clip already had.
    TestConsoleCapture quiet;
    TypeTree full, omitted;
    TreeOf(clip, full);
    TreeOf(clip, omitted, kOmitCompressedRotationCurves);
    EXPECT_FALSE(FindTypeTreeNodeByPath(full.Root(), "m_CompressedRotationCurves").IsNull());
    EXPECT_TRUE(FindTypeTreeNodeByPath(omitted.Root(), "m_CompressedRotationCurves").IsNull());
    const Bytes withList = WriteObject(clip);
    const Bytes withoutList = WriteObject(clip, kOmitCompressedRotationCurves);
    EXPECT_LT(withoutList.size(), withList.size());
    AnimationClip& keeper = NewClip();
    keeper.GetRotationCurves().push_back(curve);
    // The read needs the same flag as the write. Without it the clip would look for a compressed
    // list that these bytes don't hold, and everything behind it would be misread.
    ReadObject<StreamRead>(keeper, withoutList, kOmitCompressedRotationCurves);
    ASSERT_EQ(keeper.GetRotationCurves().size(), 1u);
    // The written clip had two curves and the keeper one, so one curve with its time exactly as
    // set proves that the list was neither replaced nor sent through packing.
    EXPECT_EQ(keeper.GetRotationCurves()[0].curve.GetKey(0).time, -0.000005f);
}

namespace
{
// An older clip's stored layout: the version, the old names and fields as a test chooses them,
// everything else as the current layout has it.
struct OldClipLayout
{
    int32_t version = 5;
    bool storeAnimationType = false;
    int32_t animationType = 0;
    const char* compressedName = "m_Compressed";
    EngineString name = "Old";
    AnimationClip::FloatCurves floats;
    // Owns the blob records that muscle points to, so those records live exactly as long as the
    // layout.
    movarin::memory::ChainedAllocator allocator{4096};
    // When null, neither a node nor bytes for m_MuscleClip are written, and the converting read
    // has to cope with the field being absent.
    ClipMuscleConstant* muscle = nullptr;
    int32_t muscleVersion = 2;
    bool loopBlend = false;

    static const char* GetTypeString() { return "AnimationClip"; }
    // Writes no legacy flag, no compressed rotation list and no binding constant. The clip must
    // work these out on a converting read from the version, the animation type and the muscle
    // clip, or keep its defaults.
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        // When the field is left out, the tree has no node for it either, which is a different
        // case from a stored 0.
        if (storeAnimationType)
            transfer.Transfer(animationType, "m_AnimationType");
        bool compressed = false, highQuality = true;
        transfer.Transfer(compressed, compressedName);
        transfer.Transfer(highQuality, "m_UseHighQualityCurve");
        transfer.Align();
        AnimationClip::QuaternionCurves rotations;
        AnimationClip::Vector3Curves vectors;
        AnimationClip::PPtrCurves pptrs;
        transfer.Transfer(rotations, "m_RotationCurves");
        // The same empty list is stored under both names; only the nodes are needed.
        transfer.Transfer(vectors, "m_PositionCurves");
        transfer.Transfer(vectors, "m_ScaleCurves");
        transfer.Transfer(floats, "m_FloatCurves");
        transfer.Transfer(pptrs, "m_PPtrCurves");
        float rate = 60;
        int32_t wrap = 0;
        AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        transfer.Transfer(rate, "m_SampleRate");
        transfer.Transfer(wrap, "m_WrapMode");
        transfer.Transfer(bounds, "m_Bounds");
        uint32_t size = 0;
        transfer.Transfer(size, "m_MuscleClipSize");
        if (muscle)
        {
            movarin::BlobTransferContext context(&allocator);
            // The context must be set before the muscle clip is transferred, since its blob
            // pointers are followed with the help of that context and its allocator.
            transfer.SetUserData(&context);
            OldMuscle old{*muscle, muscleVersion, loopBlend};
            transfer.Transfer(old, "m_MuscleClip");
        }
        AnimationClip::Events events;
        transfer.Transfer(events, "m_Events");
    }

    // A muscle clip written under another version, with the loop flags the test gives.
    struct OldMuscle
    {
        ClipMuscleConstant& constant;
        int32_t version;
        bool loopBlend;
        static const char* GetTypeString() { return "ClipMuscleConstant"; }
        template<class TF>
        void Transfer(TF& transfer)
        {
            // The version is set before any field, so that the tree node carries it and a
            // converting read can choose its rule.
            transfer.SetVersion(version);
            transfer.Transfer(constant.m_Clip, "m_Clip");
            transfer.Transfer(constant.m_StopTime, "m_StopTime");
            // Stored as false in every test, so a true loop flag after the read can only have come
            // from the loop blend flag.
            bool loopTime = false;
            transfer.Transfer(loopTime, "m_LoopTime");
            transfer.Transfer(loopBlend, "m_LoopBlend");
            transfer.Align();
        }
    };
};

// Bytes and tree come from the same layout object, so they agree on which optional fields exist.
// The clip then reads by name through that tree, as it would for a file stored in an older layout.
void ConvertOld(AnimationClip& clip, OldClipLayout& layout)
{
    Bytes bytes = WriteToBytes(layout);
    TypeTree tree;
    GenerateTypeTree generate(tree, 0);
    generate.Transfer(layout, "Base");
    ConvertObject(clip, tree, bytes);
}

FloatCurve AnimatorCurve(const char* attribute)
{
    // Class ID 95 is also what the humanoid test uses; the attribute alone then decides whether a
    // curve counts as a motion, root or muscle curve.
    FloatCurve curve;
    curve.classID = 95;
    curve.attribute = attribute;
    return curve;
}
} // namespace

TEST_F(AnimationClipTest, OlderVersionsConvertTheirLegacyFlagAndMotionCurves)
{
    struct Case
    {
        int32_t version;
        bool storeType;
        int32_t type;
        bool legacy;
    } cases[] = {{5, false, 0, true}, {5, true, 2, false}, {5, true, 1, true}, {6, false, 0, false}};
    // Version 5 without an animation type is legacy, type 1 is legacy and type 2 is not; in
    // version 6 the old rule no longer applies and the flag keeps its default of false.
    for (const Case& c : cases)
    {
        OldClipLayout layout;
        layout.version = c.version;
        layout.storeAnimationType = c.storeType;
        layout.animationType = c.type;
        AnimationClip& clip = NewClip();
        ConvertOld(clip, layout);
        EXPECT_EQ(clip.IsLegacy(), c.legacy) << c.version << " " << c.storeType << " " << c.type;
    }

    // Version 4: a generic clip's motion curves are root curves; a humanoid one keeps them.
    OldClipLayout generic;
    generic.version = 4;
    generic.floats.push_back(AnimatorCurve("MotionQ.w"));
    AnimationClip& genericClip = NewClip();
    ConvertOld(genericClip, generic);
    // Only the prefix changes: MotionQ.w becomes RootQ.w, with the component kept.
    EXPECT_EQ(genericClip.GetFloatCurves()[0].attribute, "RootQ.w");
    OldClipLayout human;
    human.version = 4;
    human.floats.push_back(AnimatorCurve("MotionQ.w"));
    // This muscle curve makes the clip humanoid, which must stop the renaming of the motion curve
    // in front of it. The whole list has to be examined before any curve is renamed.
    human.floats.push_back(AnimatorCurve("Jaw Close"));
    AnimationClip& humanClip = NewClip();
    ConvertOld(humanClip, human);
    EXPECT_EQ(humanClip.GetFloatCurves()[0].attribute, "MotionQ.w");
}

TEST_F(AnimationClipTest, ConvertingReadTakesOldNamesLoopFlagsAndBindingsOfTheMuscleClip)
{
    OldClipLayout layout;
    layout.version = 6;
    layout.compressedName = "m_UseCompression";
    layout.muscle = NewBlobRecord<ClipMuscleConstant>(layout.allocator);
    layout.muscleVersion = 1;
    layout.loopBlend = true;
    movarin::Clip* data = NewBlobRecord<movarin::Clip>(layout.allocator);
    movarin::ValueArrayConstant* values = NewBlobRecord<movarin::ValueArrayConstant>(layout.allocator);
    // A position (3 values), a rotation (4), a scale (3) and one animator parameter.
    const uint32_t types[] = {movarin::StringToHash("PositionX"),   movarin::StringToHash("PositionY"),
                              movarin::StringToHash("PositionZ"),   movarin::StringToHash("QuaternionX"),
                              movarin::StringToHash("QuaternionY"), movarin::StringToHash("QuaternionZ"),
                              movarin::StringToHash("QuaternionW"), movarin::StringToHash("ScaleX"),
                              movarin::StringToHash("ScaleY"),      movarin::StringToHash("ScaleZ"), 0};
    // 3 + 4 + 3 + 1 = 11 values.
    values->m_Count = 11;
    values->m_ValueArray.Set(NewBlobArray<movarin::ValueConstant>(layout.allocator, 11));
    // The first three values get ID 0x50, which must become the path of the position binding. The
    // eleventh gets 0x99, which must become an attribute and not a path.
    for (uint32_t i = 0; i < 11; ++i)
        values->m_ValueArray[i] = movarin::ValueConstant{i < 10 ? 0x50u + (i / 3) : 0x99u, types[i], 1, i};
    data->m_Binding.Set(values);
    // The constant part supplies as many floats as there are values, so each of the eleven
    // bindings has data behind it.
    data->m_ConstantClip.dataSize = 11;
    data->m_ConstantClip.data.Set(NewBlobArray<float>(layout.allocator, 11));
    layout.muscle->m_Clip.Set(data);

    AnimationClip& clip = NewClip();
    ConvertOld(clip, layout);
    ASSERT_NE(clip.GetMuscleClipObject(), nullptr);
    EXPECT_TRUE(clip.GetMuscleClipObject()->m_LoopTime) << "version 1 loops as it blends";
    const dynamic_array<GenericBinding>& bindings = clip.GetGenericBindings();
    // Ten transform values fold into three bindings, one each for position, rotation and scale,
    // and the parameter adds the fourth. Bindings therefore can't be indexed by value number.
    ASSERT_EQ(bindings.size(), 4u);
    EXPECT_EQ(bindings[0].attribute, 1u);
    EXPECT_EQ(bindings[0].classID, 4);
    EXPECT_EQ(bindings[0].path, 0x50u);
    EXPECT_EQ(bindings[1].attribute, 2u);
    EXPECT_EQ(bindings[2].attribute, 3u);
    EXPECT_EQ(bindings[3].attribute, 0x99u);
    EXPECT_EQ(bindings[3].classID, 95);
    // A parameter belongs to the animator itself, so its path is 0 and its ID moves into the
    // attribute.
    EXPECT_EQ(bindings[3].path, 0u);
}

TEST_F(AnimationClipTest, DamagedDataReadsAsAnEmptyClipWithAnError)
{
    AnimationClip& source = NewClip();
    FillSampleClip(source);
    const Bytes good = WriteObject(source);
    TypeTree tree;
    TreeOf(source, tree);

    // Offsets found by searching the good bytes for values the fill put there.
    auto find = [&](const Bytes& bytes, uint32_t value) {
        // Looks at 32-bit steps only and returns the first match. The value 1.5 is both a float
        // curve's key time and the event's float parameter; curves are stored before events, so
        // the match is not the event's.
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
            if (memcmp(bytes.data() + at, &value, 4) == 0)
                return at;
        return size_t(-1);
    };
    struct Damage
    {
        const char* what;
        uint32_t find;
        uint32_t replace;
        const char* message;
    } damages[] = {
        {"a streamed key past its curves", FloatBits(-1.0f) /* frame time; key index two words on */, 0, "curve"},
        {"a key time that is NaN", FloatBits(1.5f), FloatBits(std::nanf("")), "key time"},
        {"an index past the values", 2 /* m_IndexArray[13] */, 200, "index"},
        {"a count the bytes cannot hold", 9 /* streamed data count */, 0x40000000, "count"},
    };
    // Swapped from the good bytes and patched afterwards, so each damaged copy differs from a
    // sound one in a single word.
    const Bytes goodSwapped = SwappedCopy(tree, good);
    for (const Damage& damage : damages)
    {
        size_t at = find(good, damage.find);
        ASSERT_NE(at, size_t(-1)) << damage.what;
        uint32_t value = damage.replace;
        if (damage.find == FloatBits(-1.0f))
        {
            // Skips the frame time and the word after it, 8 bytes in all. The replacement in the
            // table is not used for this case; a curve index of 5 is written instead.
            at += 8; // the first key's curve index
            value = 5;
        }
        else if (damage.find == 2)
        {
            // Entry 13 of the index array follows twelve entries of -1.
            const uint32_t minusOne = 0xFFFFFFFFu;
            // The value 2 is too common to search for alone, so this looks for twelve words of -1
            // with a 2 right behind them. That takes 13 words, hence the 52 bytes that must
            // remain.
            for (at = 0; at + 52 <= good.size(); at += 4)
            {
                bool run = true;
                for (int i = 0; i < 12 && run; ++i)
                    run = memcmp(good.data() + at + 4 * i, &minusOne, 4) == 0;
                uint32_t next;
                memcpy(&next, good.data() + at + 48, 4);
                if (run && next == 2)
                    break;
            }
            // Steps over the twelve entries of 4 bytes, from the start of the run to the 2 itself.
            at += 48;
        }
        // The same field in both byte orders: every damaged field is a 32-bit value.
        Bytes bad = good;
        // One offset serves both byte orders, because swapping changes the order within a field
        // but never its position or size.
        memcpy(bad.data() + at, &value, 4);
        Bytes badSwapped = goodSwapped;
        const uint32_t swappedValue = SwappedEndianBytes(value);
        memcpy(badSwapped.data() + at, &swappedValue, 4);

        // Kind 0 reads directly, kind 1 reads swapped bytes and kind 2 converts by tree. All three
        // must detect the fault, since each takes its own way through the data.
        for (int kind = 0; kind < 3; ++kind)
        {
            AnimationClip& clip = NewClip();
            TestConsoleCapture console;
            if (kind == 0)
                ReadObject<StreamRead>(clip, bad);
            else if (kind == 1)
                ReadObject<StreamReadSwapped>(clip, badSwapped);
            else
                ConvertObject(clip, tree, bad);
            EXPECT_TRUE(console.Contains("holds damaged data")) << damage.what << " kind " << kind;
            EXPECT_EQ(clip.GetMuscleClipObject(), nullptr) << damage.what;
            // The fault sits in one field, but the parts that were read correctly must go too; a
            // half-filled clip could have bindings that no longer fit its data.
            EXPECT_TRUE(clip.GetFloatCurves().empty() && clip.GetEvents().empty() && clip.GetGenericBindings().empty())
                << damage.what;
            // The emptied clip reports the same range as one that was never woken, and not the (0,
            // 1) of a woken empty clip.
            EXPECT_EQ(clip.GetRange(), std::make_pair(0.0f, 0.0f));
        }
    }
}

TEST_F(AnimationClipTest, StoredEventsWithoutANumberedTimeAreDroppedAndTheRestSorted)
{
    AnimationClip& source = NewClip();
    FillSampleClip(source);
    source.GetEvents().clear();
    // Two good times in the wrong order, with a NaN between them and an infinity at the end. The
    // infinity is dropped like the NaN, which makes the two events in the message.
    for (float time : {0.5f, std::nanf(""), 0.2f, std::numeric_limits<float>::infinity()})
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = "OnImpact";
        source.GetEvents().push_back(event);
    }
    const Bytes bytes = WriteObject(source);
    AnimationClip& clip = NewClip();
    TestConsoleCapture console;
    ReadObject<StreamRead>(clip, bytes);
    EXPECT_TRUE(console.Contains("holds 2 events whose time is not a number"));
    // The order is judged on what remains: 0.5 before 0.2 is still wrong after the drop, so both
    // messages appear.
    EXPECT_TRUE(console.Contains("events out of time order"));
    ASSERT_EQ(clip.GetEvents().size(), 2u);
    EXPECT_EQ(clip.GetEvents()[0].time, 0.2f);
    EXPECT_EQ(clip.GetEvents()[1].time, 0.5f);
    // Bad event times are repaired in place, unlike the faults in
    // DamagedDataReadsAsAnEmptyClipWithAnError, which empty the clip.
    EXPECT_NE(clip.GetMuscleClipObject(), nullptr) << "the rest of the clip is kept";
}

TEST_F(AnimationClipTest, LegacyStatesHearOfWakeAndDestruction)
{
    // Made without the fixture's Make, because the test deletes the clip itself further down.
    AnimationClip* clip = Object::Produce<AnimationClip>();
    AnimationState state;
    // Init enters the state in the clip's list of legacy states; through that list the clip
    // reaches it on destruction.
    state.Init("state", clip, 0, 0.0);
    ASSERT_TRUE(state.IsInList());
    clip->Awake(kDefaultAwake);
    // A wake must leave the link in place; only destruction cuts it.
    EXPECT_EQ(state.GetClip(), clip);
    DeleteObject(clip);
    EXPECT_EQ(state.GetClip(), nullptr) << "the state forgets the destroyed clip";
    EXPECT_FALSE(state.IsInList()) << "destruction leaves the clip's state list empty";
}

namespace
{
// Holds a file's bytes together with a table of pointers to its blocks. The pointers lead into
// this object's own vector, so the bytes must not be resized, and a copy's table would still point
// into the original.
struct MemoryFile
{
    explicit MemoryFile(const std::vector<uint8_t>& data) : bytes(data)
    {
        // For 130 bytes this gives pointers at 0, 64 and 128; the last block is short, so the
        // reader must also be told the total size. The extra condition on 0 yields one entry even
        // for empty data.
        for (uint64_t at = 0; at < bytes.size() || at == 0; at += kBlock)
            blocks.push_back(bytes.data() + at);
    }
    enum { kBlock = 64 };
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> blocks;
};
} // namespace

TEST_F(AnimationClipTest, AFileWithADamagedClipStillLoadsTheNextOne)
{
    AnimationClip& source = NewClip();
    FillSampleClip(source);
    TypeTree tree;
    TreeOf(source, tree);
    // Written with references in the form that files use, because these bytes go into the file as
    // they are.
    const Bytes good = WriteObject(source, FileReferences);
    // The streamed data count (9, followed by the first frame's time) raised past the bytes there.
    auto damage = [&](bool swapped) {
        const Bytes stored = swapped ? SwappedCopy(tree, good) : good;
        std::vector<uint8_t> raw(stored.data(), stored.data() + stored.size());
        auto word = [&](uint32_t value) { return swapped ? SwappedEndianBytes(value) : value; };
        // The count is searched together with the frame time behind it, as a lone 9 could turn up
        // elsewhere in the clip.
        const uint32_t count = word(9), time = word(FloatBits(-1.0f)), huge = word(0x7FFFFFF0u);
        for (size_t at = 0; at + 8 <= raw.size(); at += 4)
            if (memcmp(raw.data() + at, &count, 4) == 0 && memcmp(raw.data() + at + 4, &time, 4) == 0)
            {
                memcpy(raw.data() + at, &huge, 4);
                break;
            }
        return raw;
    };
    // The damaged count has to be caught in both byte orders, each with bytes that were swapped to
    // match the file.
    for (bool bigEndian : {false, true})
    {
        SerializedFileWriteOptions options;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        const std::vector<uint8_t> raw = damage(bigEndian);
        // The raw bytes are stored with the sound clip's tree, so the file looks well formed and
        // the fault shows only when the object is read.
        writer.AddRawObject(1, AnimationClip::kClassID, AnimationClip::kClassID, raw, &tree);
        writer.AddObject(2, source);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.WriteToBytes(bytes));

        // Declared before the file, so that it is destroyed after it; the file reads its blocks
        // from this memory.
        MemoryFile memory(bytes);
        SerializedFile file;
        ASSERT_EQ(0, file.InitializeRead(VELTO_NEW(MemoryCacherReadBlocks, MemoryLabel::File)(
                                             memory.blocks.data(), memory.bytes.size(), MemoryFile::kBlock),
                                         ResourceImageGroup(), 0));
        AnimationClip& first = NewClip();
        AnimationClip& second = NewClip();
        TestConsoleCapture console;
        file.ReadObject(1, 0, false, nullptr, nullptr, first);
        // The second object must be found from its own place in the file and not from where the
        // broken read stopped.
        file.ReadObject(2, 0, false, nullptr, nullptr, second);
        // Exactly one report over both reads: the first clip complains once and the second not at
        // all.
        EXPECT_EQ(console.CountContaining("holds damaged data"), 1) << console.Text();
        EXPECT_EQ(first.GetMuscleClipObject(), nullptr);
        EXPECT_TRUE(first.GetFloatCurves().empty());
        // The second clip arrives complete, with the same nine streamed words that the first one
        // lost.
        ASSERT_NE(second.GetMuscleClip(), nullptr);
        EXPECT_EQ(second.GetMuscleClip()->m_Clip->m_StreamedClip.dataSize, 9u);
        EXPECT_EQ(second.GetFloatCurves().size(), 1u);
        EXPECT_EQ(second.GetEvents().size(), 1u);
    }
}
