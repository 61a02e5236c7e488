// Benchmark of script field serialization: the stream read of 10,000 script objects with ten
// fields each, beside the converting read of the same bytes through their stored type tree
// (the read a file takes when its tree differs from the running class's).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
// Times two ways of reading script objects back from memory. BenchTen is the script class being
// read; Setup starts the scripting runtime once, writes 10,000 instances into one buffer and
// records their type tree. GetSetup shares that state between both benchmarks, and each reads into
// the same live objects that produced the bytes. The stream benchmark runs straight through the
// buffer, while the converting one opens a fresh reader per object at a computed offset. The tree
// is generated from the running class itself, so stored and running layouts agree.
struct BenchTen : VeltoEngine::MonoBehaviour
{
    int32_t a = 1, b = 2, c = 3;
    float d = 4.0f, e = 5.0f, f = 6.0f;
    bool g = true;
    VeltoEngine::Vector3 h{7.0f, 8.0f, 9.0f};
    Ref<ManagedString> i;
    Ref<System::Array<int32_t>> j;
};

// The assembly name must match the image Setup writes and the name it hands to MonoManager.
ManagedClassRegistration<BenchTen, VeltoEngine::MonoBehaviour> s_BenchTen(
    "Assembly-CSharp.dll", "", "BenchTen", [](ManagedClassBuilder<BenchTen>& c) {
        c.Field("a", &BenchTen::a).Field("b", &BenchTen::b).Field("c", &BenchTen::c).Field("d", &BenchTen::d)
            .Field("e", &BenchTen::e).Field("f", &BenchTen::f).Field("g", &BenchTen::g).Field("h", &BenchTen::h)
            .Field("i", &BenchTen::i).Field("j", &BenchTen::j);
    });

constexpr int kObjects = 10000;

struct Setup
{
    MonoScriptCache cache;
    std::vector<ManagedObject*> objects;
    std::vector<ScriptingGCHandle> handles;
    // One contiguous copy of all stored objects. The pointers in blocks point into it, so it must
    // not be resized once they are taken.
    dynamic_array<uint8_t> bytes{MemoryLabel::TempAlloc};
    dynamic_array<uint8_t*> blocks{MemoryLabel::TempAlloc};
    TypeTree tree;
    int32_t objectSize = 0;

    Setup()
    {
        StartClassSystem();
        CreateMessageHandler();
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        static char folder[] = "/tmp/velto-bench-scriptfields-XXXXXX";
        if (!mkdtemp(folder))
            abort();
        const char* arguments[] = {""};
        LinkScriptFieldClasses();
        InitializeScriptingRuntime(folder, folder, 1, arguments);
        ManagedWriteImageFile(folder, kManagedEngineImageName);
        ManagedWriteImageFile(folder, "Assembly-CSharp.dll");
        MonoManager* manager = Object::Produce<MonoManager>();
        // Both images are already on disk, and their names are set before Awake runs.
        manager->GetAssemblyNames() = {kManagedEngineImageName, "Assembly-CSharp.dll"};
        manager->Awake(0);

        cache.klass = ManagedClassOf<BenchTen>();
        BlockMemoryCacheWriter writer(MemoryLabel::TempAlloc);
        StreamWrite write(0);
        write.GetCachedWriter().InitWrite(writer);
        for (int n = 0; n < kObjects; ++n)
        {
            BenchTen* object = static_cast<BenchTen*>(ManagedObjectNew(cache.klass));
            ManagedObjectInvokeDefaultConstructor(object);
            // Only the value of this field differs between objects. The string has nine characters
            // and the array four elements in each object, which keeps the stored sizes equal.
            object->a = n;
            object->i = ManagedStringNew("component");
            object->j = System::Array<int32_t>::New(4);
            // The objects vector is engine memory, which the collector does not scan, so this
            // handle keeps the object alive for the later reads.
            handles.push_back(ManagedGCHandleNew(object, false));
            objects.push_back(object);
            TransferScriptObject(write, object, cache.klass, &cache);
        }
        write.GetCachedWriter().CompleteWriting();
        bytes.resize_uninitialized(writer.GetFileLength());
        const uint64_t blockSize = BlockMemoryCacheWriter::kBlockSize;
        // The writer holds its output in separate blocks of kBlockSize; this joins them. The last
        // block is usually only partly filled, so the copy there stops at the bytes that remain.
        for (uint64_t at = 0; at < bytes.size(); at += blockSize)
            memcpy(bytes.data() + at, writer.GetCacheBlocks()[at / blockSize],
                   bytes.size() - at < blockSize ? bytes.size() - at : blockSize);
        // Exact only while every object takes the same space. Giving objects strings or arrays of
        // different lengths would make the converting read's offsets wrong.
        objectSize = int32_t(bytes.size() / kObjects);
        // Splits the buffer into 4096-byte pieces without copying: 10,000 bytes would give
        // pointers at 0, 4096 and 8192. The same 4096 is passed to the cacher in both benchmarks
        // and must change with it.
        for (uint64_t at = 0; at < bytes.size(); at += 4096)
            blocks.push_back(bytes.data() + at);

        GenerateTypeTree generate(tree, 0);
        // This pair wraps the fields in a root node. The converting read opens its transfer with
        // the same two names.
        generate.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptObject(generate, objects[0], cache.klass, &cache);
        generate.EndTransfer();
    }
};

Setup& GetSetup()
{
    // Built by whichever benchmark runs first and never deleted, so no teardown runs at exit.
    static Setup* setup = new Setup();
    return *setup;
}

void BM_ScriptFieldsStreamRead(benchmark::State& state)
{
    Setup& setup = GetSetup();
    MemoryCacherReadBlocks cacher(setup.blocks.data(), setup.bytes.size(), 4096);
    for (auto _ : state)
    {
        StreamRead read(0);
        read.GetCachedReader().InitRead(cacher, 0, setup.bytes.size());
        // Nothing seeks between objects: each read starts where the last one ended, so the order
        // must be the order of writing.
        for (ManagedObject* object : setup.objects)
            TransferScriptObject(read, object, setup.cache.klass, &setup.cache);
        read.GetCachedReader().End();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ScriptFieldsStreamRead)->Unit(benchmark::kMillisecond);

// Every object is stored with the same size, so each converting read starts at its own offset.
// The reads share one plan, as a file's reads of one stored type do.
void BM_ScriptFieldsConvertingRead(benchmark::State& state)
{
    Setup& setup = GetSetup();
    MemoryCacherReadBlocks cacher(setup.blocks.data(), setup.bytes.size(), 4096);
    ConvertingReadPlan plan;
    for (auto _ : state)
    {
        for (int n = 0; n < kObjects; ++n)
        {
            // With an objectSize of 100, object 3 would start at byte 300. Widening before the
            // multiplication keeps it in 64 bits.
            const int64_t at = int64_t(n) * setup.objectSize;
            ConvertingRead read(setup.tree.Root(), at, setup.objectSize, 0);
            read.GetCachedReader().InitRead(cacher, uint64_t(at), uint64_t(setup.objectSize));
            // The plan is declared outside both loops, so it outlives each short-lived reader and
            // carries over between iterations.
            read.SetPlan(&plan);
            read.BeginTransfer("Base", "MonoBehaviour", nullptr, true);
            TransferScriptObject(read, setup.objects[size_t(n)], setup.cache.klass, &setup.cache);
            read.EndTransfer();
            read.GetCachedReader().End();
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ScriptFieldsConvertingRead)->Unit(benchmark::kMillisecond);
} // namespace
