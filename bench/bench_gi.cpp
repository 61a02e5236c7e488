// The GI runtime's per-frame costs beside the bare work: a sorted set of 10,000 keys beside
// std::sort, std::unique and SpookyHash; the change hashes of 1,000 lights beside a bare
// quantise-and-hash loop; a 50 MB container read in 4- to 16-byte pieces through the geo stream
// beside fread through a 4 KB buffer; a worker-stage hand-off beside bare semaphore pairs per worker;
// the meta pass's dilation of a 1,024 x 1,024 image within its charts beside a bare scalar loop;
// the runtime manager's update of 5,000 unchanged systems (no solve) beside a bare loop making the
// same change-hash comparisons over the same records (argument 0), and beside that loop also
// chaining the combined hashes of the current and the wanted set of 5,000 keys, which every
// update computes afresh (argument 1).
#include <benchmark/benchmark.h>

#include "BenchPaired.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Foundation/Platform/PlatformSemaphore.h"
#include "Runtime/Foundation/Utilities/SpookyHash.h"
#include "Platform/GIKit/GIKitData.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GI/GIChangeHashes.h"
#include "Runtime/GI/GIRuntimeManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIMetaPass.h"
#include "Runtime/GI/HLRTThreadGroup.h"
#include "Runtime/GI/SortedHash128Set.h"
#include "Runtime/GI/VeltoGeoStream.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GI/GILightConversion.h"
#include "Runtime/GI/GIOutputTextures.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Draws keys from a xorshift generator with a fixed seed, so every run sorts the same sequence.
// The second half is the whole generator state, which does not repeat within so few steps, so the
// keys are all distinct and std::unique in the peer scans without removing any.
std::vector<Hash128> Keys(size_t count)
{
    std::vector<Hash128> keys(count);
    // The seed must not be zero: xorshift maps zero to zero, and every key would then be the same.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (Hash128& key : keys)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // First halves lie in 0 to 7999, so among 10,000 keys at least 2,000 share one with an
        // earlier key, and comparisons have to go on to the second half.
        key = Hash128(state % 8000, state);  // some first halves repeat
    }
    return keys;
}

void BM_GISortedSet10000(benchmark::State& state)
{
    const std::vector<Hash128> keys = Keys(10000);
    // Writes to a volatile count as observable, so the compiler cannot drop the work whose result
    // ends here.
    volatile uint64_t sink = 0;
    RunPaired(state, "engine/peer", [&] {
        SortedHash128Set<Hash128> set;
        set.AddRange(keys.data(), keys.data() + keys.size());
        sink = sink + set.GetHash().u64[0];
    }, [&] {
        // Sorting works in place, so the peer copies the keys first and each run starts from the
        // same unsorted order. The copy is part of its cost, as filling the set is part of the
        // engine's.
        std::vector<Hash128> copy(keys);
        std::sort(copy.begin(), copy.end());
        copy.erase(std::unique(copy.begin(), copy.end()), copy.end());
        // SpookyHash128 reads h1 and h2 as seeds and writes the hash back to them, so each key is
        // chained onto the hash of those before it and the order of the keys matters.
        uint64_t h1 = 0, h2 = 0;
        for (const Hash128& key : copy)
            SpookyHash128(key.Bytes(), 16, &h1, &h2);
        sink = sink + h1;
    });
}
// Under manual time the library reports the times handed to it instead of measuring the loop
// itself, so RunPaired has to supply them.
BENCHMARK(BM_GISortedSet10000)->UseManualTime();

// Hashes 1,000 lights that differ only in x translation and type; the other fields keep their
// defaults. The peer spells out a chain of hash calls by hand, without the engine's function.
void BM_GILightHashes1000(benchmark::State& state)
{
    std::vector<GILightHashFields> lights(1000);
    for (size_t i = 0; i < lights.size(); ++i)
    {
        lights[i].lightToWorld.Get(0, 3) = float(i);
        lights[i].type = int32_t(i % 3);
    }
    volatile uint64_t sink = 0;
    RunPaired(state, "engine/peer", [&] {
        for (const GILightHashFields& light : lights)
            sink = sink + ComputeLightHash(light).u64[0];
    }, [&] {
        for (const GILightHashFields& light : lights)
        {
            // The seeds start at zero for each light, so a light's hash does not depend on its
            // neighbours in the array.
            uint64_t h1 = 0, h2 = 0;
            SpookyHash128(&light.type, 4, &h1, &h2);
            int32_t q[16];
            // Quantises to thousandths before hashing: a translation of 7.0 becomes 7000.5 and
            // truncates to 7000, and 7.0002 gives 7000 too, so tiny movements leave the hash as it
            // was. The largest translation here, 999, gives 999000, well within int32_t.
            for (int i = 0; i < 16; ++i)
                q[i] = int32_t(light.lightToWorld.m_Data[i] * 1000.0f + 0.5f);
            // The matrix is hashed on its own from zero seeds, and only its 16-byte result joins
            // the light's chain.
            uint64_t m1 = 0, m2 = 0;
            SpookyHash128(q, 64, &m1, &m2);
            const uint64_t matrix[2] = { m1, m2 };
            SpookyHash128(matrix, 16, &h1, &h2);
            const float values[2] = { light.range, light.spotAngle };
            SpookyHash128(&values[0], 4, &h1, &h2);
            SpookyHash128(&values[1], 4, &h1, &h2);
            SpookyHash128(&light.color, 16, &h1, &h2);
            SpookyHash128(&light.intensity, 4, &h1, &h2);
            SpookyHash128(&light.bounceIntensity, 4, &h1, &h2);
            SpookyHash128(&light.shadowType, 4, &h1, &h2);
            // Hashing zeros still changes the running seeds and costs a call, so these three stay
            // in the chain; the 8 bytes are the longest of them and set the array's size.
            const uint8_t zeros[8] = {};
            SpookyHash128(zeros, 4, &h1, &h2);
            SpookyHash128(zeros, 4, &h1, &h2);
            SpookyHash128(zeros, 8, &h1, &h2);
            SpookyHash128(&kGIHashVersion, 4, &h1, &h2);
            sink = sink + h1;
        }
    });
}
BENCHMARK(BM_GILightHashes1000)->UseManualTime();

// A task that does nothing, so that the stage benchmark measures the hand-off to the workers and
// back rather than any work.
struct EmptyStage : GIKit::IStageWorker
{
    int ExecuteNextTask(int) override { return 0; }
};

// The bare peer: per worker a start and a done semaphore, the same signals, no task records.
struct BarePairs
{
    // The threads start in the constructor's body, when every member, including quit declared
    // after them, is already initialised. They capture this, so the object must stay where it was
    // built, and the semaphore vectors are never resized.
    explicit BarePairs(int count) : starts(size_t(count)), dones(size_t(count))
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this, i] {
                for (;;)
                {
                    starts[size_t(i)].Wait();
                    // Tested after waking and before signalling done: the wake-up sent by the
                    // destructor ends the thread, and nobody waits for a done signal then.
                    if (quit.load())
                        return;
                    dones[size_t(i)].Signal();
                }
            });
    }
    ~BarePairs()
    {
        // The flag is set before the start signals, so a thread woken by them finds it true and
        // returns instead of going back to wait. The joins must finish before the members go,
        // since destroying a joinable std::thread terminates the program.
        quit.store(true);
        for (PlatformSemaphore& s : starts)
            s.Signal();
        for (std::thread& t : threads)
            t.join();
    }
    // Starts every worker before waiting for the first, so that they overlap; waiting inside the
    // first loop would run them one after another. The semaphores count, so a worker that finishes
    // before its turn in the second loop loses no signal. Calls must not overlap each other or the
    // destructor.
    void Stage()
    {
        for (PlatformSemaphore& s : starts)
            s.Signal();
        for (PlatformSemaphore& s : dones)
            s.Wait();
    }
    std::vector<PlatformSemaphore> starts, dones;
    std::vector<std::thread> threads;
    std::atomic<bool> quit{false};
};

void BM_GIWorkerStage(benchmark::State& state)
{
    // The benchmark argument is the number of workers, used alike for the engine's group and the
    // bare pairs.
    const int workers = int(state.range(0));
    HLRTThreadGroup group(workers);
    // Both sets of threads exist before the pairing begins, so creating them is not part of the
    // measured hand-off.
    group.StartThreads();
    BarePairs bare(workers);
    EmptyStage empty;
    // One processor per worker, each with its own index and all sharing the one stateless stage.
    // ExecuteStage is given only a pointer and no count, so the array has to match the size of the
    // group.
    std::vector<GIKit::TaskProcessor> processors(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i)
        processors[size_t(i)] = { &empty, nullptr, i };
    RunPaired(state, "engine/peer", [&] { group.ExecuteStage(processors.data(), "Solvers"); }, [&] { bare.Stage(); });
    group.StopThreads();
}
BENCHMARK(BM_GIWorkerStage)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseManualTime();
// A 50 MB file of a fixed pattern, removed when the program ends.
const std::string& ContainerPath()
{
    // The initialiser of a function-local static runs once, on the first call, so the file is
    // written before the first read benchmark uses it and later calls only return the path. The
    // process ID keeps two simultaneous runs from writing the same file.
    static const std::string path = [] {
        std::string p = "/tmp/gi-bench-container-" + std::to_string(getpid());
        std::vector<uint8_t> bytes(50u << 20);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 131);
        FILE* f = fopen(p.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        std::atexit([] { unlink(ContainerPath().c_str()); });
        return p;
    }();
    return path;
}

// Read sizes cycle through 4, 8, 12 and 16 bytes.
size_t PieceSize(size_t i) { return 4 + 4 * (i & 3); }

// Both sides open, read and close the file within their run and use the same sequence of piece
// sizes, so they differ only in the layer doing the buffering.
void BM_GIGeoStream50MB(benchmark::State& state)
{
    const std::string& path = ContainerPath();
    const size_t total = 50u << 20;
    volatile uint32_t sink = 0;
    RunPaired(state, "engine/peer", [&] {
        FileAccessor file;
        file.Open(path.c_str(), FileOpenMode::Read);
        VeltoGeoStream stream(file);
        uint8_t piece[16];
        uint32_t sum = 0;
        // Going on only while 16 bytes remain keeps the largest piece inside the file. Four pieces
        // take 4 + 8 + 12 + 16 = 40 bytes, and 52,428,800 is a multiple of 40, so the loop ends
        // exactly at the end of the file after 5,242,880 reads.
        for (size_t done = 0, i = 0; done + 16 <= total; ++i)
        {
            const size_t n = PieceSize(i);
            stream.Read(piece, n, 1);
            // One byte of each piece goes into the sum, enough to make the reads matter without
            // adding much work of its own.
            sum += piece[0];
            done += n;
        }
        file.Close();
        sink = sink + sum;
    }, [&] {
        FILE* f = fopen(path.c_str(), "rb");
        // setvbuf has to come before the first read on the stream. With a null buffer the library
        // allocates the 4096 bytes itself.
        setvbuf(f, nullptr, _IOFBF, 4096);
        uint8_t piece[16];
        uint32_t sum = 0;
        for (size_t done = 0, i = 0; done + 16 <= total; ++i)
        {
            const size_t n = PieceSize(i);
            if (fread(piece, n, 1, f) != 1)
                break;
            sum += piece[0];
            done += n;
        }
        fclose(f);
        sink = sink + sum;
    });
}
BENCHMARK(BM_GIGeoStream50MB)->UseManualTime()->Unit(benchmark::kMillisecond);

// One dilation pass over a half-empty image of four charts, as a system's meta-pass image.
void BM_GIMetaDilation1024(benchmark::State& state)
{
    const int w = 1024, h = 1024;
    const size_t texels = size_t(w) * size_t(h);
    std::vector<uint8_t> image(texels * 4), out(texels * 4), peerOut(texels * 4), scratch(texels * 4);
    std::vector<uint32_t> chartIDs(texels);
    // A fixed seed gives the same image, and so the same share of empty texels, in every run.
    uint32_t seed = 12345;
    for (size_t i = 0; i < texels; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Bit 16 decides whether a texel is filled, which is true for about half of them. Filled
        // texels get an alpha of 128 to 255 and empty ones 0, so alpha alone marks emptiness;
        // empty texels still carry random colour, which the dilation must not pick up.
        const bool filled = (seed >> 16) & 1;
        image[i * 4 + 0] = uint8_t(seed >> 8);
        image[i * 4 + 1] = uint8_t(seed >> 16);
        image[i * 4 + 2] = uint8_t(seed >> 24);
        image[i * 4 + 3] = filled ? uint8_t(128 + (seed & 127)) : 0;
        // Four charts of 512 x 512 texels: x = 600, y = 100 gives 1, x = 100, y = 600 gives 2, and
        // x = y = 600 gives 3. Dilation has borders to respect along the two middle lines.
        chartIDs[i] = uint32_t((i % size_t(w)) / 512 + 2 * ((i / size_t(w)) / 512));
    }
    GIEcmData charts;
    // Points into chartIDs rather than copying it, so the vector must outlive charts and keep its
    // size.
    charts.data = chartIDs.data();
    charts.width = w;
    charts.height = h;
    RunPaired(state, "engine/peer", [&] {
        GIMetaPass::DilateAndDownsample(image.data(), w, h, 0, 1, out.data(), &charts);
        benchmark::DoNotOptimize(out.data());
    }, [&] {
        // The peer reads from one buffer and writes to another. Were it to dilate in place, texels
        // just filled would feed the ones after them, and colour would spread further than one
        // texel in a single pass.
        memcpy(scratch.data(), image.data(), scratch.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const size_t at = size_t(y) * size_t(w) + size_t(x);
                // Filled texels pass through unchanged; only empty ones are computed from their
                // neighbours.
                if (scratch[at * 4 + 3] != 0)
                {
                    memcpy(&peerOut[at * 4], &scratch[at * 4], 4);
                    continue;
                }
                // Colour is averaged with alpha as its weight, and alpha is a plain mean. With two
                // neighbours, red 255 at alpha 255 and red 0 at alpha 128, the sums are 1.0 and
                // about 1.502, so red becomes 169 and alpha 191.
                float sum[3] = { 0, 0, 0 }, alpha = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        const size_t there = size_t(ny) * size_t(w) + size_t(nx);
                        // Keeps colour from leaking between charts and leaves out empty
                        // neighbours. The centre texel needs no test of its own, since it is only
                        // here because its alpha is 0.
                        if (chartIDs[there] != chartIDs[at] || scratch[there * 4 + 3] == 0)
                            continue;
                        const float a = float(scratch[there * 4 + 3]) / 255.0f;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += a * (float(scratch[there * 4 + size_t(c)]) / 255.0f);
                        alpha += a;
                        ++n;
                    }
                uint8_t* o = &peerOut[at * 4];
                // Without a usable neighbour alpha and n are both 0, and the divisions below would
                // be by zero. Once n is at least 1, alpha is above zero, because every texel
                // counted had a non-zero alpha.
                if (n == 0)
                {
                    memset(o, 0, 4);
                    continue;
                }
                for (int c = 0; c < 3; ++c)
                    o[c] = uint8_t(sum[c] / alpha * 255.0f);
                o[3] = uint8_t(alpha / float(n) * 255.0f);
            }
        benchmark::DoNotOptimize(peerOut.data());
    });
}
BENCHMARK(BM_GIMetaDilation1024)->UseManualTime()->Unit(benchmark::kMillisecond);

// Console hook that prints nothing, installed while the 5,000 systems load and go through their
// first updates.
int SwallowConsole(int, const char*, va_list) { return 0; }

// Writes a file and creates its folder if needed. Failures return silently; BM_GIUpdate5000 checks
// the number of loaded systems instead.
void PutFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string command = "mkdir -p '" + folder + "'";
    // The access test comes first so that a shell is started only for a folder that does not exist
    // yet, not for each of the 30,000 files. The quotes keep a path with spaces in one piece.
    if (access(folder.c_str(), F_OK) != 0 && system(command.c_str()) != 0)
        return;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Builds the bytes of a small container of the given kind. The guid is used only for the system
// core kind; the other kinds ignore it.
std::vector<uint8_t> Container(GIKit::DataKind kind, const Hash128& guid)
{
    GIKit::DataObject object{};
    object.kind = kind;
    const int32_t albedo[2] = { 4, 4 };
    memcpy(object.header, albedo, 8);
    if (kind == GIKit::kRadSystemCoreKind)
        GIKit::SetCoreInfo(object, guid, 8, 4, 4);
    static uint8_t block[4] = { 1, 2, 3, 4 };
    // All blocks point at the same four static bytes, so the object owns no memory and there is
    // nothing to free.
    for (GIKit::DataBlock& b : object.blocks)
        b = { block, 4, 0, 5 };
    // WriteDataObject is called twice: with a null target it only returns the size, which sizes
    // the vector, and the second call fills it. The object must not change in between.
    std::vector<uint8_t> bytes(GIKit::WriteDataObject(object, nullptr));
    GIKit::WriteDataObject(object, bytes.data());
    return bytes;
}

// The classes the benchmarks make by ID, registered once for the program.
void StartClassesOnce()
{
    // Several benchmarks call this in whatever order the filter selects, and each may be run
    // repeatedly, so the flag makes every call after the first do nothing. It is a plain bool,
    // meant for calls from one thread.
    static bool started = false;
    if (started)
        return;
    started = true;
    // Taking the addresses of the registration functions makes the linker keep them; it comes
    // before the class system starts.
    KeepRegistrationsLinked({ &RegisterClass_LightmapSettings, &RegisterClass_Texture2D });
    StartClassSystem(&CreateMessageHandler);
}

// 5,000 systems loaded into a manager whose worker solves nothing (its update counters at 0).
void BM_GIUpdate5000(benchmark::State& state)
{
    const int kSystems = 5000;
    // The library calls a benchmark function several times, to settle the iteration count and for
    // each argument. Keeping the manager in a static means the 5,000 systems are written and
    // loaded once and shared by both arguments.
    static GIRuntimeManager* manager = nullptr;
    if (!manager)
    {
        StartClassesOnce();
        LightmapSettings* settings = Object::Produce<LightmapSettings>();
        // The settings go into the manager slot before the runtime manager is constructed and
        // loads, and they stay there for the rest of the program.
        SetManagerPtrByIndex(kLightmapSettingsSlot, settings);
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char folderTemplate[] = "/tmp/gi3-bench-XXXXXX";
        const std::string root = mkdtemp(folderTemplate);
        const std::string folder = root + "/GI/Level";
        std::vector<uint8_t> words(12);
        const int32_t rnt[3] = { 1, 1, 9 }, vis[2] = { 4, 7 };
        for (int i = 0; i < kSystems; ++i)
        {
            // Two separate identities per system: hash names its files, while guid is written
            // inside the containers and listed as the input system's hash. With 5,000 systems the
            // first halves run from 0x1000 to 0x2387 and from 0x9000 to 0xA387, so the two ranges
            // never meet.
            const Hash128 hash(0x1000 + uint64_t(i), 7), guid(0x9000 + uint64_t(i), 7);
            RealtimeGISystemInformation system;
            system.inputSystemHash.value = guid;
            system.radiositySystemHash.value = hash;
            settings->GetRealtimeGISceneMapping().m_Systems.push_back(system);
            auto put = [&](const char* kind, const std::vector<uint8_t>& bytes) {
                PutFile(folder + "/" + GetGIDataFilePath(hash, GetGIDataFileExtension(kind).c_str()), bytes);
            };
            put("iws", Container(GIKit::kInputWorkspaceKind, guid));
            put("rsc", Container(GIKit::kRadSystemCoreKind, guid));
            put("taw", Container(GIKit::kTextureAlbedoWorkspaceKind, guid));
            // The 12-byte buffer is reused: the two vis values fill its first 8 bytes, and only
            // those are written. The three rnt values then overwrite all 12, and the rnt and ecm
            // files get the same content.
            memcpy(words.data(), vis, 8);
            put("vis", std::vector<uint8_t>(words.begin(), words.begin() + 8));
            memcpy(words.data(), rnt, 12);
            put("rnt", words);
            put("ecm", words);
        }
        // Runs after the last system has been added and before the manager loads the scene.
        BuildSceneMappingLookup(settings->GetRealtimeGISceneMapping());
        // Without a device every system's albedo render logs; the bench keeps the console quiet.
        const ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&SwallowConsole);
        manager = new GIRuntimeManager();
        manager->LoadSceneData(folder);
        manager->Update();
        // The counters are set to 0 between two updates and the update manager is flushed
        // afterwards, so this work is over before the measured updates begin. The console hook is
        // restored only after the flush.
        manager->PeekUpdateManager()->SetAllUpdateCounters(0);
        manager->Update();
        manager->PeekUpdateManager()->Flush();
        SetConsolePrintHook(previous);
        // The folder is deleted straight after loading, so the updates measured below run without
        // the files. If that fails it is only reported, since the measurement does not depend on
        // it.
        std::string remove = "rm -rf '" + root + "'";
        if (system(remove.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", root.c_str());
    }
    // Checked on every call, because the static manager outlives a failed load; otherwise the
    // benchmark would time an update of too few systems and look fast.
    if (manager->GetCurrentSystems().Size() != size_t(kSystems))
    {
        state.SkipWithError("the systems did not load");
        return;
    }
    // The same records the engine keeps: one hash per system against the one last seen, and the
    // three sets' combined hashes.
    std::vector<Hash128> current(kSystems), seen(kSystems);
    // Both arrays hold equal hashes, so no comparison finds a change, which is the steady state
    // the manager is in.
    for (int i = 0; i < kSystems; ++i)
        current[size_t(i)] = seen[size_t(i)] = Hash128(0x1000 + uint64_t(i), 7);
    const Hash128 sets[3] = { Hash128(1, 2), Hash128(3, 4), Hash128(5, 6) };
    Hash128 setsSeen[3] = { sets[0], sets[1], sets[2] };
    const bool hashSets = state.range(0) != 0;
    RunPaired(state, "engine/peer", [&] {
        manager->Update();
    }, [&] {
        // Differences are counted instead of stopping at the first, so all 5,003 comparisons are
        // made in each run.
        size_t changed = 0;
        for (int s = 0; s < 3; ++s)
            changed += !(sets[s] == setsSeen[s]);
        for (int i = 0; i < kSystems; ++i)
            changed += !(current[size_t(i)] == seen[size_t(i)]);
        // With argument 1 both key arrays are also chained into a hash, each from zero seeds:
        // 10,000 further SpookyHash128 calls per run. Comparing the result with an empty hash
        // merely makes use of it.
        if (hashSets)
            for (const std::vector<Hash128>* keys : { &current, &seen })
            {
                uint64_t h1 = 0, h2 = 0;
                for (const Hash128& key : *keys)
                    SpookyHash128(key.Bytes(), 16, &h1, &h2);
                changed += Hash128(h1, h2) == Hash128();
            }
        benchmark::DoNotOptimize(changed);
    });
}
BENCHMARK(BM_GIUpdate5000)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
// A 1,024² RGBM atlas texture as CreateGISystemTexture makes it, holding a pattern where the
// kit's commit would have written irradiance; the bare peers get the same bytes.
struct GIAtlasUploadSetup
{
    static const int kEdge = 1024;
    GIAtlasUploadSetup()
    {
        StartClassesOnce();
        // Without a context or a texture the constructor stops early and leaves the remaining
        // members null or 0, so users must test both gles and texture before calling Pixels or
        // EngineUpload.
        if (!gles)
            return;
        texture = CreateGISystemTexture(kEdge, kEdge, kTexFormatRGBA32, 2, "bench atlas");
        if (!texture)
            return;
        uint8_t* pixels = texture->GetTextureData()->GetImageData(0);
        // A row is 4096 bytes, and 4096 * 7 is a multiple of 256, so the first term alone would
        // make every row the same. The shifted term changes every 2048 bytes, half a row, and
        // breaks that repetition.
        for (size_t i = 0; i < size_t(kEdge) * kEdge * 4; ++i)
            pixels[i] = uint8_t((i * 7) ^ (i >> 11));
        deviceTexture = gles->CreateTextureID();
        gles->UploadTexture2D(deviceTexture, kTexDim2D, pixels, kEdge * kEdge * 4, kEdge, kEdge, kTexFormatRGBA32, 1,
                              0, 2, 0);
        glGenTextures(1, &bareTexture);
        glBindTexture(GL_TEXTURE_2D, bareTexture);
        // Allocates the full storage once, which the later glTexSubImage2D calls need, as they
        // only replace the contents.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kEdge, kEdge, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // The bare calls changed the texture binding without the device knowing, so its remembered
        // state has to be dropped before it is used again.
        gles->InvalidateState();
    }
    ~GIAtlasUploadSetup()
    {
        if (!gles)
            return;
        // glDeleteTextures ignores the name 0, so this also holds when the constructor stopped
        // before making the bare texture. All deletions happen in the body, while the gles member
        // and its context still exist.
        glDeleteTextures(1, &bareTexture);
        gles->InvalidateState();
        if (deviceTexture)
            gles->DeleteTexture(deviceTexture);
        if (texture)
            DeleteObject(texture);
    }
    // The texture's own pixel memory, so the peers upload the very bytes the engine does. It needs
    // a non-null texture.
    const uint8_t* Pixels() const { return texture->GetTextureData()->GetImageData(0); }
    // What GIRuntimeManager::Update does for a dirty atlas texture.
    void EngineUpload() { texture->Apply(false, false); }

    GLESTestDevice gles;
    Texture2D* texture = nullptr;
    TextureID deviceTexture = 0;
    GLuint bareTexture = 0;
};

void BM_GIAtlasUpload1024BesideDeviceUpload(benchmark::State& state)
{
    GIAtlasUploadSetup s;
    if (!s.gles || !s.texture)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    const int size = GIAtlasUploadSetup::kEdge * GIAtlasUploadSetup::kEdge * 4;
    RunPaired(state, "engine/device", [&] { s.EngineUpload(); }, [&] {
        s.gles->UploadTexture2D(s.deviceTexture, kTexDim2D, s.Pixels(), size, GIAtlasUploadSetup::kEdge,
                                GIAtlasUploadSetup::kEdge, kTexFormatRGBA32, 1, 0, 2, 0);
    });
}
BENCHMARK(BM_GIAtlasUpload1024BesideDeviceUpload)->UseManualTime()->Unit(benchmark::kMillisecond);

// Sets the engine's upload beside a bare glTexSubImage2D into storage that already exists, leaving
// out the device layer that the previous benchmark has on both sides.
void BM_GIAtlasUpload1024BesideTexSubImage(benchmark::State& state)
{
    GIAtlasUploadSetup s;
    if (!s.gles || !s.texture)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    RunPaired(state, "engine/gl", [&] { s.EngineUpload(); }, [&] {
        glBindTexture(GL_TEXTURE_2D, s.bareTexture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GIAtlasUploadSetup::kEdge, GIAtlasUploadSetup::kEdge, GL_RGBA,
                        GL_UNSIGNED_BYTE, s.Pixels());
        // Needed in every run, not just at the end: the engine's upload goes through the device,
        // which must not trust a binding this side has replaced.
        s.gles->InvalidateState();
    });
}
BENCHMARK(BM_GIAtlasUpload1024BesideTexSubImage)->UseManualTime()->Unit(benchmark::kMillisecond);

// The environment capture with a one-pass skybox (the sphere drawn for every face), at the
// kit's environment resolutions of 8 and 32.
void BM_GIEnvironmentCaptureSkybox(benchmark::State& state)
{
    StartClassesOnce();
    GLESTestDevice gles;
    if (!gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    InitShaderRuntime();
    InvalidateMeshVertexDeclarations();
    GetGlobalShaderState().keywordWordCount = 2;
    // The current settings are kept and put back at the end, so other benchmarks in the same
    // program find the slot as it was.
    GameManager* saved = GetManagerByIndexPtr(kRenderSettingsSlot);
    RenderSettings* settings = Object::Produce<RenderSettings>();
    settings->Reset();
    SetManagerPtrByIndex(kRenderSettingsSlot, settings);
    // The colour is the view direction mapped from -1..1 to 0..1, so straight along +z gives (0.5,
    // 0.5, 1). Cull Off lets the sphere be seen from inside. The vp program's text holds both GLSL
    // stages behind VERTEX and FRAGMENT; the fp entry has only its header.
    const char* text =
        "Shader \"Bench/GISky\" {\nSubShader {\nPass {\nZWrite Off ZTest LEqual Cull Off\n"
        "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 "
        "_glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nout highp vec3 dir;\nvoid main() { dir = "
        "_glesVertex.xyz; gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n#ifdef FRAGMENT\nin highp "
        "vec3 dir;\nout mediump vec4 fragColor;\nvoid main() { fragColor = vec4(normalize(dir) * 0.5 + 0.5, 1.0); "
        "}\n#endif\n\" } }\n"
        "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n}\nFallback Off\n}\n";
    Shader* shader = Shader::CreateFromText(text);
    // A shader that fails to parse or is unsupported leaves material null, which leads to the skip
    // below while the clean-up still runs.
    Velto::Material* material =
        shader && shader->IsSupported() ? Velto::Material::CreateMaterial(shader, 0) : nullptr;
    if (material)
    {
        settings->m_SkyboxMaterial = PPtr<MaterialReference>(material->GetInstanceID());
        settings->m_AmbientMode = 0;
        const int edge = int(state.range(0));
        // Six faces of edge x edge texels with four floats each: 1,536 floats for an edge of 8 and
        // 24,576 for 32.
        std::vector<float> cube(size_t(6) * edge * edge * 4);
        // No peer here: the library times this loop itself, so the registration has no manual
        // time.
        for (auto _ : state)
        {
            if (!CaptureGIEnvironment(edge, cube.data()))
            {
                state.SkipWithError("the capture failed");
                // The loop must be left after SkipWithError; break rather than return, so that the
                // settings are restored and the objects deleted.
                break;
            }
            benchmark::DoNotOptimize(cube.data());
        }
    }
    else
        state.SkipWithError("the skybox shader did not compile");
    // Render buffers and skybox meshes are released while gles is still alive, as it is destroyed
    // only when the function returns.
    GetRenderBufferManager().ReleaseAll();
    ReleaseSkyboxMeshes();
    InvalidateMeshVertexDeclarations();
    // The slot is restored before the temporary settings are deleted, so it never points at a
    // deleted object. The settings go before the material they refer to, and the material before
    // its shader.
    SetManagerPtrByIndex(kRenderSettingsSlot, saved);
    DeleteObject(settings);
    if (material)
        DeleteObject(material);
    if (shader)
        DeleteObject(shader);
}
BENCHMARK(BM_GIEnvironmentCaptureSkybox)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
}  // namespace
