// The cloud service's block work beside bare loops doing the same: events queued until every
// block is archived (flags 0, and flags 2 where each event rewrites its block's "e"), beside
// fopen/fwrite/fclose writing the same lines into the same folders; and the upload body with its
// hash for 300 events of 1 KB, beside joining the same texts and hashing them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchPaired.h"
#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Cloud/DataDispatcher.h"
#include "Runtime/Cloud/SessionEventHandler.h"
#include "Runtime/Foundation/Utilities/SpookyHash.h"

using namespace VeltoEngine::CloudWebService;

namespace
{
// Runs the cloud service's event archive and its upload body against hand-written loops that
// produce equivalent output, timing both sides through RunPaired. QueueUntilArchived pushes events
// through a SessionEventHandler backed by a CloudJobScheduler into block folders, then reads these
// back to prove that no event was lost. UploadBodyAndHash fills one EventBlock in memory and
// compares its JSON with the joined text byte for byte. EventText supplies texts of a set length
// to both, and a failed check marks the run as an error instead of reporting a misleading time.
std::string EventText(size_t index, size_t size)
{
    std::string text = "{\"n\":" + std::to_string(index) + ",\"pad\":\"";
    // The comparison guards an unsigned subtraction that would otherwise wrap. For index 0 and
    // size 200 the opening has 14 characters, so 184 x's and the closing two make exactly 200; a
    // size too small for the opening adds no padding and gives a longer text.
    text.append(size > text.size() + 2 ? size - text.size() - 2 : 0, 'x');
    return text + "\"}";
}

// The process id keeps runs at the same time apart, and any leftover folder of that name is
// emptied first. The path comes back without a trailing slash, so callers add their own.
std::string Scratch(const char* what)
{
    std::string path = "/tmp/cloud-bench-" + std::string(what) + "-" + std::to_string(getpid());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}



void QueueUntilArchived(benchmark::State& state)
{
    const uint32_t flags = uint32_t(state.range(0));
    // 10,000 events in blocks of 300 make 33 full blocks and a last one of 100, so both the
    // full-block and the leftover path are exercised.
    const int kEvents = 10000, kPerBlock = 300;
    std::vector<std::string> events;
    for (int i = 0; i < kEvents; ++i)
        events.push_back(EventText(size_t(i), 200));
    const std::string header = "{\"session\":1}";
    const std::string engineFolder = Scratch("engine"), peerFolder = Scratch("peer");
    uint64_t peerBytes = 0;
    RunPaired(
        state, "engine/peer",
        [&] {
            // Each side empties its folder at the start of every pass. Without this, blocks from
            // earlier passes would mix with new ones and the line count at the end would mean
            // nothing.
            std::filesystem::remove_all(engineFolder);
            std::filesystem::create_directories(engineFolder);
            // The scheduler is started before the handler receives its address, and it is declared
            // first so that it is destroyed after the handler.
            CloudJobScheduler scheduler;
            scheduler.Start();
            SessionEventHandler handler;
            handler.Init(engineFolder, &scheduler);
            handler.Start(header, kPerBlock, 300);
            for (const std::string& text : events)
            {
                // Release gives up the creator's reference right after queueing, so the event must
                // not be touched here again: from then on it lives as long as the handler holds
                // it.
                CloudEvent* event = new CloudEvent(text, flags);
                handler.QueueEvent(event);
                event->Release();
            }
            // A handler stopped with events still queued adds them without the flags-2 saves.
            while (handler.GetPendingCount() > 0)
                std::this_thread::yield();
            // The handler stops first, while the scheduler it was given is still running.
            handler.Stop();
            scheduler.Stop();
        },
        [&] {
            std::filesystem::remove_all(peerFolder);
            std::filesystem::create_directories(peerFolder);
            peerBytes = 0;
            std::string lines;
            int block = 0, inBlock = 0;
            auto write = [&](const char* name, const std::string& content) {
                const std::string folder = peerFolder + "/" + std::to_string(block) + ".00000000";
                // The result is ignored on purpose of the flow: with saves on, the folder already
                // exists from the block's second write on, and mkdir then just fails with EEXIST.
                mkdir(folder.c_str(), 0755);
                FILE* file = fopen((folder + "/" + name).c_str(), "wb");
                fwrite(content.data(), 1, content.size(), file);
                fclose(file);
                peerBytes += content.size();
            };
            for (const std::string& text : events)
            {
                // Non-zero flags go in front of the text in brackets. With flags 2 a line is
                // "(2)", 200 characters and a newline, 204 bytes in all; with flags 0 it is 201.
                if (flags)
                    lines += "(" + std::to_string(flags) + ")";
                lines += text;
                lines += '\n';
                // The file is reopened with "wb" and written whole, so the n-th event of a block
                // writes n lines. A full block comes to 45,150 lines this way, and closing it
                // writes its 300 lines once more.
                if (flags & kCloudEventSave)
                {
                    write("e", lines);
                    write("s", header);
                }
                if (++inBlock == kPerBlock)
                {
                    write("e", lines);
                    write("s", header);
                    lines.clear();
                    inBlock = 0;
                    ++block;
                }
            }
            // Writes the 100 events left after the 33rd full block, which did not reach kPerBlock.
            if (!lines.empty())
            {
                write("e", lines);
                write("s", header);
            }
        });
    // peerBytes is reset at the start of each peer pass, so this is the volume of the last pass,
    // as written by the peer.
    if (flags & kCloudEventSave)
        state.counters["bytes_written"] = double(peerBytes);
    // The engine's archive holds every event once.
    size_t lines = 0;
    // Counting newlines counts events, because the texts contain none themselves. A folder without
    // an "e" file adds nothing, so its events show up as missing in the check below.
    for (const auto& entry : std::filesystem::directory_iterator(engineFolder))
    {
        FILE* file = fopen((entry.path().string() + "/e").c_str(), "rb");
        for (int c; file && (c = fgetc(file)) != EOF;)
            lines += c == '\n';
        if (file)
            fclose(file);
    }
    if (lines != size_t(kEvents))
        state.SkipWithError(("the archive holds " + std::to_string(lines) + " events").c_str());
    std::filesystem::remove_all(engineFolder);
    std::filesystem::remove_all(peerFolder);

}
// Nothing here sets an iteration time directly, so manual timing relies on RunPaired to supply it;
// the ordinary timer would span both sides.
BENCHMARK(QueueUntilArchived)->Arg(0)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void UploadBodyAndHash(benchmark::State& state)
{
    EventBlock block;
    block.header = "{\"session\":1}";
    std::vector<std::string> texts;
    // The texts are kept beside the block so that the peer joins exactly the strings that the
    // events were made from.
    for (size_t i = 0; i < 300; ++i)
    {
        texts.push_back(EventText(i, 1024));
        CloudEvent* event = new CloudEvent(texts.back(), 0);
        block.AddEvent(event);
        event->Release();
    }
    std::string body, joined, id;
    size_t flagged = 0;
    uint64_t h1 = 0, h2 = 0;
    RunPaired(
        state, "engine/peer",
        [&] {
            // The limit of 300 equals the number of events added, so the whole block goes into the
            // body, as the comparison after the loop requires.
            block.WriteJson(300, "header", "events", body, flagged);
            id = DataBlockId(body);
            benchmark::DoNotOptimize(id);
        },
        [&] {
            // clear() leaves the capacity alone in common implementations, so passes after the
            // first append without growing the string again.
            joined.clear();
            joined += "{\"header\":";
            joined += block.header;
            joined += ",\"events\":[";
            for (size_t i = 0; i < texts.size(); ++i)
            {
                if (i)
                    joined += ',';
                joined += texts[i];
            }
            joined += "]}";
            // SpookyHash takes its seeds through the same two variables that receive the result.
            // Without the reset, each pass would be seeded with the hash of the one before.
            h1 = h2 = 0;
            SpookyHash128(joined.data(), joined.size(), &h1, &h2);
            benchmark::DoNotOptimize(h1);
        });
    // Compared after timing, on the strings left by the last pass. It covers the bodies, not the
    // two hashes.
    if (body != joined)
        state.SkipWithError("the two bodies differ");
}
BENCHMARK(UploadBodyAndHash)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

