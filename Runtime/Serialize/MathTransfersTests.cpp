// Tests of the math, colour, curve and gradient transfers: every kind round-trips and the trees name the stored fields.
#include "Runtime/Serialize/MathTransfers.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Children of the root as "name:type" joined by spaces, then the root's byte size.
std::string Children(const TypeTree& tree)
{
    std::string out;
    // Only direct children are visited, so a nested value appears by its type name alone: the box
    // gives "m_Center:Vector3f m_Extent:Vector3f =24", without the floats inside.
    for (TypeTreeIterator c = tree.Root().Children(); !c.IsNull(); c = c.Next())
        out += std::string(out.empty() ? "" : " ") + c.Name() + ":" + c.Type();
    return out + " =" + std::to_string(tree.Root().GetNode().m_ByteSize);
}

// One overloaded name lets ExpectRoundTrips compare whatever type it is given. An overload for a
// new type has to stand above that template: argument-dependent lookup does not search this
// unnamed namespace for types declared elsewhere. Floats are compared exactly, since a round trip
// copies bits and does no arithmetic.
bool Equal(const Vector2f& a, const Vector2f& b) { return a == b; }
bool Equal(const Vector3f& a, const Vector3f& b) { return a == b; }
bool Equal(const Vector4f& a, const Vector4f& b) { return a == b; }
bool Equal(const Quaternionf& a, const Quaternionf& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
bool Equal(const ColorRGBA& a, const ColorRGBA& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool Equal(const Color32& a, const Color32& b) { return a == b; }
bool Equal(const Rectf& a, const Rectf& b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }
bool Equal(const AABB& a, const AABB& b) { return a == b; }
// Compares bits, so 0 and -0 would differ here although the float comparisons above treat them as
// equal.
bool Equal(const Matrix4x4f& a, const Matrix4x4f& b) { return memcmp(&a, &b, sizeof(a)) == 0; }
bool Equal(const Keyframe& a, const Keyframe& b)
{
    return a.time == b.time && a.value == b.value && a.inSlope == b.inSlope && a.outSlope == b.outSlope;
}
bool Equal(const AnimationCurve& a, const AnimationCurve& b)
{
    // The counts are compared first, so the loop below cannot index past the end of b. The
    // evaluation caches are left out because they are not stored.
    if (a.GetKeyCount() != b.GetKeyCount() || a.GetPreInfinity() != b.GetPreInfinity() ||
        a.GetPostInfinity() != b.GetPostInfinity())
        return false;
    for (int i = 0; i < a.GetKeyCount(); ++i)
        if (!Equal(a.GetKey(i), b.GetKey(i)))
            return false;
    return true;
}
bool Equal(const Gradient& a, const Gradient& b)
{
    // Covers every slot, including those beyond the key counts, because the transfer stores all
    // eight whatever the counts say.
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        if (a.GetKey(i) != b.GetKey(i) || a.GetColorTime(i) != b.GetColorTime(i) || a.GetAlphaTime(i) != b.GetAlphaTime(i))
            return false;
    return a.GetNumColorKeys() == b.GetNumColorKeys() && a.GetNumAlphaKeys() == b.GetNumAlphaKeys();
}

// Write, then read back with the stream read, the swapped read of a big-endian copy and the converting read.
template<class T>
void ExpectRoundTrips(const T& value, const char* typeName, const char* children)
{
    SCOPED_TRACE(typeName);
    // The transfers take their data by non-const reference, so they work on a copy of the const
    // argument.
    T in = value;
    Bytes bytes = WriteToBytes(in);
    // The tree is used three times: its names are checked here, it guides the byte swapping, and
    // it describes the stored layout to the converting read.
    TypeTree tree;
    GenerateTree(in, tree);
    EXPECT_STREQ(typeName, tree.Root().Type());
    EXPECT_EQ(children, Children(tree));

    T plain;
    // The returned count has to equal the stream size, so a read that stops early fails even if
    // the value looks right. For the gradient this includes the padding after its counts.
    EXPECT_EQ(bytes.size(), ReadFromBytes<StreamRead>(bytes, plain));
    EXPECT_TRUE(Equal(plain, in));

    // Reversing depends on the width of each value: four bytes for a colour word, two for a
    // gradient time, one for a key count. The bytes alone do not tell this, so the tree goes
    // along.
    Bytes swapped = SwappedCopy(tree, bytes);
    T reversed;
    EXPECT_EQ(bytes.size(), ReadFromBytes<StreamReadSwapped>(swapped, reversed, ByteSwapped));
    EXPECT_TRUE(Equal(reversed, in));

    T converted;
    // Reads the swapped bytes rather than the plain ones, so conversion and byte order are
    // exercised together.
    ConvertFromBytes(tree, swapped, converted, ByteSwapped);
    EXPECT_TRUE(Equal(converted, in));
}
} // namespace

TEST(MathTransfers, EveryTypeRoundTripsThroughEachReadAndNamesItsFields)
{
    ExpectRoundTrips(Vector2f(1.5f, -2), "Vector2f", "x:float y:float =8");
    ExpectRoundTrips(Vector3f(1, 2, 3), "Vector3f", "x:float y:float z:float =12");
    ExpectRoundTrips(Vector4f(1, 2, 3, 4), "Vector4f", "x:float y:float z:float w:float =16");
    ExpectRoundTrips(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f), "Quaternionf", "x:float y:float z:float w:float =16");
    ExpectRoundTrips(ColorRGBA(0.25f, 0.5f, 0.75f, 1), "ColorRGBA", "r:float g:float b:float a:float =16");
    // The packed word is 1 + 2·256 + 3·65536 + 4·2^24 = 0x04030201. The type name equals that of
    // the float colour; only the child and the size of 4 tell them apart here.
    ExpectRoundTrips(Color32(1, 2, 3, 4), "ColorRGBA", "rgba:unsigned int =4");
    ExpectRoundTrips(Rectf(1, 2, 30, 40), "Rectf", "x:float y:float width:float height:float =16");
    ExpectRoundTrips(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), "AABB", "m_Center:Vector3f m_Extent:Vector3f =24");

    float elements[16];
    for (int i = 0; i < 16; ++i)
        elements[i] = float(i) + 0.5f;
    ExpectRoundTrips(Matrix4x4f(elements), "Matrix4x4f",
                     "e00:float e01:float e02:float e03:float e10:float e11:float e12:float e13:float "
                     "e20:float e21:float e22:float e23:float e30:float e31:float e32:float e33:float =64");

    Keyframe key(0.5f, 2.0f);
    key.inSlope = -1;
    key.outSlope = 3;
    ExpectRoundTrips(key, "Keyframe", "time:float value:float inSlope:float outSlope:float =16");

    AnimationCurve curve;
    curve.AddKey(Keyframe(0, 1));
    curve.AddKey(Keyframe(1, 4));
    curve.SetPreInfinity(CurveWrapMode::PingPong);
    curve.SetPostInfinity(CurveWrapMode::Repeat);
    // The size is -1 because the key array has no fixed length.
    ExpectRoundTrips(curve, "AnimationCurve", "m_Curve:vector m_PreInfinity:int m_PostInfinity:int =-1");

    Gradient gradient;
    gradient.SetKey(0, Color32(10, 20, 30, 40));
    gradient.SetKey(2, Color32(50, 60, 70, 80));
    // 30000 is 0x7530, so a missed swap would give 0x3075, which is 12405. The 65535 below is the
    // top of the 16-bit range but reads the same in both byte orders, so it could not show that.
    gradient.SetColorTime(1, 30000);
    gradient.SetColorTime(2, 65535);
    gradient.SetNumColorKeys(3);
    gradient.SetAlphaTime(1, 1234);
    std::string gradientFields;
    for (const char* prefix : {"key", "ctime", "atime"})
        for (int i = 0; i < 8; ++i)
            gradientFields += std::string(prefix) + std::to_string(i) + (prefix[0] == 'k' ? ":ColorRGBA " : ":UInt16 ");
    // 8 colours of 4 bytes, 16 times of 2 bytes and 2 counts of 1 byte make 66. The alignment
    // padding is not part of the node's size, though the stream does hold it.
    ExpectRoundTrips(gradient, "GradientNEW", (gradientFields + "m_NumColorKeys:UInt8 m_NumAlphaKeys:UInt8 =66").c_str());
}

TEST(MathTransfers, GradientAlignsAfterItsCountsAndRepairsTooFewKeys)
{
    Gradient gradient;
    gradient.SetKey(0, Color32(9, 8, 7, 6));
    gradient.SetNumColorKeys(1);
    Bytes bytes = WriteToBytes(gradient);
    // The 66 bytes of fields are padded to the next multiple of four. This has to be an ASSERT
    // because the next check indexes the two padding bytes.
    ASSERT_EQ(68u, bytes.size());
    EXPECT_EQ(0, bytes[66] | bytes[67]);
    TypeTree tree;
    GenerateTree(gradient, tree);
    // Align() comes right after the alpha count is transferred, so the flag lands on that field,
    // and the parent is marked as having an aligning child.
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), "m_NumAlphaKeys").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_TRUE(tree.Root().GetNode().m_MetaFlag & ChildAligns);
    EXPECT_EQ(4, FindTypeTreeNodeByPath(tree.Root(), "key3.rgba").GetNode().m_ByteSize);

    Gradient read;
    ReadFromBytes<StreamRead>(bytes, read);
    // The repair runs only on reading. The single key is doubled: key 1 takes the colour of key 0
    // and the end time 65535.
    EXPECT_EQ(2, read.GetNumColorKeys());
    EXPECT_EQ(9, read.GetKey(1).r);
    EXPECT_EQ(65535, read.GetColorTime(1));
}

TEST(MathTransfers, CurveReadStartsItsCachesOver)
{
    AnimationCurve stored;
    stored.AddKey(Keyframe(0, 0));
    stored.AddKey(Keyframe(1, 10));
    Bytes bytes = WriteToBytes(stored);
    AnimationCurve read;
    read.AddKey(Keyframe(0, 5));
    read.AddKey(Keyframe(2, 5));
    EXPECT_EQ(5.0f, read.Evaluate(0.5f)); // fills the cache with the old segment
    ReadFromBytes<StreamRead>(bytes, read);
    // Time 1 lies inside the old segment from 0 to 2, so a cache kept across the read could still
    // answer with the flat 5 instead of the new curve's value.
    EXPECT_EQ(stored.Evaluate(1.0f), read.Evaluate(1.0f));
    EXPECT_EQ(0, read.GetCache().index);
}

TEST(MathTransfers, RectIsVersionTwoAndColourNodesCarryTheValueTypeFlagWhateverTheFieldPasses)
{
    Rectf rect;
    ColorRGBA plain;
    ColorRGBA flagged;
    Color32 packed;
    Gradient gradient;
    TypeTree tree;
    GenerateTypeTree generate(tree, 0);
    // The holder is opened by hand so that the values become named fields with flags of their own,
    // which a value transferred as the root would not show.
    generate.BeginTransfer("Base", "Holder", nullptr, 0);
    generate.Transfer(rect, "rect");
    generate.Transfer(plain, "plain");
    generate.Transfer(flagged, "flagged", 0x800);
    generate.Transfer(packed, "packed");
    generate.Transfer(gradient, "gradient");
    generate.EndTransfer();

    // The packed colour is version 2 with its word flagged 1, also as a gradient's key, and every
    // child of a gradient carries flag 1.
    EXPECT_EQ(2, FindTypeTreeNodeByPath(tree.Root(), "packed").GetNode().m_Version);
    // Unlike the float colour, the packed colour's transfer adds no flag to its own node.
    EXPECT_EQ(0u, FindTypeTreeNodeByPath(tree.Root(), "packed").GetNode().m_MetaFlag);
    EXPECT_EQ(1u, FindTypeTreeNodeByPath(tree.Root(), "packed.rgba").GetNode().m_MetaFlag);
    EXPECT_EQ(2, FindTypeTreeNodeByPath(tree.Root(), "gradient.key7").GetNode().m_Version);
    // The alignment bit is masked out because m_NumAlphaKeys carries it on top of flag 1.
    for (const char* field : {"gradient.key0", "gradient.key0.rgba", "gradient.ctime3", "gradient.atime7",
                              "gradient.m_NumColorKeys", "gradient.m_NumAlphaKeys"})
        EXPECT_EQ(1u, FindTypeTreeNodeByPath(tree.Root(), field).GetNode().m_MetaFlag & ~uint32_t(AlignAfter))
            << field;

    EXPECT_EQ(2, FindTypeTreeNodeByPath(tree.Root(), "rect").GetNode().m_Version);
    // SetVersion applies to the node whose transfer calls it, so the rectangle's floats stay at
    // version 1.
    EXPECT_EQ(1, FindTypeTreeNodeByPath(tree.Root(), "rect.x").GetNode().m_Version);
    EXPECT_EQ(0u, FindTypeTreeNodeByPath(tree.Root(), "rect").GetNode().m_MetaFlag);
    EXPECT_EQ(0x200000u, FindTypeTreeNodeByPath(tree.Root(), "plain").GetNode().m_MetaFlag);
    // The bit passed by the field and the one added by the colour's transfer are combined: 0x800 |
    // 0x200000.
    EXPECT_EQ(0x200800u, FindTypeTreeNodeByPath(tree.Root(), "flagged").GetNode().m_MetaFlag);
    for (const char* channel : {"plain.r", "plain.a", "flagged.g"})
        EXPECT_EQ(1u, FindTypeTreeNodeByPath(tree.Root(), channel).GetNode().m_MetaFlag & 1u) << channel;
}

namespace
{
// Key i has time i, value i², in slope -i and out slope i/2, so key 2 is (2, 4, -2, 1). The two
// wrap modes differ so that exchanging them would show, and they are set even for zero keys.
AnimationCurve CurveOf(int keyCount)
{
    AnimationCurve curve;
    for (int i = 0; i < keyCount; ++i)
    {
        Keyframe key(float(i), float(i * i));
        key.inSlope = -float(i);
        key.outSlope = 0.5f * float(i);
        curve.AddKey(key);
    }
    curve.SetPreInfinity(CurveWrapMode::PingPong);
    curve.SetPostInfinity(CurveWrapMode::Repeat);
    return curve;
}

void Append32(Bytes& bytes, uint32_t word, bool swapped = false)
{
    if (swapped)
        word = SwappedEndianBytes(word);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&word);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(p[i]);
}

// An image file of 16 filler bytes, then the keys of a 3-key curve (words reversed when asked).
struct CurveImage
{
    explicit CurveImage(bool swapped = false)
    {
        // The filler puts the first key at byte 16, so a read that ignored its offset would find
        // no valid keys. With 3 keys of 16 bytes the image is 64 bytes long.
        Bytes image(MemoryLabel::TempAlloc);
        for (int i = 0; i < 4; ++i)
            Append32(image, 0xEEEEEEEEu);
        const AnimationCurve curve = CurveOf(3);
        // The order of the four values must match the members of Keyframe in memory, as an
        // unswapped read uses these bytes directly as keys.
        for (int k = 0; k < curve.GetKeyCount(); ++k)
            for (const Keyframe& key = curve.GetKey(k); float value : {key.time, key.value, key.inSlope, key.outSlope})
            {
                uint32_t bits;
                memcpy(&bits, &value, 4);
                Append32(image, bits, swapped);
            }
        // The process id keeps parallel test processes apart. Within one process only the swapped
        // flag tells the files apart, so two images of the same kind must not be alive together.
        path = testing::TempDir() + (swapped ? "velto-curve-keys-swapped-" : "velto-curve-keys-") + std::to_string(getpid()) + ".resS";
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(image.data(), 1, image.size(), file);
        // Closing flushes the buffered bytes, so it has to come before the image is opened from
        // the path.
        fclose(file);
        resource = new ResourceImage(path, false);
    }
    ~CurveImage()
    {
        delete resource;
        remove(path.c_str());
    }
    std::string path;
    ResourceImage* resource;
};

// Reads {count, offset, modes} with the image selected for the next array.
template<class Kind>
uint64_t ReadCurveFromImage(CurveImage& image, int32_t count, uint32_t offset, AnimationCurve& curve, bool swapped = false)
{
    Bytes stored(MemoryLabel::TempAlloc);
    // A negative count survives the cast: -1 is stored as 0xFFFFFFFF and read back as -1.
    Append32(stored, uint32_t(count), swapped);
    Append32(stored, offset, swapped);
    Append32(stored, uint32_t(CurveWrapMode::Clamp), swapped);
    Append32(stored, uint32_t(CurveWrapMode::PingPong), swapped);
    ResourceImage* images[kResourceImageCount] = {image.resource, nullptr, nullptr};
    BlockedByteStream stream(stored);
    Kind transfer(swapped ? uint32_t(ByteSwapped) : 0u);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, stored.size());
    transfer.GetCachedReader().SetResourceImages(images);
    // The selection must be made before the transfer, which otherwise expects the keys inline in
    // the stream. It serves one array only; the curve read clears it, as checked below.
    transfer.GetCachedReader().SetActiveResourceImage(0);
    transfer.Transfer(curve, "Base");
    EXPECT_EQ(nullptr, transfer.GetCachedReader().GetActiveResourceImage());
    return transfer.GetCachedReader().End();
}
} // namespace

TEST(MathTransfers, CurveStreamFormIsACountSixteenBytesAKeyAndTheTwoModesUnpadded)
{
    for (int keys : {0, 3})
    {
        AnimationCurve curve = CurveOf(keys);
        Bytes bytes = WriteToBytes(curve);
        // Four bytes of count and eight of modes make 12, plus 16 a key: 12 bytes for no keys, 60
        // for three.
        ASSERT_EQ(size_t(12 + 16 * keys), bytes.size()) << keys;
        int32_t words[3];
        memcpy(&words[0], bytes.data(), 4);
        // The modes are the last eight bytes, and this one copy fills words[1] and words[2].
        memcpy(&words[1], bytes.data() + bytes.size() - 8, 8);
        EXPECT_EQ(keys, words[0]);
        EXPECT_EQ(int32_t(CurveWrapMode::PingPong), words[1]);
        EXPECT_EQ(int32_t(CurveWrapMode::Repeat), words[2]);
        // Starts with two keys, so keys left over from before the read would be noticed.
        AnimationCurve read = CurveOf(2);
        EXPECT_EQ(bytes.size(), ReadFromBytes<StreamRead>(bytes, read));
        EXPECT_TRUE(Equal(read, curve));
    }
    TypeTree tree;
    AnimationCurve curve;
    GenerateTree(curve, tree);
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    EXPECT_EQ(0u, tree.Root().GetNode().m_MetaFlag & (AlignAfter | ChildAligns));
    EXPECT_STREQ("Keyframe", FindTypeTreeNodeByPath(tree.Root(), "m_Curve.Array.data").Type());
}

TEST(MathTransfers, CurveKeysReadFromAResourceImageStayThereUntilTheArrayGrows)
{
    CurveImage image;
    // The image is declared before the curve and so destroyed after it, which matters because the
    // curve borrows the image's memory.
    AnimationCurve curve = CurveOf(5);
    // Only 16 bytes of stream are used, for count, offset and two modes; the 48 bytes of keys stay
    // in the image.
    EXPECT_EQ(16u, ReadCurveFromImage<StreamRead>(image, 3, 16, curve));
    const AnimationCurve expected = CurveOf(3);
    ASSERT_EQ(3, curve.GetKeyCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Equal(expected.GetKey(i), curve.GetKey(i))) << i;
    // The stored modes differ from those CurveOf sets, so keeping the old ones would fail here.
    EXPECT_EQ(int32_t(CurveWrapMode::Clamp), curve.GetPreInfinity());
    EXPECT_EQ(int32_t(CurveWrapMode::PingPong), curve.GetPostInfinity());
    EXPECT_EQ(reinterpret_cast<const void*>(image.resource->GetData() + 16), curve.GetKeys().data());
    EXPECT_FALSE(curve.GetKeys().owns_data());

    // Growing copies the keys into owned memory; the image keeps its bytes.
    curve.AddKey(Keyframe(10, 1));
    EXPECT_TRUE(curve.GetKeys().owns_data());
    EXPECT_NE(reinterpret_cast<const void*>(image.resource->GetData() + 16), curve.GetKeys().data());
    float firstValue;
    // Skips the filler, the first key and the second key's time to reach the second key's value,
    // which is 1.
    memcpy(&firstValue, image.resource->GetData() + 16 + 4 + 16, 4);
    EXPECT_EQ(1.0f, firstValue);
    EXPECT_EQ(4, curve.GetKeyCount());

    // A swapped stream over swapped keys reads the same keys, into a copy of its own.
    CurveImage swappedImage(true);
    AnimationCurve swapped;
    ReadCurveFromImage<StreamReadSwapped>(swappedImage, 3, 16, swapped, true);
    EXPECT_TRUE(swapped.GetKeys().owns_data());
    ASSERT_EQ(3, swapped.GetKeyCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Equal(expected.GetKey(i), swapped.GetKey(i))) << i;
}

TEST(MathTransfers, CurveKeysOutsideTheResourceImageLeaveTheCurveEmptyWithAnError)
{
    CurveImage image; // 64 bytes
    struct Case
    {
        int32_t count;
        uint32_t offset;
    } cases[] = {{4, 16}, {-1, 0}, {0x10000000, 0}, {1, 60}, {0, 65}, {1, 0xFFFFFFF0u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " keys at " << c.offset);
        TestConsoleCapture log;
        AnimationCurve curve = CurveOf(2);
        ReadCurveFromImage<StreamRead>(image, c.count, c.offset, curve);
        EXPECT_EQ(0, curve.GetKeyCount());
        EXPECT_EQ(1, log.CountContaining("Resource image for"));
        // Count and offset are consumed before the range is checked, so the stream stays in step
        // and the modes are still read.
        EXPECT_EQ(int32_t(CurveWrapMode::PingPong), curve.GetPostInfinity());
    }
    // An empty curve at the image's very end is fine, and grows into memory of its own.
    AnimationCurve empty = CurveOf(1);
    // Offset 64 with no bytes just touches the end and is accepted. The read then clears the array
    // instead of borrowing, which lets the AddKey below grow it.
    ReadCurveFromImage<StreamRead>(image, 0, 64, empty);
    EXPECT_EQ(0, empty.GetKeyCount());
    empty.AddKey(Keyframe(1, 1));
    EXPECT_TRUE(empty.GetKeys().owns_data());
    EXPECT_EQ(1, empty.GetKeyCount());
}

TEST(MathTransfers, ConvertingReadOfACurveWithoutItsPostModeKeepsTheCurrentOne)
{
    AnimationCurve stored = CurveOf(2);
    Bytes bytes = WriteToBytes(stored);
    TypeTree tree;
    GenerateTree(stored, tree);
    // Renaming the node makes the tree describe a stream without m_PostInfinity, while the bytes
    // stay as written.
    tree.SetNameString(FindTypeTreeNodeByPath(tree.Root(), "m_PostInfinity").GetIndex(), "m_Unknown");
    AnimationCurve read;
    read.SetPostInfinity(CurveWrapMode::Clamp);
    ConvertFromBytes(tree, bytes, read);
    EXPECT_EQ(2, read.GetKeyCount());
    EXPECT_EQ(int32_t(CurveWrapMode::PingPong), read.GetPreInfinity());
    // The transfer starts its local from the curve's current mode, so a field that is not found
    // writes back Clamp, not the stored Repeat.
    EXPECT_EQ(int32_t(CurveWrapMode::Clamp), read.GetPostInfinity());
}
