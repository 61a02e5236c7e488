// Fuzz target: archive folders as a crashed or edited run leaves them, built from the input
// (name, "e", "s" triples cut at 0xFF bytes), loaded and posted by the dispatcher. A damaged
// block is logged and removed, never a crash; no block is left and every body is JSON.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <rapidjson/document.h>

#include "Runtime/Cloud/DataDispatcher.h"
#include "Runtime/Cloud/fuzz/CloudFuzzSupport.h"

using namespace CloudFuzz;

namespace
{
void Fail(const char* what)
{
    fprintf(stderr, "cloudarchive: %s\n", what);
    abort();
}

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/cloud-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return folder;
}

bool UsableName(const std::string& name)
{
    return !name.empty() && name.size() < 200 && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = Folder();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder);
    std::vector<std::string> pieces = Pieces(data, size);
    for (size_t i = 0; i + 1 < pieces.size() && i < 24; i += 3)
    {
        if (!UsableName(pieces[i]))
            continue;
        const std::string block = folder + "/" + pieces[i];
        if (!std::filesystem::create_directory(block, error))
            continue;
        // An empty piece stands for a missing file.
        if (!pieces[i + 1].empty())
            std::ofstream(block + "/e", std::ios::binary) << pieces[i + 1];
        if (i + 2 < pieces.size() && !pieces[i + 2].empty())
            std::ofstream(block + "/s", std::ios::binary) << pieces[i + 2];
    }

    InlineScheduler scheduler;
    MemoryRest rest;
    WebRequestRunner runner;
    RunnerServices services;
    services.sleep = [](double) {};
    services.reachability = [] { return 2; };
    runner.SetServices(services);
    runner.Init(&rest, &scheduler);
    char buffer[64];
    DataDispatcher dispatcher;
    dispatcher.Init(folder, &runner, buffer, sizeof(buffer), &scheduler);
    ServiceConfiguration configuration;
    configuration.maxEventsPerRequest = 3;
    configuration.uploadUrl = "http://127.0.0.1:1/collect";
    configuration.retrySchedule = {0};
    dispatcher.Start(configuration, {});
    scheduler.Drain();

    for (const std::string& body : rest.bodies)
    {
        rapidjson::Document document;
        document.Parse(body.c_str(), body.size());
        if (document.HasParseError() || !document.IsObject() || !document.HasMember("events"))
            Fail("an upload body that is not the block's JSON");
    }
    // Entries not named as blocks are not the dispatcher's to remove.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (IsBlockFolderName(entry.path().filename().string()))
            Fail("a block was left in the archive");
    dispatcher.Shutdown();
    return 0;
}
