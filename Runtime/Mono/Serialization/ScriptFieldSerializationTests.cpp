// Script field serialization: the command queues, the field rules, the cache, and script objects
// through every transfer kind.
#include <algorithm>
#include <thread>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Serialization/ScriptFieldTestClasses.h"
#include "Runtime/Mono/Serialization/ScriptFieldValues.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/ConvertingReadTables.h"

using namespace sf;

namespace
{
// Each use defines a static registration object named s_ plus the type, so the class is registered
// during static initialization, before a test runs. The managed name is "Sf" plus the C++ name,
// which is why expectations read SfN or SfRules. The variadic part is pasted after the builder c,
// so it has to start with a dot and form one call chain.
#define SF_CLASS(Type, Parent, ...) \
    ManagedClassRegistration<Type, Parent> s_##Type(kMonoTestImageName, "", "Sf" #Type, [](ManagedClassBuilder<Type>& c) { c __VA_ARGS__; });
SF_CLASS(N, ManagedObject, .Serializable().Field("x", &N::x).Field("y", &N::y))
ManagedValueTypeRegistration<M> s_M(kMonoTestImageName, "", "SfM", [](ManagedClassBuilder<M>& c) { c.Serializable().Field("s", &M::s); });
// The before and after counters are marked not serialized, so counting callbacks does not change
// the stored bytes. That leaves a, n and l, and the queue and tree tests expect them in this
// registration order.
SF_CLASS(Example, VeltoEngine::MonoBehaviour,
         .Implements<VeltoEngine::ISerializationCallbackReceiver>()
             .Field("a", &Example::a)
             .Field("n", &Example::n)
             .Field("l", &Example::l)
             .Field("before", &Example::before, kManagedFieldPublic | kManagedFieldNotSerialized)
             .Field("after", &Example::after, kManagedFieldPublic | kManagedFieldNotSerialized)
             .Method("OnBeforeSerialize", &Example::OnBeforeSerialize)
             .Method("OnAfterDeserialize", &Example::OnAfterDeserialize))
SF_CLASS(CycleA, ManagedObject, .Serializable().Field("b", &CycleA::b))
SF_CLASS(CycleB, ManagedObject, .Serializable().Field("a", &CycleB::a))
SF_CLASS(CycleHolder, VeltoEngine::MonoBehaviour, .Field("a", &CycleHolder::a))
SF_CLASS(SelfRef, ManagedObject, .Serializable().Field("v", &SelfRef::v).Field("next", &SelfRef::next))
ManagedEnumRegistration<ByteEnum> s_ByteEnum(kMonoTestImageName, "", "SfByteEnum");
ManagedEnumRegistration<IntEnum> s_IntEnum(kMonoTestImageName, "", "SfIntEnum");
ManagedEnumRegistration<LongEnum> s_LongEnum(kMonoTestImageName, "", "SfLongEnum");
// Each field stands for one case of the field rules, and the Attribute call applies to the field
// registered just before it, here privSerialized. The member dotted is registered under the name
// "a.b" to get a dot into a field name. A new field here also changes the exact string
// FieldRulesDecideWhatIsSerialized compares.
SF_CLASS(Rules, VeltoEngine::MonoBehaviour,
         .Field("pub", &Rules::pub)
             .Field("priv", &Rules::priv, kManagedFieldPrivate)
             .Field("privSerialized", &Rules::privSerialized, kManagedFieldPrivate)
             .Attribute<VeltoEngine::SerializeField>()
             .Field("notSerialized", &Rules::notSerialized, kManagedFieldPublic | kManagedFieldNotSerialized)
             .Field("readOnly", &Rules::readOnly, kManagedFieldPublic | kManagedFieldInitOnly)
             .Field("a.b", &Rules::dotted)
             .Field("selfRef", &Rules::selfRef)
             .Field("sibling", &Rules::sibling)
             .Field("wide", &Rules::wide)
             .Field("jagged", &Rules::jagged)
             .Field("listOfLists", &Rules::listOfLists)
             .StaticField("s_Static", &Rules::s_Static))
SF_CLASS(PrivateAll, VeltoEngine::MonoBehaviour, .Attribute<VeltoEngine::SerializePrivateVariables>().Field("hidden", &PrivateAll::hidden, kManagedFieldPrivate))
SF_CLASS(Derived, PrivateAll, .Field("own", &Derived::own))
ManagedClassRegistration<Target, VeltoEngine::MonoBehaviour> s_Target(kMonoTestImageName, "", "SfTarget", nullptr);
// Registration order is stored order, and other tests rely on it. The byte offsets in
// BooleansAndStringsTakeTheirStoredForms assume b to u16 come first and str follows d, and the
// remap test expects target, style, targets and styles to be visited in this sequence. Insert new
// fields with both tests in mind.
SF_CLASS(All, VeltoEngine::MonoBehaviour,
         .Field("b", &All::b).Field("c", &All::c).Field("i8", &All::i8).Field("u8", &All::u8).Field("i16", &All::i16)
             .Field("u16", &All::u16).Field("i32", &All::i32).Field("u32", &All::u32).Field("i64", &All::i64)
             .Field("u64", &All::u64).Field("f", &All::f).Field("d", &All::d).Field("str", &All::str)
             .Field("v2", &All::v2).Field("v3", &All::v3).Field("v4", &All::v4).Field("r", &All::r).Field("q", &All::q)
             .Field("m", &All::m).Field("bo", &All::bo).Field("col", &All::col).Field("c32", &All::c32)
             .Field("lm", &All::lm).Field("e8", &All::e8).Field("e32", &All::e32).Field("target", &All::target)
             .Field("curve", &All::curve).Field("grad", &All::grad).Field("ro", &All::ro).Field("style", &All::style)
             .Field("mval", &All::mval).Field("nested", &All::nested).Field("ints", &All::ints)
             .Field("bools", &All::bools).Field("shorts", &All::shorts).Field("strings", &All::strings)
             .Field("vecs", &All::vecs).Field("mats", &All::mats).Field("colors", &All::colors)
             .Field("floats", &All::floats).Field("ns", &All::ns).Field("ms", &All::ms).Field("targets", &All::targets)
             .Field("ros", &All::ros).Field("styles", &All::styles).Field("curves", &All::curves))
#undef SF_CLASS

using namespace ScriptFieldCommandNames;


// Node names and types under the root, one "name:type" per node at the first level.
std::string TopLevel(const TypeTree& tree)
{
    // Walks siblings with Next and never descends, so a nested class shows as one entry. Example
    // gives "a:int n:SfN l:SfM". A root without children gives an empty string.
    std::string out;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        out += std::string(out.empty() ? "" : " ") + child.Name() + ":" + child.Type();
    return out;
}

// Measures data by letting the tree skip over it and returning the position reached. The result
// equals bytes.size() when the tree accounts for all stored values and their padding, so callers
// use it to prove that a generated tree and a written stream agree.
int64_t StoredSize(const TypeTree& tree, const Bytes& bytes)
{
    BlockedByteStream stream(bytes, 16);
    CachedReader reader;
    reader.InitRead(stream.cacher, 0, bytes.size());
    int64_t position = 0;
    SkipTypeTreeNodeData(tree.Root(), reader, position, false);
    reader.End();
    return position;
}

// Gives the shared fixture the suite name used by the tests below and adds no state of its own.
class ScriptFieldTest : public ScriptFieldFixture
{
};
} // namespace

// Builds the queue directly, without a cache, and compares it entry by entry. The queue is flat:
// the commands of a nested class follow their parent immediately, and the parent's nestedCount
// says how many belong to it.
TEST_F(ScriptFieldTest, ExampleClassCompilesIntoTheExpectedStreamReadQueue)
{
    ScriptFieldCommandQueue queue;
    ScriptBuildContext context;
    context.klass = ManagedClassOf<Example>();
    context.common = GetScriptFieldCommonClasses();
    context.key = kTransferKeyStreamRead;
    BuildScriptCommandQueue(context, queue, false);

    // One expected command. A null name marks a callback, whose field name is not compared; nested
    // is the number of following commands that belong to this one; element is kNone unless the
    // command handles an array or list.
    struct Expected
    {
        int command;
        const char* name;
        int nested;
        int element;
    };
    // Read as a flattened tree: n counts 2 and owns the x and y that follow it, while l counts 1
    // and owns s. With a and the two callbacks that makes 1 + 1 + 3 + 2 + 1 = 8 commands.
    const Expected expected[] = {{kCallback, nullptr, 0, kNone},   {kSInt32, "a", 0, kNone},
                                 {kNestedClass, "n", 2, kNone},    {kFloat, "x", 0, kNone},
                                 {kArray, "y", 0, kSInt32},        {kArray, "l", 1, kArrayOfClass},
                                 {kString, "s", 0, kNone},         {kCallback, nullptr, 0, kNone}};
    // This has to be an ASSERT, because the loop indexes expected with the queue's size and the
    // checks after it read fixed positions up to 7.
    ASSERT_EQ(queue.commands.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < queue.commands.size(); ++i)
    {
        const ScriptFieldCommand& command = queue.commands[i];
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(DescribeScriptFieldCommand(command.function), expected[i].command);
        if (expected[i].name)
        {
            EXPECT_STREQ(command.descriptor.fieldName, expected[i].name);
        }
        EXPECT_EQ(command.descriptor.nestedCount, expected[i].nested);
        EXPECT_EQ(DescribeScriptArrayElementCommand(command.descriptor.elementCommand), expected[i].element);
        // Callbacks carry no flags, while field commands carry 0x800, including x, y and s inside
        // nested runs.
        EXPECT_EQ(command.descriptor.metaFlags, expected[i].command == kCallback ? 0 : 0x800);
    }
    // The table describes both callbacks as kCallback, so these two flags are what tells the one
    // before the fields from the one after them.
    EXPECT_TRUE(queue.commands[0].isBefore);
    EXPECT_TRUE(queue.commands[7].isAfter);
    EXPECT_STREQ(queue.commands[5].descriptor.elementClassName, "SfM");
    // Offsets count the header: x within an N object, s within an unboxed M.
    EXPECT_EQ(queue.commands[3].descriptor.offset, GetScriptingFieldOffset(GetScriptingClassFieldByName(ManagedClassOf<N>(), "x")));
    EXPECT_EQ(queue.commands[6].descriptor.offset, kManagedObjectHeaderSize);

    // The same class built for remapping. Neither a, x, y nor s holds an object reference, so
    // their commands are dropped together with the nested runs of n and l, which would be empty.
    // The callbacks stay because a remap still has to notify the object.
    ScriptFieldCommandQueue remap;
    context.key = kTransferKeyRemapPPtr;
    BuildScriptCommandQueue(context, remap, false);
    ASSERT_EQ(remap.commands.size(), 2u);
    EXPECT_EQ(DescribeScriptFieldCommand(remap.commands[0].function), kCallback);
    EXPECT_EQ(DescribeScriptFieldCommand(remap.commands[1].function), kCallback);
}

// Follows one object through write, read and tree generation, and uses the two counters to show
// which callback each kind of transfer runs.
TEST_F(ScriptFieldTest, ExampleClassRunsNestedRunsAndCallbacksByKind)
{
    Example* source = New<Example>();
    source->a = 7;
    source->l = ManagedNew<List<M>>();
    source->l->Add(M{ManagedStringNew("one")});
    source->l->Add(M{ManagedStringNew("two")});
    Bytes bytes = Write(source);
    // The null nested field was replaced by a new instance even by the write.
    ASSERT_TRUE(source->n);
    EXPECT_EQ(source->before, 1);
    EXPECT_EQ(source->after, 0);

    Example* copy = New<Example>();
    // Read returns the number of bytes it consumed, so comparing it with the size also catches a
    // read that stops early or runs over.
    EXPECT_EQ(Read<StreamRead>(bytes, copy), bytes.size());
    EXPECT_EQ(copy->a, 7);
    ASSERT_TRUE(copy->l);
    ASSERT_EQ(copy->l->get_Count(), 2);
    EXPECT_EQ(Text((*copy->l)[1].s.Get()), "two");
    EXPECT_EQ(copy->after, 1);
    EXPECT_EQ(copy->before, 0);

    TypeTree tree;
    // Generating a tree runs neither callback: before is still 0, and after is still the 1 left by
    // the read above.
    Tree(copy, tree);
    EXPECT_EQ(copy->before, 0);
    EXPECT_EQ(copy->after, 1);
    // The list l is typed by its element class, SfM, not by a container name.
    EXPECT_EQ(TopLevel(tree), "a:int n:SfN l:SfM");
    EXPECT_EQ(StoredSize(tree, bytes), int64_t(bytes.size()));
}

// CycleHolder holds a CycleA, CycleA a CycleB and CycleB a CycleA again, so following the classes
// never ends by itself and the depth limit has to stop it.
TEST_F(ScriptFieldTest, MutuallyNestedClassesStopAtTheDepthLimitWithOneMessage)
{
    MonoScriptCache cache;
    cache.klass = ManagedClassOf<CycleHolder>();
    TestConsoleCapture capture;
    bool reported = false;
    // Reaching the limit is not a failure of the build: a usable queue still comes back, and the
    // problem is signalled through reported and the console.
    EXPECT_NE(GetScriptSerializationCache(&cache, kTransferKeyStreamRead, reported), nullptr);
    EXPECT_TRUE(reported);
    EXPECT_EQ(capture.CountContaining("Serialization depth limit exceeded at 'SfCycleB'. There may be an object "
                                      "composition cycle in one or more of your serialized classes."),
              1)
        << capture.Text();
    // The total is checked as well as the matching text, so a second message of any other wording,
    // for instance one per transfer kind, would fail the test.
    EXPECT_EQ(capture.Total(), 1);
}

TEST_F(ScriptFieldTest, FieldRulesDecideWhatIsSerialized)
{
    TestConsoleCapture capture;
    Rules* rules = New<Rules>();
    TypeTree tree;
    Tree(rules, tree);
    // Private without SerializeField, not serialized, read-only, dotted, static, 64-bit enum,
    // jagged arrays and lists of lists are left out; a self-typed field of a plain class too.
    EXPECT_EQ(TopLevel(tree), "pub:int privSerialized:int selfRef:SfSelfRef sibling:PPtr<$SfRules>");
    // A self-typed field is treated by the kind of class. SelfRef is a plain class stored inline,
    // so its v is kept and its next is dropped, since inlining it would recurse. The sibling field
    // of Rules is a behaviour and is stored as a reference, which cannot recurse.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "selfRef.v").IsNull(), false);
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), "selfRef.next").IsNull());
    EXPECT_EQ(capture.CountContaining("Unsupported enum type 'System.Int64' used for field 'wide' in class 'SfRules'"), 1)
        << capture.Text();

    Derived* derived = New<Derived>();
    // Reuses the tree that held the Rules fields. The exact string below also relies on Tree
    // replacing the old contents and not adding to them.
    Tree(derived, tree);
    // Base class fields first; the base's SerializePrivateVariables covers only its own fields.
    EXPECT_EQ(TopLevel(tree), "hidden:int own:int");
}

// Checks names, versions, sizes and flags of tree nodes first, then the bytes of a written object
// against the same layout. These values are part of the stored format, so a change here means data
// written earlier no longer matches.
TEST_F(ScriptFieldTest, BooleansAndStringsTakeTheirStoredForms)
{
    All* all = New<All>();
    TypeTree tree;
    Tree(all, tree);
    TypeTreeIterator b = FindTypeTreeNodeByPath(tree.Root(), "b");
    ASSERT_FALSE(b.IsNull());
    EXPECT_STREQ(b.Type(), "UInt8");
    EXPECT_EQ(b.GetNode().m_ByteSize, 1);
    // The byte size stays 1 because padding is not counted in it; AlignAfter is what moves the
    // next field to a four-byte boundary.
    EXPECT_EQ(b.GetNode().m_MetaFlag, 0x900u | AlignAfter);
    TypeTreeIterator c = FindTypeTreeNodeByPath(tree.Root(), "c");
    EXPECT_STREQ(c.Type(), "UInt16");
    EXPECT_EQ(c.GetNode().m_MetaFlag, 0x2000800u | AlignAfter);
    // Colour against packed colour; the gradient's native name; references name their class.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "col").GetNode().m_Version, 1);
    // The two colours differ in shape as well as version: col has separate component nodes such as
    // a, while c32 keeps its four bytes under a single rgba node.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "c32").GetNode().m_Version, 2);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "c32").GetNode().m_ByteSize, 4);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "c32.rgba").GetNode().m_MetaFlag, 0x801u);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "lm.m_Bits").GetNode().m_MetaFlag, 0x400801u);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "col.a").GetNode().m_MetaFlag, 0x200801u);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "str.Array").GetNode().m_MetaFlag, 0x801u | AlignAfter);
    // Alignment is marked at two levels: the node that pads carries AlignAfter, and the string
    // above it carries ChildAligns to say that something below it pads.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "str").GetNode().m_MetaFlag, 0x800u | ChildAligns);
    EXPECT_STREQ(FindTypeTreeNodeByPath(tree.Root(), "grad").Type(), "GradientNEW");
    // Sixty-six bytes is not a multiple of four, so without an alignment mark inside the gradient
    // the next field would start off a four-byte boundary.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "grad").GetNode().m_ByteSize, 66);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "grad.key7").GetNode().m_Version, 2);
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), "grad.m_NumAlphaKeys").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "curve").GetNode().m_Version, 2);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "curve.m_Curve").GetNode().m_MetaFlag, 0x801u);
    EXPECT_STREQ(FindTypeTreeNodeByPath(tree.Root(), "lm").Type(), "BitField");
    EXPECT_STREQ(FindTypeTreeNodeByPath(tree.Root(), "target").Type(), "PPtr<$SfTarget>");
    EXPECT_STREQ(FindTypeTreeNodeByPath(tree.Root(), "targets.Array.data").Type(), "PPtr<$SfTarget>");
    // For an array of a plain class the field node takes the class name, while the element node
    // under "Array" has the fixed type "Generic Mono".
    EXPECT_STREQ(FindTypeTreeNodeByPath(tree.Root(), "ns").Type(), "SfN");
    EXPECT_STREQ(FindTypeTreeNodeByPath(tree.Root(), "ns.Array.data").Type(), "Generic Mono");
    // Unsigned byte arrays align after "Array" and the field; signed 16-bit only after the field.
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), "bools.Array").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), "bools").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_FALSE(FindTypeTreeNodeByPath(tree.Root(), "shorts.Array").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), "shorts").GetNode().m_MetaFlag & AlignAfter);
    // The strings array needs no alignment of its own, because each string already pads after its
    // characters.
    EXPECT_FALSE(FindTypeTreeNodeByPath(tree.Root(), "strings").GetNode().m_MetaFlag & AlignAfter);

    // Three booleans in a row take 12 bytes; "abc" is 03 00 00 00 61 62 63 00.
    all->b = true;
    all->str = ManagedStringNew("abc");
    Bytes bytes = Write(all);
    // The twelve bytes compared are b, c and i8, each padded to four. The last four entries of the
    // table are not looked at.
    const uint8_t expectedStart[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(bytes.data(), expectedStart, 12), 0);
    // Six small fields of 4 bytes each, then 4 + 4 + 8 + 8 + 4 + 8.
    const uint64_t stringAt = 6 * 4 + 36;
    // The offset works out to 60: i32 at 24, u32 at 28, i64 at 32, u64 at 40, f at 48, d at 52 and
    // str at 60. Eight-byte values are not moved to eight-byte boundaries. The string itself is a
    // four-byte count, three characters and one byte of padding.
    const uint8_t abc[] = {3, 0, 0, 0, 'a', 'b', 'c', 0};
    EXPECT_EQ(memcmp(bytes.data() + stringAt, abc, sizeof(abc)), 0);
}


// Plants bytes no writer of a bool would produce and checks that the plain read and the converting
// read both turn them into exactly 1.
TEST_F(ScriptFieldTest, StoredBooleanBytesOtherThanZeroOrOneReadAsTrue)
{
    All* source = New<All>();
    source->bools = Array<bool>::New(3);
    (*source->bools)[1] = true;
    Bytes bytes = Write(source);
    TypeTree tree;
    Tree(source, tree);
    // The single field is the first byte; the array is its count 3 and the bytes 0, 1, 0.
    bytes[0] = 0x80;
    const uint8_t stored[] = {3, 0, 0, 0, 0, 1, 0};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(stored), std::end(stored));
    // Stops before the iterator is written through if the pattern is not in the stream.
    ASSERT_NE(at, bytes.end());
    // Offsets 0 to 3 are the count, so the elements start at 4. They go from 0, 1, 0 to 0x7f,
    // 0x02, 0, which should read as true, true, false.
    at[4] = 0x7f;
    at[5] = 0x02;
    // Copies the byte out instead of comparing the bool. A bool holding another value than 0 or 1
    // is undefined to read, and a plain truth test could pass even when the byte was never
    // normalized.
    auto rawByte = [](const bool& value) {
        uint8_t raw = 0;
        memcpy(&raw, &value, 1);
        return raw;
    };
    All* read = New<All>();
    Read<StreamRead>(bytes, read);
    All* converted = New<All>();
    Convert(tree, bytes, converted);
    for (All* all : {read, converted})
    {
        EXPECT_EQ(rawByte(all->b), 1);
        ASSERT_TRUE(all->bools);
        ASSERT_EQ(all->bools->get_Length(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rawByte((*all->bools)[i]), i < 2 ? 1 : 0) << i;
    }
}

TEST_F(ScriptFieldTest, AReferenceToAnObjectOfAnotherClassThanTheFieldsReadsAsNull)
{
    // Two behaviours: one whose script is the field's class, one whose script is not.
    MonoBehaviour* right = Object::Produce<MonoBehaviour>();
    MonoBehaviour* wrong = Object::Produce<MonoBehaviour>();
    right->Reset();
    wrong->Reset();
    Target* rightInstance = New<Target>();
    BindScriptingWrapper(rightInstance, right);
    // Gives the second behaviour an instance of All, so its identifier resolves to a live object
    // of a class the target field cannot hold.
    BindScriptingWrapper(New<All>(), wrong);
    for (MonoBehaviour* referenced : {right, wrong})
    {
        All* source = New<All>();
        // This Target is not bound to a behaviour and just carries an identifier into the stream.
        // On reading, the identifier leads to the instance bound above, which is why the result is
        // compared with rightInstance and not with this object.
        source->target = ManagedNew<Target>();
        source->target->m_InstanceID = referenced->GetInstanceID();
        Bytes bytes = Write(source);
        All* read = New<All>();
        // Created inside the loop so that each pass counts its own messages: none for right, one
        // for wrong.
        TestConsoleCapture console;
        Read<StreamRead>(bytes, read);
        EXPECT_EQ(read->target.Get(), referenced == right ? rightInstance : nullptr);
        EXPECT_EQ(console.CountContaining("The field 'target' of the SfAll names an object that is not a SfTarget"),
                  referenced == right ? 0 : 1);
    }
    DestroyObjectChecked(right, 1);
    DestroyObjectChecked(wrong, 1);
}

// The round trip over the whole field list: Fill sets up one source, and four reads (plain,
// converting, swapped and swapped converting) have to reproduce it. A new field kind should be
// added to All, Fill and ExpectEqual together, or it passes here unnoticed.
TEST_F(ScriptFieldTest, EveryKindOfFieldSurvivesWriteReadSwappedReadAndConvertingRead)
{
    // One cache is shared by the write, the plain read, the tree and the swapped read, which also
    // shows that queues for different transfer keys do not get mixed up.
    MonoScriptCache cache;
    cache.klass = ManagedClassOf<All>();
    All* source = New<All>();
    Fill(source);
    Bytes bytes = Write(source, &cache);
    // Written twice (once cached) gives the same bytes.
    Bytes again = Write(source);
    // Sizes are asserted first because memcmp reads bytes.size() bytes from both buffers.
    ASSERT_EQ(bytes.size(), again.size());
    EXPECT_EQ(memcmp(bytes.data(), again.data(), bytes.size()), 0);

    All* read = New<All>();
    EXPECT_EQ(Read<StreamRead>(bytes, read, &cache), bytes.size());
    ExpectEqual(source, read);

    // The generated tree describes exactly the bytes written, and reads them back.
    TypeTree tree;
    Tree(source, tree, &cache);
    EXPECT_EQ(StoredSize(tree, bytes), int64_t(bytes.size()));
    All* converted = New<All>();
    Convert(tree, bytes, converted);
    ExpectEqual(source, converted);

    // A big-endian writer's bytes: every scalar the tree names reversed.
    Bytes swapped = SwappedCopy(tree, bytes);
    All* swappedRead = New<All>();
    // In the tree c32.rgba is one four-byte value, so SwappedCopy reverses its bytes, and the read
    // does not turn them back. Component r therefore receives the byte that belonged to a, and the
    // packed colour is checked by itself.
    EXPECT_EQ(Read<StreamReadSwapped>(swapped, swappedRead, &cache), bytes.size());
    ExpectEqual(source, swappedRead, false);
    // The packed colour keeps the order its bytes were stored in.
    EXPECT_EQ(swappedRead->c32.r, 0x40);
    EXPECT_EQ(swappedRead->c32.a, 0x10);
    All* swappedConverted = New<All>();
    Convert(tree, swapped, swappedConverted, ByteSwapped);
    ExpectEqual(source, swappedConverted, false);
    // So does the converting read: a colour's bytes are r, g, b, a in every byte order.
    EXPECT_EQ(swappedConverted->c32.r, swappedRead->c32.r);
    EXPECT_EQ(swappedConverted->c32.a, swappedRead->c32.a);
}

// The converting read matches fields by name through the tree, so a field the tree lacks must keep
// the value it had.
TEST_F(ScriptFieldTest, ConvertingReadKeepsFieldsThatWereNotStored)
{
    // Stored: only a and l of the example class.
    Example* source = New<Example>();
    source->a = 42;
    TypeTree tree;
    Tree(source, tree);
    Bytes bytes = Write(source);

    All* target = New<All>();
    target->i32 = 17;
    target->str = ManagedStringNew("kept");
    // None of the stored names a, n and l is registered on All, so nothing in target is written.
    Convert(tree, bytes, target);
    EXPECT_EQ(target->i32, 17);
    EXPECT_EQ(Text(target->str.Get()), "kept");
    // A field that was not stored stays null here, unlike in the plain read, which replaces a null
    // array with an empty one.
    EXPECT_EQ(target->ints.Get(), nullptr);
    EXPECT_EQ(target->curve.Get(), nullptr);

    // A 32-bit field stored as float converts only with a registered conversion.
    Example* floatTarget = New<Example>();
    floatTarget->a = 5;
    TypeTree floatTree;
    // The tree is built by hand to describe a single float named a. The names have to match the
    // class for the field to be found at all; otherwise the test would pass for the wrong reason.
    TypeTreeIterator root = floatTree.Root();
    floatTree.SetTypeString(0, "MonoBehaviour");
    floatTree.SetNameString(0, "Base");
    TypeTreeIterator a = floatTree.AddChildNode(root);
    floatTree.SetTypeString(a.GetIndex(), "float");
    floatTree.SetNameString(a.GetIndex(), "a");
    floatTree.GetNode(a.GetIndex()).m_ByteSize = 4;
    floatTree.GetNode(0).m_ByteSize = 4;
    Bytes floatBytes(MemoryLabel::TempAlloc);
    floatBytes.resize_uninitialized(4);
    const float stored = 3.0f;
    memcpy(floatBytes.data(), &stored, 4);
    Convert(floatTree, floatBytes, floatTarget);
    // The value must be neither 3, a conversion nobody registered, nor 1077936128, the bits of
    // 3.0f taken as an integer.
    EXPECT_EQ(floatTarget->a, 5);
}

// Runs the same four bytes through two trees that differ in the version of lm alone, which
// exercises the upgrade in SerializeTraits<ScriptBitField>.
TEST_F(ScriptFieldTest, LayerMaskStoredAtVersionOneSetsTheHighBits)
{
    for (int version : {1, 2})
    {
        TypeTree tree;
        tree.SetTypeString(0, "MonoBehaviour");
        tree.SetNameString(0, "Base");
        TypeTreeIterator lm = tree.AddChildNode(tree.Root());
        tree.SetTypeString(lm.GetIndex(), "BitField");
        tree.SetNameString(lm.GetIndex(), "lm");
        tree.GetNode(lm.GetIndex()).m_Version = uint16_t(version);
        tree.GetNode(lm.GetIndex()).m_ByteSize = 4;
        TypeTreeIterator bits = tree.AddChildNode(lm);
        tree.SetTypeString(bits.GetIndex(), "unsigned int");
        tree.SetNameString(bits.GetIndex(), "m_Bits");
        tree.GetNode(bits.GetIndex()).m_ByteSize = 4;
        tree.GetNode(0).m_ByteSize = 4;
        Bytes bytes(MemoryLabel::TempAlloc);
        bytes.resize_uninitialized(4);
        // Bit 5 is the bit that version 1 used for the high layers. Version 1 gives 0x20 |
        // 0xffff0000 = 0xffff0020; version 2 leaves 0x20.
        const uint32_t mask = 0x20;
        memcpy(bytes.data(), &mask, 4);
        All* all = New<All>();
        Convert(tree, bytes, all);
        EXPECT_EQ(uint32_t(all->lm.m_Mask), version == 1 ? 0xffff0020u : 0x20u) << version;
    }
}

// Covers what null containers become, when an existing array is reused and how a list grows, going
// through the plain read.
TEST_F(ScriptFieldTest, ArraysAndListsFollowTheirStoredCounts)
{
    All* source = New<All>();
    Bytes empty = Write(source);
    // Null arrays and lists were written as empty ones and read back as new empty arrays.
    All* read = New<All>();
    Read<StreamRead>(empty, read);
    // Asserted because the next two lines dereference both containers.
    ASSERT_TRUE(read->ints && read->floats);
    EXPECT_EQ(read->ints->get_Length(), 0);
    EXPECT_EQ(read->floats->get_Count(), 0);
    // A null string was written as count 0 and reads back empty, not null.
    ASSERT_TRUE(read->str);
    EXPECT_EQ(Text(read->str.Get()), "");
    // A null curve field wrote the default curve and stays null.
    EXPECT_EQ(source->curve.Get(), nullptr);
    // Reading into a null style stores a new wrapper and tells it.
    ASSERT_TRUE(read->style);
    EXPECT_EQ(read->style->m_AfterDeserializeCount, 1);

    Fill(source);
    Bytes bytes = Write(source);
    All* same = New<All>();
    // These references are kept beside the object so that identity can be compared after the read.
    // The lengths 3 and 2 are the counts Fill stores for ints and ros.
    Ref<Array<int32_t>> existing = Array<int32_t>::New(3);
    Ref<Array<Ref<VeltoEngine::StandInRectOffset>>> styles = Array<Ref<VeltoEngine::StandInRectOffset>>::New(2);
    same->ints = existing;
    same->ros = styles;
    Read<StreamRead>(bytes, same);
    // Same count: read in place; another count: a new array.
    EXPECT_EQ(same->ints.Get(), existing.Get());
    EXPECT_EQ(same->ros.Get(), styles.Get());
    // Identity alone would also hold if nothing had been read, so one element is checked for the
    // stored value.
    EXPECT_EQ((*existing)[1], 11);

    // The list already holds one value from the read, so two more make three, and index 2 is the
    // last one added.
    same->floats->Add(1.0f);
    same->floats->Add(2.0f);
    Bytes listBytes = Write(same);
    All* listRead = New<All>();
    Read<StreamRead>(listBytes, listRead);
    EXPECT_EQ(listRead->floats->get_Count(), 3);
    EXPECT_EQ((*listRead->floats)[2], 2.0f);
}

namespace
{
// Records each identifier with its flags in the order of the visits, and answers with replacement.
// The default 0 stands for no object, so a remap through this functor clears the references it
// meets.
struct CollectingFunctor : GenerateIDFunctor
{
    std::vector<std::pair<int32_t, uint32_t>> seen;
    int32_t replacement = 0;
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        seen.emplace_back(instanceID, metaFlags);
        return replacement;
    }
};
} // namespace

TEST_F(ScriptFieldTest, RemappingVisitsOnlyReferencesWithScriptFieldFlags)
{
    All* all = New<All>();
    Fill(all);
    all->target = ManagedNew<Target>();
    all->target->m_InstanceID = 1234;
    // Element 0 stays null and element 1 shares the object of target. Both are still visited, so
    // null and repeated references are neither skipped nor merged.
    all->targets = Array<Ref<Target>>::New(2);
    (*all->targets)[1] = all->target;
    CollectingFunctor functor;
    RemapPPtr remap(0, false);
    remap.SetGenerateIDFunctor(&functor);
    TransferScriptObject(remap, all, all->m_Class, nullptr);
    // target, the style's eight backgrounds and font, the two array elements, the style array's one style.
    ASSERT_EQ(functor.seen.size(), 1u + 9u + 2u + 9u);
    EXPECT_EQ(functor.seen[0].first, 1234);
    // Position 0 is target, 1 to 9 are the style's references, 10 and 11 the two elements and 12
    // to 20 the style in the array, 21 in all. The null element reports identifier 0.
    EXPECT_EQ(functor.seen[10].first, 0);
    EXPECT_EQ(functor.seen[11].first, 1234);
    for (const auto& visit : functor.seen)
        EXPECT_TRUE(visit.second & 0x800);
    // An object that cannot be found becomes null on every pass, read-back or not.
    EXPECT_EQ(all->target.Get(), nullptr);
    EXPECT_EQ((*all->targets)[1].Get(), nullptr);

    // Callbacks around a remap: before always, after only when references are written back.
    Example* example = New<Example>();
    // No functor is set here. The remap queue of Example holds callbacks and no references, as the
    // first test shows, so there is nothing to ask it for.
    RemapPPtr look(0, false);
    TransferScriptObject(look, example, example->m_Class, nullptr);
    EXPECT_EQ(example->before, 1);
    EXPECT_EQ(example->after, 0);
    RemapPPtr writeBack(0, true);
    TransferScriptObject(writeBack, example, example->m_Class, nullptr);
    EXPECT_EQ(example->before, 2);
    EXPECT_EQ(example->after, 1);

    // A class without references and callbacks remaps nothing.
    N* n = New<N>();
    CollectingFunctor none;
    RemapPPtr empty(0, true);
    empty.SetGenerateIDFunctor(&none);
    TransferScriptObject(empty, n, n->m_Class, nullptr);
    EXPECT_TRUE(none.seen.empty());
}

// A count larger than the remaining data must not lead to an allocation of that size or a read
// past the end; the list comes back empty but not null.
TEST_F(ScriptFieldTest, CorruptCountsReadAsEmpty)
{
    Example* source = New<Example>();
    Bytes bytes = Write(source);
    // a, then n's x and y's count, then l's count: make l's count huge.
    ASSERT_EQ(bytes.size(), 16u);
    const int32_t huge = 0x7fffffff;
    // Offset 12 holds for this layout: a at 0, n.x at 4, the count of n.y at 8 and the count of l
    // at 12. The nested values are present although n was never set, because writing creates the
    // missing object.
    memcpy(bytes.data() + 12, &huge, 4);
    Example* read = New<Example>();
    TestConsoleCapture capture;
    Read<StreamRead>(bytes, read);
    ASSERT_TRUE(read->l);
    EXPECT_EQ(read->l->get_Count(), 0);
}

// Both threads ask for the same queue of a cache that has not been built. They may both do the
// work, but they must end up with the same published queue.
TEST_F(ScriptFieldTest, TwoThreadsBuildingOneCachePublishOneRecord)
{
    // Each round takes a new cache, since the race exists only until the first record is
    // published.
    for (int round = 0; round < 4; ++round)
    {
        MonoScriptCache cache;
        cache.klass = ManagedClassOf<All>();
        const dynamic_array<ScriptFieldCommand>* queues[2] = {nullptr, nullptr};
        // Captures by reference, which is sound because both threads are joined before the round's
        // locals go away. Each thread writes its own element of queues and attaches to the managed
        // runtime before it touches class data.
        auto build = [&](int index) {
            ManagedThread* thread = ManagedThreadAttach();
            bool reported = false;
            queues[index] = GetScriptSerializationCache(&cache, kTransferKeyStreamWrite, reported);
            ManagedThreadDetach(thread);
        };
        std::thread first(build, 0);
        std::thread second(build, 1);
        first.join();
        second.join();
        ASSERT_NE(queues[0], nullptr);
        EXPECT_EQ(queues[0], queues[1]);
        ScriptSerializationCache* record = cache.serializationCache.load();
        ASSERT_NE(record, nullptr);
        // Although the threads asked for the write queue alone, the record has slots for five
        // transfer keys, the one for remapping at index 3.
        EXPECT_EQ(record->count, 5);
        EXPECT_EQ(record->slots[3].key, kTransferKeyRemapPPtr);
    }
    // Without a cache to fill there is no queue to hand out, and the result is null.
    bool reported = false;
    EXPECT_EQ(GetScriptSerializationCache(nullptr, kTransferKeyStreamRead, reported), nullptr);
}
