// Script text generators: 1,000 labels populated again with unchanged text and settings, which
// the generator answers from its last input without reaching the engine, beside the same number
// of bare equality checks of their settings held as plain structs.
#include <benchmark/benchmark.h>

#include "BenchScripting.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Text/TextTestSupport.h"
#include "ScriptApi/Text/Text.h"

// Compares two ways of telling that 1,000 labels need no new layout. Start builds the script
// generators, their texts and settings, and the plain copies of those settings, once per process,
// and populates each generator so that its input is already known before timing begins. Both
// benchmarks then call Start outside their timed loops, walk the same labels by index and report
// the time per label through the same inverted rate counter, so their figures can be set side by
// side.
void LinkBindingUnits();
void LinkScriptApiUnits();
void RegisterBindings_TextRendering();

namespace
{
constexpr int kLabels = 1000;

// The peer's settings: the same fields, compared exactly.
struct PlainSettings
{
    const void* font;
    float r, g, b, a;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    int32_t fontStyle, textAnchor;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize, resizeTextMaxSize;
    bool updateBounds;
    int32_t verticalOverflow, horizontalOverflow;
    float extentsX, extentsY, pivotX, pivotY;
    bool generateOutOfBounds;
    // Compares member by member in declaration order and stops at the first difference; padding
    // bytes between the fields play no part.
    bool operator==(const PlainSettings&) const = default;
};

// Parallel vectors: index i is the same label in each, so Start must push to all of them for every
// label.
struct Labels
{
    std::vector<Ref<VeltoEngine::TextGenerator>> generators;
    std::vector<Ref<ManagedString>> texts;
    std::vector<VeltoEngine::TextGenerationSettings> settings;
    std::vector<PlainSettings> plain, plainLast;
};
Labels* g_Labels = nullptr;

// Runs its setup on the first call only, so either benchmark may be run alone or first.
Labels& Start()
{
    if (g_Labels)
        return *g_Labels;
    // Naming the registration functions makes the linker keep the object files that define them.
    KeepRegistrationsLinked({&RegisterClass_Font, &RegisterBindings_TextRendering});
    static char folder[] = "/tmp/velto-bench-textlabels-XXXXXX";
    StartBenchScripting(folder);

    TextRenderingPrivate::Font* font = TextTest::MakeBoxFont();
    Ref<VeltoEngine::Font> scriptFont =
        VeltoEngine::CastObject<VeltoEngine::Font>(Ref<ManagedObject>(GetScriptingObject(font)));
    g_Labels = new Labels();
    // Engine memory is not scanned: the generators, texts and font live in a held managed array.
    Ref<System::Array<Ref<ManagedObject>>> keep = System::Array<Ref<ManagedObject>>::New(2 * kLabels + 1);
    // The handle is not stored, so nothing here releases it and the array stays reachable until
    // the process ends. Slots 0 to 999 hold generators, 1000 to 1999 texts and 2000 the font.
    ManagedGCHandleNew(keep.Get(), false);
    (*keep)[2 * kLabels] = scriptFont.Get();
    for (int i = 0; i < kLabels; ++i)
    {
        // Fields not assigned below stay zero or false, and the plain copy must spell out the same
        // values.
        VeltoEngine::TextGenerationSettings s{};
        s.font = scriptFont;
        s.color = VeltoEngine::Color(1, 1, 1, 1);
        s.lineSpacing = 1.0f;
        s.scaleFactor = 1.0f;
        s.richText = true;
        // Anchor and width vary with different periods: label 10 gets anchor 1 and width 163, and
        // a pair repeats only after 63 labels.
        s.textAnchor = i % 9;
        s.generationExtents = VeltoEngine::Vector2(160.0f + float(i % 7), 30.0f);
        s.pivot = VeltoEngine::Vector2(0.5f, 0.5f);
        Ref<ManagedString> text = ManagedStringNew(("Hole " + std::to_string(i) + "  par 4").c_str());
        Ref<VeltoEngine::TextGenerator> generator = ManagedNew<VeltoEngine::TextGenerator>();
        (*keep)[i] = generator.Get();
        (*keep)[kLabels + i] = text.Get();
        // This first call gives the generator the input that the timed calls repeat. A failure
        // ends the program, since the loop would otherwise time something else.
        if (!generator->Populate(text, s))
            abort();
        g_Labels->generators.push_back(generator);
        g_Labels->texts.push_back(text);
        g_Labels->settings.push_back(s);
        // Positional initialisation: the values must follow the field order of PlainSettings.
        const PlainSettings p{font, 1, 1, 1, 1, 0, 1.0f, true, 1.0f, 0, i % 9, false, 0, 0, false, 0, 0,
                              160.0f + float(i % 7), 30.0f, 0.5f, 0.5f, false};
        g_Labels->plain.push_back(p);
        g_Labels->plainLast.push_back(p);
    }
    return *g_Labels;
}

void ScriptLabelsRepopulated(benchmark::State& state)
{
    Labels& labels = Start();
    for (auto _ : state)
        for (int i = 0; i < kLabels; ++i)
            benchmark::DoNotOptimize(labels.generators[size_t(i)]->Populate(labels.texts[size_t(i)],
                                                                            labels.settings[size_t(i)]));
    // Rate plus invert turns labels per second into seconds per label: 1,000 labels in 20
    // microseconds give 2e-8, or 20 ns.
    state.counters["ns/label"] = benchmark::Counter(double(kLabels) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ScriptLabelsRepopulated)->Unit(benchmark::kMicrosecond);

void BareSettingsEquality(benchmark::State& state)
{
    Labels& labels = Start();
    for (auto _ : state)
        for (int i = 0; i < kLabels; ++i)
        {
            // The two sides are equal, so no early mismatch shortens the comparison and every
            // field is read.
            benchmark::DoNotOptimize(labels.plain[size_t(i)] == labels.plainLast[size_t(i)]);
            // Makes the compiler assume memory has changed, so it cannot reuse a result from an
            // earlier pass.
            benchmark::ClobberMemory();
        }
    state.counters["ns/label"] = benchmark::Counter(double(kLabels) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BareSettingsEquality)->Unit(benchmark::kMicrosecond);
} // namespace
