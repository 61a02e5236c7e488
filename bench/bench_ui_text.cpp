// UI texts: 200 texts of 30 characters given a new string every frame and rebuilt by the canvas
// update (each populates its generator and hands the scaled glyph quads on), beside the text
// generator called directly on the same strings with the same settings.
#include <benchmark/benchmark.h>

#include "BenchScripting.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Text/TextTestSupport.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "UI/Core/Text.h"
#include "UI/UILibrary.h"

// Compares the full path of a changed UI text, from set_text through the canvas update, with
// calling a TextGenerator directly. Start builds one Scene whose lists run in parallel: index i
// gives a text, its generator, its settings and its two strings. Both benchmarks walk those lists
// in the same order and switch strings on every frame, so they generate the same characters. The
// difference between the two figures is therefore the cost of the UI layer around the generator.
void RegisterClass_Canvas();
void RegisterClass_CanvasRenderer();
void RegisterClass_RectTransform();
void RegisterClass_Font();
void RegisterBindings_UI();
void RegisterBindings_GUI();
void RegisterBindings_TextRendering();

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using ScriptGameObject = VeltoEngine::GameObject;
using VeltoEngine::Canvas;
using VeltoEngine::Transform;

constexpr int kTexts = 200;
// Characters per label. The format string in Start has to produce exactly this many, and the
// checks after the loops expect four vertices for each.
constexpr int kLength = 30;

// Entry i of every list belongs to label i, so anything added for one label has to be added to all
// of them.
struct Scene
{
    std::vector<Ref<Text>*> texts;
    std::vector<Ref<TextGenerator>*> generators;
    std::vector<TextGenerationSettings> settings;
    // Two strings per text, alternated frame by frame so every frame changes every text.
    std::vector<Ref<ManagedString>*> strings[2];
};
// Null until Start has brought up scripting, and also the mark that tells later calls the scene is
// ready.
Scene* g_Scene = nullptr;

template<typename T>
Ref<T>* Keep(Ref<T> object)
{
    // Nothing releases this handle, so the texts, strings and generators in the Scene stay alive
    // between benchmarks.
    ManagedGCHandleNew(object.Get(), false);
    return new Ref<T>(object);
}

Scene& Start()
{
    if (g_Scene)
        return *g_Scene;
    KeepRegistrationsLinked({&RegisterClass_Canvas, &RegisterClass_CanvasRenderer, &RegisterClass_RectTransform,
                             &RegisterClass_Font, &RegisterBindings_UI, &RegisterBindings_GUI,
                             &RegisterBindings_TextRendering});
    RegisterUILibrary();
    static char folder[] = "/tmp/velto-bench-ui-text-XXXXXX";
    StartBenchScripting(folder, {kManagedEngineImageName, kUIImageName});
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
    g_Scene = new Scene();

    Ref<VeltoEngine::Font> font =
        CastObject<VeltoEngine::Font>(Ref<ManagedObject>(GetScriptingObject(::TextTest::MakeBoxFont())));
    ::GameObject& canvasObject = CreateGameObjectWithComponents("Canvas", "RectTransform", "Canvas", nullptr);
    Ref<Transform> canvas = static_cast<ScriptGameObject*>(GetScriptingObject(&canvasObject))->get_transform();
    for (int i = 0; i < kTexts; ++i)
    {
        ::GameObject& go = CreateGameObjectWithComponents("Label", "RectTransform", "CanvasRenderer", nullptr);
        Ref<ScriptGameObject> label = static_cast<ScriptGameObject*>(GetScriptingObject(&go));
        label->get_transform()->SetParent(canvas, false);
        Ref<Text> text = label->AddComponent<Text>();
        // The size is set before the rect is read for the generation settings further down, which
        // take their extents from it.
        text->get_rectTransform()->set_sizeDelta(Vector2(320, 24));
        text->set_font(font);
        text->set_fontSize(20);
        for (int k = 0; k < 2; ++k)
        {
            // One byte more than the text, for the terminator that snprintf writes; without it the
            // last character would be cut off.
            char buffer[kLength + 1];
            // The padded fields keep the length at 30 for all 200 labels. Label 12 with k = 1
            // gives "Hole 012 par 4 best 00085 ....", from 12 * 7 + 1 = 85. The two strings of a
            // label differ in the par digit and in the last number.
            snprintf(buffer, sizeof(buffer), "Hole %03d par %d best %05d ....", i, 3 + k, i * 7 + k);
            g_Scene->strings[k].push_back(Keep(Ref<ManagedString>(ManagedStringNew(buffer))));
        }
        // Starts on string 1, because frame 0 of the first run sets string 0 and should already be
        // a change.
        text->set_text(*g_Scene->strings[1].back());
        g_Scene->texts.push_back(Keep(text));
        const Rect rect = text->get_rectTransform()->get_rect();
        // Asking the text for its own settings, with the extents of its own rect, gives the direct
        // generator the same font, size and box.
        g_Scene->settings.push_back(text->GetGenerationSettings(Vector2(rect.get_width(), rect.get_height())));
        g_Scene->generators.push_back(Keep(ManagedNew<TextGenerator>(kLength)));
    }
    // Builds all labels once before timing begins, so first-time work is not counted in the
    // frames.
    Canvas::SendWillRenderCanvases();
    return *g_Scene;
}

void UITextsRepopulatedPerFrame(benchmark::State& state)
{
    Scene& scene = Start();
    int frame = 0;
    for (auto _ : state)
    {
        // Gives 0, 1, 0, 1 and so on, so consecutive frames never set the same string.
        const int k = frame++ & 1;
        for (int i = 0; i < kTexts; ++i)
            (*scene.texts[size_t(i)])->set_text(*scene.strings[k][size_t(i)]);
        Canvas::SendWillRenderCanvases();
    }
    // 30 characters need 120 vertices. Fewer would mean that the text was cut off or never
    // generated, and the time would be worthless.
    if ((*scene.texts[0])->get_cachedTextGenerator()->get_vertexCount() < kLength * 4)
        abort();
    // Texts are counted in millions, so the inverted rate comes out in microseconds per text:
    // 1,000 iterations are 200,000 texts, and 0.5 s for them reads as 2.5.
    state.counters["us/text"] = benchmark::Counter(double(kTexts) * double(state.iterations()) / 1e6,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(UITextsRepopulatedPerFrame)->Unit(benchmark::kMicrosecond);

// The peer: the generator alone, populated and its vertices read, on the same work.
void TextGeneratorDirect(benchmark::State& state)
{
    Scene& scene = Start();
    int frame = 0;
    for (auto _ : state)
    {
        const int k = frame++ & 1;
        for (int i = 0; i < kTexts; ++i)
        {
            Ref<TextGenerator>& generator = *scene.generators[size_t(i)];
            generator->Populate(*scene.strings[k][size_t(i)], scene.settings[size_t(i)]);
            // Fetching the vertices belongs to the measured work, since a UI text also has to read
            // them back before it can hand its quads on.
            benchmark::DoNotOptimize(generator->get_verts().Get());
        }
    }
    // The same check as for the UI path, so both figures stand for complete texts.
    if ((*scene.generators[0])->get_vertexCount() < kLength * 4)
        abort();
    state.counters["us/text"] = benchmark::Counter(double(kTexts) * double(state.iterations()) / 1e6,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(TextGeneratorDirect)->Unit(benchmark::kMicrosecond);
} // namespace

