// The script side's web forms and analytics events, each beside a peer doing the same work:
// - 10 MB of random bytes URL-encoded by WWWTranscoder beside libcurl's curl_easy_escape of the
//   same bytes, 1 MB a call (both escape every byte outside a fixed set through a table);
// - a multipart body of a 10 MB file and three plain fields built by WWWForm beside a bare loop
//   appending the same framing lines and bytes into one buffer;
// - 1,000 custom events checked and written as JSON by the analytics session beside the same
//   checks written inline followed by nlohmann's dump of the same event, and followed by RapidJSON's
//   own writer called directly.
#include <benchmark/benchmark.h>

#include "BenchPaired.h"
#include "BenchScripting.h"

#include <curl/curl.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "ScriptApi/Analytics/AnalyticsSession.h"
#include "ScriptApi/Networking/WWWForm.h"

namespace
{
using namespace VeltoEngine;
namespace VA = VeltoEngine::Analytics;

// The benchmarks in this file call this first, since they make managed objects right after it.
// Later calls return at once, so the order in which the benchmarks run does not matter.
void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // The array is static and writable, so the name stays valid after this function returns and
    // can be changed in place.
    static char folder[] = "/tmp/velto-bench-web-forms-XXXXXX";
    StartBenchScripting(folder);
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

const size_t kTenMegabytes = 10 * 1024 * 1024;

const std::vector<uint8_t>& RandomBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out(kTenMegabytes);
        // The seed is fixed, so the engine and its peers get the same bytes on each run. The cast
        // keeps the low eight bits of each draw.
        std::mt19937 generator(7);
        for (uint8_t& b : out)
            b = uint8_t(generator());
        return out;
    }();
    return bytes;
}

// The bytes are copied, so the managed array does not depend on the vector's storage.
Ref<ByteArray> ToArray(const std::vector<uint8_t>& bytes)
{
    Ref<ByteArray> array = ByteArray::New(int64_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->Elements());
    return array;
}

// Held by a strong handle for the program's life, as a static reference is no root.
Ref<ByteArray> Kept(Ref<ByteArray> array)
{
    // The handle's value is not kept, so nothing here can free it later.
    ManagedGCHandleNew(array.Get(), false);
    return array;
}

void UrlEncoding(benchmark::State& state)
{
    Start();
    // The managed copy is made once, before the paired runs, so neither side's work includes it.
    static Ref<ByteArray> input = Kept(ToArray(RandomBytes()));
    static CURL* curl = curl_easy_init();
    size_t engineSize = 0, peerSize = 0;
    RunPaired(
        state, "engine/libcurl",
        [&] {
            Ref<ByteArray> out = WWWTranscoder::UrlEncodeBytes(input);
            engineSize = size_t(out->get_Length());
            benchmark::DoNotOptimize(out->Elements());
        },
        [&] {
            // libcurl refuses a text whose escaped form passes 8 MB: 1 MB at a time into one buffer.
            std::string out;
            // The worst case turns each byte into a percent sign and two digits, so three times
            // the input is enough and the text never reallocates while it grows.
            out.reserve(RandomBytes().size() * 3);
            const size_t kChunk = 1024 * 1024;
            for (size_t at = 0; at < RandomBytes().size(); at += kChunk)
            {
                // Ten mebibytes make ten full pieces. The minimum would shorten the last one if
                // the size were no multiple of 1 MiB. Bytes are escaped one by one, so cutting the
                // input does not change the result.
                const size_t count = std::min(kChunk, RandomBytes().size() - at);
                // The count must be passed because random bytes contain zeros. A count of 0 would
                // make libcurl measure the text with strlen, but the loop condition leaves at
                // least one byte here.
                char* escaped = curl_easy_escape(curl, reinterpret_cast<const char*>(RandomBytes().data() + at), int(count));
                if (!escaped)
                    return;
                // Escaped text holds no zero byte, so appending it as a C string takes all of it.
                out.append(escaped);
                curl_free(escaped);
            }
            // About one random byte in 256 is a space, some 40,960 here, so this size should
            // exceed the engine's by roughly 80 KB.
            peerSize = out.size();
            benchmark::DoNotOptimize(out.data());
        });
    // Spaces are one byte in the engine's form and three in libcurl's; every other escape matches.
    if (engineSize < RandomBytes().size() || peerSize < engineSize)
        state.SkipWithError("the encodings differ in size beyond the spaces");
}
BENCHMARK(UrlEncoding)->UseManualTime()->Unit(benchmark::kMillisecond);

void MultipartForm(benchmark::State& state)
{
    Start();
    static Ref<ByteArray> file = Kept(ToArray(RandomBytes()));
    const std::pair<const char*, const char*> fields[] = {{"player", "ace"}, {"score", "12345"}, {"course", "Green Hills"}};
    // The engine's run stores its boundary here for the peer, so that both bodies carry delimiters
    // of the same length and their sizes can be compared.
    std::string boundary;
    size_t engineSize = 0, peerSize = 0;
    RunPaired(
        state, "engine/bare",
        [&] {
            // A new form is made in each pass, so the fields and the file are added afresh and do
            // not pile up from earlier passes.
            Ref<WWWForm> form = ManagedNew<WWWForm>();
            for (const auto& [name, value] : fields)
                form->AddFieldText(ManagedStringNew(name), ManagedStringNew(value));
            form->AddFile(ManagedStringNew("replay"), file, ManagedStringNew("replay.bin"), ManagedStringNew("application/octet-stream"));
            std::vector<uint8_t> body;
            form->BuildBody(body);
            engineSize = body.size();
            // The bytes are copied out with their length, so the text outlives the form and needs
            // no terminating zero.
            boundary.assign(reinterpret_cast<const char*>(form->boundary->Elements()), size_t(form->boundary->get_Length()));
            benchmark::DoNotOptimize(body.data());
        },
        [&] {
            // The conditional yields a temporary, which is a copy when a boundary is known, and
            // the reference keeps it alive to the end of the lambda. If this side runs before the
            // engine, 40 filler characters stand in for the boundary.
            const std::string& b = boundary.empty() ? std::string(40, 'x') : boundary;
            std::vector<uint8_t> body;
            // The extra 4,096 bytes hold the headers, fields and delimiters, so the body is
            // allocated once.
            body.reserve(RandomBytes().size() + 4096);
            auto append = [&](const char* text, size_t n) { body.insert(body.end(), text, text + n); };
            auto appendText = [&](const std::string& text) { append(text.data(), text.size()); };
            for (const auto& [name, value] : fields)
            {
                // The part opens with a line break, two dashes and the boundary. The empty line
                // after the headers marks where the value starts, so these bytes must match the
                // engine's framing exactly for the sizes to agree.
                appendText("\r\n--" + b + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\nContent-Disposition: form-data; name=\"");
                appendText(name);
                appendText("\"\r\n\r\n");
                appendText(value);
            }
            appendText("\r\n--" + b +
                       "\r\nContent-Type: application/octet-stream\r\nContent-Disposition: form-data; name=\"replay\"; filename=\"replay.bin\"\r\n\r\n");
            append(reinterpret_cast<const char*>(RandomBytes().data()), RandomBytes().size());
            // Two more dashes after the boundary mark the end of the whole body.
            appendText("\r\n--" + b + "--\r\n");
            peerSize = body.size();
            benchmark::DoNotOptimize(body.data());
        });
    // Only the sizes are compared. The contents may differ, for instance in the boundary's
    // characters.
    if (engineSize != peerSize)
        state.SkipWithError("the bodies differ in size");
}
BENCHMARK(MultipartForm)->UseManualTime()->Unit(benchmark::kMillisecond);

// The events' parameters, as the game sends them: texts, whole numbers, fractions and flags.
using Value = std::variant<std::string, int64_t, double, bool>;
// The parameters are a list of pairs, not a map, so they keep their order and each writer puts out
// the keys in the same sequence.
struct EventData
{
    std::string name;
    std::vector<std::pair<std::string, Value>> parameters;
};

const std::vector<EventData>& Events()
{
    static const std::vector<EventData> events = [] {
        std::vector<EventData> out;
        // The casts choose which alternative of the variant is stored, and with it the JSON type.
        // Event 41 gets "Stage 1", 7 holes, 123 coins, 10.25 seconds, "Costume 5" and true.
        for (int i = 0; i < 1000; ++i)
            out.push_back({"GameOver",
                           {{"stage", std::string("Stage ") + std::to_string(i % 40)},
                            {"holes", int64_t(i % 17)},
                            {"coins", int64_t(i * 3)},
                            {"seconds", double(i) * 0.25},
                            {"costume", std::string("Costume ") + std::to_string(i % 9)},
                            {"practice", bool(i & 1)}}});
        return out;
    }();
    return events;
}

// The session the engine's events go through: started, without a cloud service behind it, and
// with an hourly quota that lets every event of a run through.
Ref<VA::SessionImpl> EngineSession()
{
    static Ref<VA::SessionImpl> session = [] {
        Ref<VA::AnalyticsCloudService> cloud = ManagedNew<VA::AnalyticsCloudService>();
        cloud->m_CloudService = nullptr;
        // The session is started before its settings are changed, and the handle taken at the end
        // keeps it alive, since the static reference does not.
        Ref<VA::SessionImpl> s = ManagedNew<VA::SessionImpl>(VA::PlatformWrapper::GetPlatformWrapper());
        s->StartSession(ManagedStringNew("bench"), cloud);
        // The quota still fits a signed 32-bit number. At 1,000 events a pass it would take two
        // million passes within an hour to use it up.
        s->m_Config->ApplyConfigJson(ManagedStringNew(R"({"config":{"events":{"custom":{"per_hour":2000000000}}}})"));
        ManagedGCHandleNew(s.Get(), false);
        return s;
    }();
    return session;
}

// The managed parameter objects are built once, in the order of Events(), so index i here belongs
// to event i. The peers that need a tree prepare theirs ahead in the same way.
std::vector<Ref<VA::JsonObject>>& EngineParameters()
{
    static std::vector<Ref<VA::JsonObject>> all = [] {
        std::vector<Ref<VA::JsonObject>> out;
        for (const EventData& event : Events())
        {
            Ref<VA::JsonObject> parameters = ManagedNew<VA::JsonObject>();
            for (const auto& [key, value] : event.parameters)
            {
                // Each alternative is boxed as its own managed type. The last branch takes
                // whatever is left as a bool, so a type added to the variant needs a branch of its
                // own, or std::get throws.
                Ref<ManagedObject> boxed;
                if (auto* text = std::get_if<std::string>(&value))
                    boxed = Ref<ManagedObject>(ManagedStringNewUTF8(text->data(), text->size()));
                else if (auto* whole = std::get_if<int64_t>(&value))
                    boxed = Json::BoxLong(*whole);
                else if (auto* fraction = std::get_if<double>(&value))
                    boxed = Json::BoxDouble(*fraction);
                else
                    boxed = Json::BoxBool(std::get<bool>(value));
                parameters->set_Item(ManagedStringNewUTF8(key.data(), key.size()), boxed);
            }
            // Each object gets its own strong handle, as Kept gives the arrays, so it lives as
            // long as the vector that refers to it.
            ManagedGCHandleNew(parameters.Get(), false);
            out.push_back(parameters);
        }
        return out;
    }();
    return all;
}

// Milliseconds since the epoch from the system clock, used as the peers' "t" value and not for
// timing.
int64_t Now() { return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// A global, so that the queue callback can add to it without capturing anything.
size_t g_EngineBytes = 0;
void EngineEvents()
{
    Ref<VA::SessionImpl> session = EngineSession();
    std::vector<Ref<VA::JsonObject>>& parameters = EngineParameters();
    Ref<ManagedString> name = ManagedStringNew("GameOver");
    // The count starts again in each pass, so the benchmarks see the last pass only and not a sum.
    g_EngineBytes = 0;
    // The callback is set just for this pass and cleared at the end, so events queued at other
    // times are not counted.
    VA::AnalyticsCloudService::s_OnQueued = [](const Ref<ManagedString>& json, int32_t) { g_EngineBytes += size_t(json->m_Length); };
    for (size_t i = 0; i < parameters.size(); ++i)
        if (session->CustomEvent(name, parameters[i]) != VA::AnalyticsResult::Ok)
            g_EngineBytes = 0;
    VA::AnalyticsCloudService::s_OnQueued = nullptr;
}

// The session's checks written inline: at most 10 parameters, their keys' and value texts' lengths
// summed to at most 500, plain value types only (all are, by construction of the variant).
template<typename TextLength>
bool Checked(const EventData& event, TextLength textLength)
{
    // The name must have 1 to 100 bytes. It is held to its own limit and does not count towards
    // the sum below.
    if (event.name.empty() || event.name.size() > 100 || event.parameters.size() > 10)
        return false;
    // For event 41 the six keys make 37 bytes and the values 29 ("Stage 1" is 7, 7 is 1, 123 is 3,
    // 10.25 is 5, "Costume 5" is 9, true is 4). The total of 66 is far below the limit.
    size_t total = 0;
    for (const auto& [key, value] : event.parameters)
        total += key.size() + textLength(value);
    return total <= 500;
}

void EventsBesideNlohmann(benchmark::State& state)
{
    Start();
    using Tree = nlohmann::ordered_json;
    // These trees are built before the paired runs, as the engine's parameters are. The ordered
    // variant keeps the keys as they were inserted, where nlohmann's default object would sort
    // them.
    static const std::vector<Tree> peerParameters = [] {
        std::vector<Tree> out;
        for (const EventData& event : Events())
        {
            Tree object = Tree::object();
            // The visitor assigns the value with its real type, so numbers and flags stay numbers
            // and flags in the JSON instead of becoming texts.
            for (const auto& [key, value] : event.parameters)
                std::visit([&](const auto& v) { object[key] = v; }, value);
            out.push_back(std::move(object));
        }
        return out;
    }();
    size_t peerBytes = 0;
    RunPaired(state, "engine/nlohmann", [] { EngineEvents(); },
              [&] {
                  peerBytes = 0;
                  // The clock is read once a pass, so all the events of a pass carry the same
                  // time.
                  const int64_t now = Now();
                  for (size_t i = 0; i < Events().size(); ++i)
                  {
                      const EventData& event = Events()[i];
                      const bool ok = Checked(event, [](const Value& value) {
                          // Texts count by their raw length, without the quotes a dump would add.
                          // Both return statements must give the same type, since the lambda's
                          // return type is deduced.
                          if (auto* text = std::get_if<std::string>(&value))
                              return text->size();
                          // Other values count by the length of their JSON text, so true counts as
                          // 4.
                          return std::visit([](const auto& v) { return Tree(v).dump().size(); }, value);
                      });
                      if (!ok)
                          continue;
                      Tree out = Tree::object();
                      out["type"] = "custom";
                      out["t"] = now;
                      out["name"] = event.name;
                      // The assignment copies the prepared tree, which has to stay whole for the
                      // next pass.
                      out["custom_params"] = peerParameters[i];
                      peerBytes += out.dump().size();
                  }
              });
    if (g_EngineBytes == 0 || peerBytes == 0)
        state.SkipWithError("an event was refused");
}
BENCHMARK(EventsBesideNlohmann)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peer here builds no tree: it writes the JSON straight from the event data, field by field.
void EventsBesideRapidJson(benchmark::State& state)
{
    Start();
    size_t peerBytes = 0;
    RunPaired(state, "engine/rapidjson", [] { EngineEvents(); },
              [&] {
                  peerBytes = 0;
                  const int64_t now = Now();
                  for (const EventData& event : Events())
                  {
                      const bool ok = Checked(event, [](const Value& value) {
                          if (auto* text = std::get_if<std::string>(&value))
                              return text->size();
                          // A writer produces one root value, so each number or flag is measured
                          // with a new writer and an empty buffer.
                          rapidjson::StringBuffer buffer;
                          rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                          if (auto* whole = std::get_if<int64_t>(&value))
                              writer.Int64(*whole);
                          else if (auto* fraction = std::get_if<double>(&value))
                              writer.Double(*fraction);
                          else
                              writer.Bool(std::get<bool>(value));
                          return buffer.GetSize();
                      });
                      if (!ok)
                          continue;
                      rapidjson::StringBuffer buffer;
                      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                      // The writer only follows the calls it gets: inside an object each value
                      // needs its key first, and each StartObject needs its own EndObject.
                      writer.StartObject();
                      writer.Key("type");
                      writer.String("custom");
                      writer.Key("t");
                      writer.Int64(now);
                      writer.Key("name");
                      // The length is passed along, so the writer need not search for the end of
                      // the text.
                      writer.String(event.name.c_str(), rapidjson::SizeType(event.name.size()));
                      writer.Key("custom_params");
                      writer.StartObject();
                      for (const auto& [key, value] : event.parameters)
                      {
                          writer.Key(key.c_str(), rapidjson::SizeType(key.size()));
                          if (auto* text = std::get_if<std::string>(&value))
                              writer.String(text->c_str(), rapidjson::SizeType(text->size()));
                          else if (auto* whole = std::get_if<int64_t>(&value))
                              writer.Int64(*whole);
                          else if (auto* fraction = std::get_if<double>(&value))
                              writer.Double(*fraction);
                          else
                              writer.Bool(std::get<bool>(value));
                      }
                      // The first call closes custom_params and the second closes the event
                      // itself.
                      writer.EndObject();
                      writer.EndObject();
                      peerBytes += buffer.GetSize();
                  }
              });
    if (g_EngineBytes == 0 || peerBytes == 0)
        state.SkipWithError("an event was refused");
}
BENCHMARK(EventsBesideRapidJson)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
