// Script field serialization tests: script classes with fields of every kind, and helpers that
// run one script object through each transfer kind over memory.
#pragma once

#include <gtest/gtest.h>

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoTestScripts.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/Serialization/ScriptFieldStandInStyles.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace sf
{
using System::Array;
using System::Collections::Generic::List;
using VeltoEngine::Bounds;
using VeltoEngine::Color;
using VeltoEngine::LayerMask;
using VeltoEngine::Matrix4x4;
using VeltoEngine::Quaternion;
using VeltoEngine::Rect;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
using VeltoEngine::Vector4;

// Derives from ManagedObject, so fields hold it by reference and can be null; M below has no such
// base and lies inline in its owner or array.
struct N : ManagedObject
{
    float x = 0.0f;
    Ref<Array<int32_t>> y;
};
struct M
{
    Ref<ManagedString> s;
};

// The example class: a, n (N), l (list of M), and callbacks counted in fields not serialized.
struct Example : VeltoEngine::MonoBehaviour
{
    int32_t a = 0;
    Ref<N> n;
    Ref<List<M>> l;
    int32_t before = 0;
    int32_t after = 0;
    void OnBeforeSerialize() { ++before; }
    void OnAfterDeserialize() { ++after; }
};

// Declared ahead because the two classes refer to each other: following field types from
// CycleHolder goes to CycleA, CycleB, CycleA and so on without end, even when every reference is
// null.
struct CycleB;
struct CycleA : ManagedObject
{
    Ref<CycleB> b;
};
struct CycleB : ManagedObject
{
    Ref<CycleA> a;
};
struct CycleHolder : VeltoEngine::MonoBehaviour
{
    Ref<CycleA> a;
};

// The shortest endless type graph: the class has a field of its own type, so only a limit or a
// null check ends a walk.
struct SelfRef : ManagedObject
{
    int32_t v = 0;
    Ref<SelfRef> next;
};

// The underlying types give enums of 1, 4 and 8 bytes, so a transfer that assumed one width for
// all of them would show.
enum class ByteEnum : uint8_t { A, B };
enum class IntEnum : int32_t { A, B };
enum class LongEnum : int64_t { A, B };

struct Rules : VeltoEngine::MonoBehaviour
{
    // As C++ members these six ints are alike; nothing in the declaration sets them apart, so any
    // difference in treatment has to come from the managed registration.
    int32_t pub = 0;
    int32_t priv = 0;
    int32_t privSerialized = 0;
    int32_t notSerialized = 0;
    int32_t readOnly = 0;
    int32_t dotted = 0;
    Ref<SelfRef> selfRef;
    Ref<Rules> sibling;
    LongEnum wide = LongEnum::A;
    // Containers of containers: the element of the outer array or list is itself an array or list,
    // not a value or a class with fields.
    Ref<Array<Ref<Array<int32_t>>>> jagged;
    Ref<List<Ref<List<int32_t>>>> listOfLists;
    // One value for the whole class, outside the memory of any instance.
    static inline int32_t s_Static = 0;
};

struct PrivateAll : VeltoEngine::MonoBehaviour
{
    int32_t hidden = 0;
};

// The inherited int comes before its own one, so a walk over the fields has to include the base
// class to see both.
struct Derived : PrivateAll
{
    int32_t own = 0;
};

struct Target : VeltoEngine::MonoBehaviour {};

// Everything starts at zero, false or null, so an object fresh from New differs from one that went
// through Fill and a field the transfer missed fails in ExpectEqual.
struct All : VeltoEngine::MonoBehaviour
{
    bool b = false;
    char16_t c = 0;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f = 0.0f;
    double d = 0.0;
    Ref<ManagedString> str;
    Vector2 v2{};
    Vector3 v3{};
    Vector4 v4{};
    Rect r{};
    Quaternion q{};
    Matrix4x4 m{};
    Bounds bo{};
    Color col{};
    VeltoEngine::Color32 c32{};
    LayerMask lm{};
    ByteEnum e8 = ByteEnum::A;
    IntEnum e32 = IntEnum::A;
    Ref<Target> target;
    Ref<VeltoEngine::AnimationCurve> curve;
    Ref<VeltoEngine::Gradient> grad;
    Ref<VeltoEngine::StandInRectOffset> ro;
    Ref<VeltoEngine::StandInGUIStyle> style;
    M mval{};
    Ref<N> nested;
    Ref<Array<int32_t>> ints;
    Ref<Array<bool>> bools;
    Ref<Array<int16_t>> shorts;
    Ref<Array<Ref<ManagedString>>> strings;
    Ref<Array<Vector3>> vecs;
    Ref<Array<Matrix4x4>> mats;
    Ref<Array<VeltoEngine::Color32>> colors;
    Ref<List<float>> floats;
    Ref<Array<Ref<N>>> ns;
    Ref<Array<M>> ms;
    Ref<Array<Ref<Target>>> targets;
    Ref<Array<Ref<VeltoEngine::StandInRectOffset>>> ros;
    Ref<Array<Ref<VeltoEngine::StandInGUIStyle>>> styles;
    Ref<Array<Ref<VeltoEngine::AnimationCurve>>> curves;
};

// Ten plain fields, as a benchmark component.
struct Ten : VeltoEngine::MonoBehaviour
{
    // The plain fields start with distinct nonzero values, while the string i and the array j stay
    // null until a caller sets them.
    int32_t a = 1, b = 2, c = 3;
    float d = 4.0f, e = 5.0f, f = 6.0f;
    bool g = true;
    Vector3 h{7.0f, 8.0f, 9.0f};
    Ref<ManagedString> i;
    Ref<Array<int32_t>> j;
};
} // namespace sf


namespace sf
{
// Null gets a text of its own, so comparing two results tells a null string from an empty one.
inline std::string Text(ManagedString* string) { return string ? std::string(ManagedStringToCpp(string).c_str()) : std::string("<null>"); }
}

namespace sf
{
// Sets up the object that ExpectEqual expects as its first argument; several literals are repeated
// there, so change both together. The fields target and targets are left null on purpose of the
// checks that expect a null reference and an empty array back.
inline void Fill(All* all)
{
    all->b = true;
    all->c = u'Z';
    // The integers are picked so that a wrong width or sign shows: 200 does not fit int8_t, 54321
    // does not fit int16_t, 4000000000 does not fit int32_t, and the two 64-bit values need more
    // than 32 bits.
    all->i8 = -5;
    all->u8 = 200;
    all->i16 = -1234;
    all->u16 = 54321;
    all->i32 = -123456789;
    all->u32 = 4000000000u;
    all->i64 = -1234567890123LL;
    all->u64 = 12345678901234567890ULL;
    all->f = 1.5f;
    all->d = 2.25;
    all->str = ManagedStringNew("text");
    all->v2 = {1, 2};
    all->v3 = {3, 4, 5};
    all->v4 = {6, 7, 8, 9};
    all->r = {10, 11, 12, 13};
    all->q = {0.5f, 0.5f, 0.5f, 0.5f};
    // All sixteen elements differ, so swapped rows and columns or a shifted start cannot compare
    // equal.
    for (int i = 0; i < 16; ++i)
        all->m.m[i] = float(i);
    all->bo = {{1, 2, 3}, {4, 5, 6}};
    all->col = {0.25f, 0.5f, 0.75f, 1.0f};
    // Four different bytes make a changed channel order visible.
    all->c32 = {0x10, 0x20, 0x30, 0x40};
    all->lm = {0x100};
    all->e8 = ByteEnum::B;
    all->e32 = IntEnum::B;
    all->curve = ManagedNew<VeltoEngine::AnimationCurve>();
    // Two keys are needed because ExpectEqual looks at key 1 and expects its value to be 3.
    all->curve->m_Ptr->AddKey(::AnimationCurve::Keyframe(0.0f, 1.0f));
    all->curve->m_Ptr->AddKey(::AnimationCurve::Keyframe(1.0f, 3.0f));
    all->grad = ManagedNew<VeltoEngine::Gradient>();
    all->grad->m_Ptr->SetNumColorKeys(3);
    all->ro = ManagedNew<VeltoEngine::StandInRectOffset>();
    *all->ro->m_Ptr = StoredRectOffset{1, 2, 3, 4};
    all->style = ManagedNew<VeltoEngine::StandInGUIStyle>();
    all->style->m_Ptr->name = "button";
    all->style->m_Ptr->hover.textColor = ColorRGBA(1, 0, 0, 1);
    all->style->m_Ptr->fontSize = 14;
    all->style->m_Ptr->wordWrap = true;
    all->mval.s = ManagedStringNew("inside");
    // Only x is set; the array y of the nested object stays null.
    all->nested = ManagedNew<N>();
    all->nested->x = 9.5f;
    // Holds 0, 11 and 22; ExpectEqual checks the length and then index 2 for 22.
    all->ints = Array<int32_t>::New(3);
    for (int i = 0; i < 3; ++i)
        (*all->ints)[i] = i * 11;
    all->bools = Array<bool>::New(3);
    (*all->bools)[1] = true;
    all->shorts = Array<int16_t>::New(1);
    (*all->shorts)[0] = -7;
    // The second element stays null, to cover null strings inside an array.
    all->strings = Array<Ref<ManagedString>>::New(2);
    (*all->strings)[0] = ManagedStringNew("first");
    all->vecs = Array<Vector3>::New(2);
    (*all->vecs)[1] = Vector3{1, 2, 3};
    all->mats = Array<Matrix4x4>::New(1);
    (*all->mats)[0].m[4] = 4.0f;
    all->colors = Array<VeltoEngine::Color32>::New(1);
    (*all->colors)[0] = {1, 2, 3, 4};
    all->floats = ManagedNew<List<float>>();
    all->floats->Add(0.5f);
    // The first element is an object with x at 4, the second stays null, so that reading has to
    // make the missing object.
    all->ns = Array<Ref<N>>::New(2);
    (*all->ns)[0] = ManagedNew<N>();
    (*all->ns)[0]->x = 4.0f;
    all->ms = Array<M>::New(1);
    (*all->ms)[0].s = ManagedStringNew("m");
    // Here the null comes first and the object second, the reverse of ns, so an element made for
    // index 0 must not disturb the value 5 at index 1.
    all->ros = Array<Ref<VeltoEngine::StandInRectOffset>>::New(2);
    (*all->ros)[1] = ManagedNew<VeltoEngine::StandInRectOffset>();
    (*all->ros)[1]->m_Ptr->top = 5;
    // The single style is left null: the object found after reading was made by the transfer,
    // which makes its callback count meaningful.
    all->styles = Array<Ref<VeltoEngine::StandInGUIStyle>>::New(1);
    all->curves = Array<Ref<VeltoEngine::AnimationCurve>>::New(1);
}

// Takes the filled object as a and the one read back as b. Many checks compare b with literals
// from Fill rather than with a, so the order of the arguments matters. A failed ASSERT returns
// from this function only; the calling test goes on.
inline void ExpectEqual(All* a, All* b, bool sameColor32 = true)
{
    EXPECT_EQ(a->b, b->b);
    EXPECT_EQ(a->c, b->c);
    EXPECT_EQ(a->i8, b->i8);
    EXPECT_EQ(a->u8, b->u8);
    EXPECT_EQ(a->i16, b->i16);
    EXPECT_EQ(a->u16, b->u16);
    EXPECT_EQ(a->i32, b->i32);
    EXPECT_EQ(a->u32, b->u32);
    EXPECT_EQ(a->i64, b->i64);
    EXPECT_EQ(a->u64, b->u64);
    EXPECT_EQ(a->f, b->f);
    EXPECT_EQ(a->d, b->d);
    EXPECT_EQ(sf::Text(a->str.Get()), sf::Text(b->str.Get()));
    // Compared byte by byte, which is stricter than comparing floats: 0.0f and -0.0f would count
    // as different.
    EXPECT_EQ(memcmp(&a->v2, &b->v2, sizeof(a->v2)), 0);
    EXPECT_EQ(memcmp(&a->v3, &b->v3, sizeof(a->v3)), 0);
    EXPECT_EQ(memcmp(&a->v4, &b->v4, sizeof(a->v4)), 0);
    EXPECT_EQ(memcmp(&a->r, &b->r, sizeof(a->r)), 0);
    EXPECT_EQ(memcmp(&a->q, &b->q, sizeof(a->q)), 0);
    EXPECT_EQ(memcmp(&a->m, &b->m, sizeof(a->m)), 0);
    EXPECT_EQ(memcmp(&a->bo, &b->bo, sizeof(a->bo)), 0);
    EXPECT_EQ(memcmp(&a->col, &b->col, sizeof(a->col)), 0);
    // A caller passes false where the four colour bytes are not expected to come back unchanged.
    if (sameColor32)
    {
        EXPECT_EQ(memcmp(&a->c32, &b->c32, sizeof(a->c32)), 0);
    }
    EXPECT_EQ(a->lm.m_Mask, b->lm.m_Mask);
    EXPECT_EQ(a->e8, b->e8);
    EXPECT_EQ(a->e32, b->e32);
    // Leaves the function if one of these is null, since the lines below dereference them.
    ASSERT_TRUE(b->curve && b->grad && b->ro && b->style && b->nested && b->ints && b->floats && b->ns);
    EXPECT_EQ(b->curve->m_Ptr->GetKeyCount(), a->curve->m_Ptr->GetKeyCount());
    EXPECT_EQ(b->curve->m_Ptr->GetKey(1).value, 3.0f);
    EXPECT_EQ(b->grad->m_Ptr->GetNumColorKeys(), a->grad->m_Ptr->GetNumColorKeys());
    EXPECT_EQ(memcmp(b->ro->m_Ptr, a->ro->m_Ptr, sizeof(StoredRectOffset)), 0);
    EXPECT_EQ(b->style->m_Ptr->name, "button");
    EXPECT_EQ(b->style->m_Ptr->hover.textColor.r, 1.0f);
    EXPECT_EQ(b->style->m_Ptr->fontSize, 14);
    EXPECT_TRUE(b->style->m_Ptr->wordWrap);
    EXPECT_EQ(sf::Text(b->mval.s.Get()), "inside");
    EXPECT_EQ(b->nested->x, 9.5f);
    // The length has to be right before index 2 is used, hence ASSERT here and EXPECT for the
    // values.
    ASSERT_EQ(b->ints->get_Length(), 3);
    EXPECT_EQ((*b->ints)[2], 22);
    ASSERT_EQ(b->bools->get_Length(), 3);
    EXPECT_TRUE((*b->bools)[1]);
    EXPECT_EQ((*b->shorts)[0], -7);
    ASSERT_EQ(b->strings->get_Length(), 2);
    EXPECT_EQ(sf::Text((*b->strings)[0].Get()), "first");
    // A null string element comes back empty.
    EXPECT_EQ(sf::Text((*b->strings)[1].Get()), "");
    EXPECT_EQ((*b->vecs)[1].z, 3.0f);
    EXPECT_EQ((*b->mats)[0].m[4], 4.0f);
    EXPECT_EQ(b->floats->get_Count(), 1);
    EXPECT_EQ((*b->floats)[0], 0.5f);
    ASSERT_EQ(b->ns->get_Length(), 2);
    EXPECT_EQ((*b->ns)[0]->x, 4.0f);
    // A null element of a class array is made before its fields are read.
    EXPECT_TRUE((*b->ns)[1]);
    EXPECT_EQ(sf::Text((*b->ms)[0].s.Get()), "m");
    ASSERT_EQ(b->ros->get_Length(), 2);
    EXPECT_EQ((*b->ros)[1]->m_Ptr->top, 5);
    EXPECT_TRUE((*b->ros)[0]);
    ASSERT_EQ(b->styles->get_Length(), 1);
    // The element was null when written, so a count of 1 says that the style was made and then had
    // its callback run once, neither skipped nor repeated.
    EXPECT_EQ((*b->styles)[0]->m_AfterDeserializeCount, 1);
    EXPECT_EQ(b->target.Get(), nullptr);
    // The array was null in the filled object and comes back as an array of length 0, not as null.
    EXPECT_EQ(b->targets->get_Length(), 0);
}
} // namespace sf

// Runs instances of a script class through the transfer kinds over memory.
class ScriptFieldFixture : public MonoManagerFixture
{
protected:
    template<class T>
    T* New()
    {
        ManagedObject* object = ManagedObjectNew(ManagedClassOf<T>());
        // Allocation and construction are separate calls here; without this one the C++ defaults
        // and the wrappers' m_Ptr would not be set up.
        ManagedObjectInvokeDefaultConstructor(object);
        // The test keeps only a raw pointer, so the handle is what holds the object for the
        // collector until TearDown frees it.
        m_Handles.push_back(ManagedGCHandleNew(object, false));
        return static_cast<T*>(object);
    }
    void TearDown() override
    {
        // Released before the base fixture tears down, the reverse of the order in which things
        // were set up.
        for (ScriptingGCHandle handle : m_Handles)
            ManagedGCHandleFree(handle);
        MonoManagerFixture::TearDown();
    }

    template<class T>
    Bytes Write(T* object, MonoScriptCache* cache = nullptr, uint32_t flags = 0)
    {
        // The writer fills a chain of separate blocks, which the loop below joins into one run of
        // bytes for the caller.
        BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
        StreamWrite transfer(flags);
        transfer.GetCachedWriter().InitWrite(blocks);
        TransferScriptObject(transfer, object, object->m_Class, cache);
        // Has to come before the length is asked for and the blocks are copied, so that the last,
        // partly filled block is counted.
        transfer.GetCachedWriter().CompleteWriting();
        Bytes bytes(MemoryLabel::TempAlloc);
        // The new bytes need no clearing because the loop overwrites all of them; with a length of
        // 0 it does not run and the result is empty.
        bytes.resize_uninitialized(blocks.GetFileLength());
        for (uint64_t at = 0; at < bytes.size(); at += BlockMemoryCacheWriter::kBlockSize)
        {
            // Only the last block can be partial. With a block size of B and B + 10 bytes written,
            // the first pass copies B bytes and the second copies 10.
            const uint64_t left = bytes.size() - at;
            memcpy(bytes.data() + at, blocks.GetCacheBlocks()[at / BlockMemoryCacheWriter::kBlockSize],
                   left < uint64_t(BlockMemoryCacheWriter::kBlockSize) ? left : uint64_t(BlockMemoryCacheWriter::kBlockSize));
        }
        return bytes;
    }

    // Answers the position the read ended at.
    template<class Kind, class T>
    uint64_t Read(const Bytes& bytes, T* object, MonoScriptCache* cache = nullptr, uint32_t flags = 0)
    {
        BlockedByteStream stream(bytes, 16);
        Kind transfer(flags);
        transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
        TransferScriptObject(transfer, object, object->m_Class, cache);
        // A test can compare this with bytes.size() to see whether the read used up just what
        // Write produced.
        return transfer.GetCachedReader().End();
    }

    template<class T>
    void Tree(T* object, TypeTree& tree, MonoScriptCache* cache = nullptr)
    {
        // Clears what an earlier call left, so one tree object can be used again.
        tree.Reset();
        GenerateTypeTree transfer(tree, 0);
        // The script's fields need a parent node, so a root is opened around them and closed again
        // below; Convert opens a root of the same name and type.
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptObject(transfer, object, object->m_Class, cache);
        transfer.EndTransfer();
    }

    template<class T>
    void Convert(const TypeTree& stored, const Bytes& bytes, T* object, uint32_t flags = 0)
    {
        BlockedByteStream stream(bytes, 16);
        // The old layout comes from the stored tree and the new one from the object's class, so
        // stored may describe a different set of fields than object has. The size is passed as
        // int32_t, which bytes must fit.
        ConvertingRead transfer(stored.Root(), 0, int32_t(bytes.size()), flags);
        transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, true);
        // No cache is passed, so the commands are built for this call alone.
        TransferScriptObject(transfer, object, object->m_Class, nullptr);
        transfer.EndTransfer();
        transfer.GetCachedReader().End();
    }

    // One entry for each object made by New, in order of creation.
    std::vector<ScriptingGCHandle> m_Handles;
};
