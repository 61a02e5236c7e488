// The game network's per-frame delivery and the matchmaking client's list reply, each beside a
// peer doing exactly the same work by hand:
// - the callback pump with an empty queue beside a bare lock, empty test and unlock of the same
//   recursive mutex (ns per frame);
// - 1,000 queued results delivered one per frame beside a bare loop popping the same entries under
//   the same mutex and invoking the same static method by name with the same argument (µs per
//   delivery);
// - a 500-match list reply parsed by the client beside nlohmann's parse of the same text followed
//   by filling the same MatchDesc records from its tree.
#include <benchmark/benchmark.h>

#include "BenchPaired.h"
#include "BenchScripting.h"

#include <deque>
#include <nlohmann/json.hpp>
#include <string>

#include "Runtime/GameNetwork/GameNetworkGlue.h"
#include "Runtime/GameNetwork/GameNetworkShared.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/Networking/Match.h"

namespace
{
using namespace VeltoEngine::Networking::Match;
const char* const kName = "ProgressCallbackWrapper";

void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static char folder[] = "/tmp/velto-bench-social-XXXXXX";
    StartBenchScripting(folder);
}

// Found once, as the engine finds it in its table of known classes.
ScriptingClassPtr PlatformClass()
{
    static ScriptingClassPtr klass = FindScriptingClass("VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform");
    return klass;
}

void EmptyPump(benchmark::State& state)
{
    Start();
    const int kFrames = 1000;
    RunPaired(
        state, "engine/peer",
        [] {
            for (int i = 0; i < kFrames; ++i)
                ProcessGameCenterCallbacks();
        },
        [] {
            static std::deque<int> queue;
            for (int i = 0; i < kFrames; ++i)
            {
                Mutex::AutoLock hold(GameCenterMutex());
                benchmark::DoNotOptimize(queue.empty());
            }
        });
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(EmptyPump)->UseManualTime()->Unit(benchmark::kMicrosecond);

void QueuedDeliveries(benchmark::State& state)
{
    Start();
    const int kResults = 1000;
    RunPaired(
        state, "engine/peer",
        [] {
            for (int i = 0; i < kResults; ++i)
                QueueGameCenterResult(kName, 1);
            for (int i = 0; i < kResults; ++i)
                ProcessGameCenterCallbacks();
        },
        [] {
            struct Entry
            {
                const char* name;
                int32_t value;
            };
            static std::deque<Entry> queue;
            for (int i = 0; i < kResults; ++i)
            {
                Mutex::AutoLock hold(GameCenterMutex());
                queue.push_back({kName, 1});
            }
            for (int i = 0; i < kResults; ++i)
            {
                Mutex::AutoLock hold(GameCenterMutex());
                const Entry entry = queue.front();
                ScriptingInvocation invocation(PlatformClass(), entry.name);
                invocation.arguments.AddInt(entry.value);
                invocation.AdjustArgumentsToMatchMethod();
                ScriptingExceptionPtr exception = nullptr;
                invocation.Invoke(&exception);
                queue.pop_front();
            }
        });
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(QueuedDeliveries)->UseManualTime()->Unit(benchmark::kMicrosecond);

std::string ListReply(int matches)
{
    std::string text = R"({"success": true, "extendedInfo": "", "matches": [)";
    for (int i = 0; i < matches; ++i)
    {
        if (i)
            text += ",";
        text += R"({"networkId": )" + std::to_string(1000 + i) + R"(, "name": "Match )" + std::to_string(i) +
                R"(", "maxSize": 8, "currentSize": 3, "isPrivate": false, "directConnectInfos": [{"nodeId": 1, "publicAddress": "203.0.113.)" +
                std::to_string(i % 250) + R"(", "privateAddress": "10.0.0.1"}, {"nodeId": 2, "publicAddress": "198.51.100.7", "privateAddress": "10.0.0.2"}]})";
    }
    return text + "]}";
}

Ref<ManagedString> Managed(const std::string& text) { return ManagedStringNewUTF8(text.data(), text.size()); }

void ListReplyParse(benchmark::State& state)
{
    Start();
    static const std::string text = ListReply(500);
    RunPaired(
        state, "engine/peer",
        [] {
            Ref<ListMatchResponse> response = ManagedNew<ListMatchResponse>();
            ParseResponse(Ref<ResponseBase>(response.Get()), DecodeReply(Managed(text)));
            benchmark::DoNotOptimize(response->matches->get_Count());
        },
        [] {
            const nlohmann::json tree = nlohmann::json::parse(text);
            Ref<ListMatchResponse> response = ManagedNew<ListMatchResponse>();
            response->success = tree.at("success").get<bool>();
            response->extendedInfo = Managed(tree.at("extendedInfo").get<std::string>());
            response->matches = ManagedNew<System::Collections::Generic::List<Ref<MatchDesc>>>();
            for (const nlohmann::json& match : tree.at("matches"))
            {
                Ref<MatchDesc> desc = ManagedNew<MatchDesc>();
                desc->networkId = match.at("networkId").get<uint64_t>();
                desc->name = Managed(match.at("name").get<std::string>());
                desc->maxSize = match.at("maxSize").get<int32_t>();
                desc->currentSize = match.at("currentSize").get<int32_t>();
                desc->isPrivate = match.at("isPrivate").get<bool>();
                desc->directConnectInfos = ManagedNew<System::Collections::Generic::List<Ref<MatchDirectConnectInfo>>>();
                for (const nlohmann::json& info : match.at("directConnectInfos"))
                {
                    Ref<MatchDirectConnectInfo> connect = ManagedNew<MatchDirectConnectInfo>();
                    connect->nodeId = info.at("nodeId").get<uint16_t>();
                    connect->publicAddress = Managed(info.at("publicAddress").get<std::string>());
                    connect->privateAddress = Managed(info.at("privateAddress").get<std::string>());
                    desc->directConnectInfos->Add(connect);
                }
                response->matches->Add(desc);
            }
            benchmark::DoNotOptimize(response->matches->get_Count());
        });
}
BENCHMARK(ListReplyParse)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
