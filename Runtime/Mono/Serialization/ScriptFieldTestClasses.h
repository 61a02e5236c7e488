// Script field serialization tests: script classes with fields of every kind, and helpers that
// run one script object through each transfer kind over memory.
#pragma once

#include <gtest/gtest.h>

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoTestScripts.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace sf
{
using System::Array;
using System::Collections::Generic::List;
using namespace VeltoEngine;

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
struct Example : MonoBehaviour
{
    int32_t a = 0;
    Ref<N> n;
    Ref<List<M>> l;
    int32_t before = 0;
    int32_t after = 0;
    void OnBeforeSerialize() { ++before; }
    void OnAfterDeserialize() { ++after; }
};

struct CycleB;
struct CycleA : ManagedObject
{
    Ref<CycleB> b;
};
struct CycleB : ManagedObject
{
    Ref<CycleA> a;
};
struct CycleHolder : MonoBehaviour
{
    Ref<CycleA> a;
};

struct SelfRef : ManagedObject
{
    int32_t v = 0;
    Ref<SelfRef> next;
};

enum class ByteEnum : uint8_t { A, B };
enum class IntEnum : int32_t { A, B };
enum class LongEnum : int64_t { A, B };

struct Rules : MonoBehaviour
{
    int32_t pub = 0;
    int32_t priv = 0;
    int32_t privSerialized = 0;
    int32_t notSerialized = 0;
    int32_t readOnly = 0;
    int32_t dotted = 0;
    Ref<SelfRef> selfRef;
    Ref<Rules> sibling;
    LongEnum wide = LongEnum::A;
    Ref<Array<Ref<Array<int32_t>>>> jagged;
    Ref<List<Ref<List<int32_t>>>> listOfLists;
    static inline int32_t s_Static = 0;
};

struct PrivateAll : MonoBehaviour
{
    int32_t hidden = 0;
};

struct Derived : PrivateAll
{
    int32_t own = 0;
};

struct Target : MonoBehaviour {};

struct All : MonoBehaviour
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
    Ref<VeltoEngine::RectOffset> ro;
    Ref<VeltoEngine::GUIStyle> style;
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
    Ref<Array<Ref<VeltoEngine::RectOffset>>> ros;
    Ref<Array<Ref<VeltoEngine::GUIStyle>>> styles;
    Ref<Array<Ref<VeltoEngine::AnimationCurve>>> curves;
};

// Ten plain fields, as a benchmark component.
struct Ten : MonoBehaviour
{
    int32_t a = 1, b = 2, c = 3;
    float d = 4.0f, e = 5.0f, f = 6.0f;
    bool g = true;
    Vector3 h{7.0f, 8.0f, 9.0f};
    Ref<ManagedString> i;
    Ref<Array<int32_t>> j;
};
} // namespace sf


// Runs instances of a script class through the transfer kinds over memory.
class ScriptFieldFixture : public MonoManagerFixture
{
protected:
    template<class T>
    T* New()
    {
        ManagedObject* object = ManagedObjectNew(ManagedClassOf<T>());
        ManagedObjectInvokeDefaultConstructor(object);
        m_Handles.push_back(ManagedGCHandleNew(object, false));
        return static_cast<T*>(object);
    }
    void TearDown() override
    {
        for (ScriptingGCHandle handle : m_Handles)
            ManagedGCHandleFree(handle);
        MonoManagerFixture::TearDown();
    }

    template<class T>
    Bytes Write(T* object, MonoScriptCache* cache = nullptr, uint32_t flags = 0)
    {
        BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
        StreamWrite transfer(flags);
        transfer.GetCachedWriter().InitWrite(blocks);
        TransferScriptObject(transfer, object, object->m_Class, cache);
        transfer.GetCachedWriter().CompleteWriting();
        Bytes bytes(MemoryLabel::TempAlloc);
        bytes.resize_uninitialized(blocks.GetFileLength());
        for (uint64_t at = 0; at < bytes.size(); at += BlockMemoryCacheWriter::kBlockSize)
        {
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
        MemoryStream stream(bytes, 16);
        Kind transfer(flags);
        transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
        TransferScriptObject(transfer, object, object->m_Class, cache);
        return transfer.GetCachedReader().End();
    }

    template<class T>
    void Tree(T* object, TypeTree& tree, MonoScriptCache* cache = nullptr)
    {
        tree.Reset();
        GenerateTypeTree transfer(tree, 0);
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptObject(transfer, object, object->m_Class, cache);
        transfer.EndTransfer();
    }

    template<class T>
    void Convert(const TypeTree& stored, const Bytes& bytes, T* object, uint32_t flags = 0)
    {
        MemoryStream stream(bytes, 16);
        ConvertingRead transfer(stored.Root(), 0, int32_t(bytes.size()), flags);
        transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, true);
        TransferScriptObject(transfer, object, object->m_Class, nullptr);
        transfer.EndTransfer();
        transfer.GetCachedReader().End();
    }

    std::vector<ScriptingGCHandle> m_Handles;
};
