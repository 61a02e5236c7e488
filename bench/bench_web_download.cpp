// Web downloads: 64 MiB from a server on 127.0.0.1 through WWW (the platform download over the
// shell's libcurl connections, pumped as the run loop does) beside a bare libcurl multi transfer
// of the same reply into a buffer sized from the reply's length.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <string>
#include <vector>

#include "BenchPaired.h"
#include "Classes/LocalHTTPServerTestSupport.h"
#include "Classes/iPhoneWWW.h"
#include "Platform/Shell/ShellURLConnection.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr size_t kReplyBytes = 64u << 20;

// The first call prepares the memory manager, libcurl and the platform's web requests before it
// makes the server, so callers need no set-up of their own. The server is never deleted and lives
// until the process ends.
LocalHTTPServer& Server()
{
    static LocalHTTPServer* server = [] {
        GetMemoryManager().ThreadInitialize(0);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        InstallPlatformWebRequests();
        LocalHTTPServer* made = new LocalHTTPServer();
        std::string body(kReplyBytes, '\0');
        // The shifted term changes the pattern every 4 KiB: offset 0 holds 0 and offset 4096 holds
        // 1, as 4096 * 7 is a multiple of 256.
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = char(i * 7 + (i >> 12));
        made->ServeFile("big.bin", std::move(body));
        return made;
    }();
    return *server;
}

// The write callback receives one user pointer, so the handle it must question travels with the
// buffer.
struct BareTransfer
{
    CURL* easy = nullptr;
    std::vector<uint8_t> buffer;
    bool reserved = false;
};

size_t Append(char* data, size_t size, size_t count, void* user)
{
    BareTransfer& transfer = *static_cast<BareTransfer*>(user);
    // The reply's length is known once its headers are in: room for it at once, as the engine makes.
    if (!transfer.reserved)
    {
        // The length stays at or below zero when the reply gives none. The buffer then grows as
        // data arrives.
        curl_off_t length = -1;
        if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            transfer.buffer.reserve(size_t(length));
        transfer.reserved = true;
    }
    std::vector<uint8_t>& buffer = transfer.buffer;
    buffer.insert(buffer.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size * count);
    // Any other count would tell libcurl that the write failed and end the transfer.
    return size * count;
}

void BM_WWWDownloadBesideBareLibcurl(benchmark::State& state)
{
    const std::string url = Server().Url("/files/big.bin");
    size_t engineBytes = 0, bareBytes = 0;
    RunPaired(
        state, "engine/libcurl",
        [&] {
            WWW* www = WWW::Create(url.c_str(), nullptr, 0, {});
            // A pump that returns 0 while the download is unfinished ends the loop instead of
            // spinning for ever. The second IsDone call is needed because that same pump may have
            // finished it.
            while (!www->IsDone())
                if (PumpURLConnections(20) == 0 && !www->IsDone())
                    break;
            www->BeginDataAccess();
            // The count is read inside the data access and before Release, after which www must
            // not be used.
            engineBytes = www->GetReceivedBytes();
            www->EndDataAccess();
            www->Release();
        },
        [&] {
            BareTransfer transfer;
            // Both handles are new in each pass, so no connection is carried over from the pass
            // before.
            CURLM* multi = curl_multi_init();
            CURL* easy = curl_easy_init();
            transfer.easy = easy;
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
            curl_multi_add_handle(multi, easy);
            int running = 1;
            while (running)
            {
                curl_multi_perform(multi, &running);
                // The poll sleeps until a socket is ready or 20 ms have gone, and is skipped once
                // nothing is running.
                if (running)
                    curl_multi_poll(multi, nullptr, 0, 20, nullptr);
            }
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            curl_multi_cleanup(multi);
            bareBytes = transfer.buffer.size();
        });
    // The counts are those of the last pass on each side.
    if (engineBytes != kReplyBytes || bareBytes != kReplyBytes)
        state.SkipWithError("a download did not bring the whole reply");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kReplyBytes));
}
BENCHMARK(BM_WWWDownloadBesideBareLibcurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
} // namespace
