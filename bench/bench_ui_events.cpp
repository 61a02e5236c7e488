// UI events: EventSystem.RaycastAll over 2,000 drawn graphics of one canvas for 10 pointers beside
// a bare loop over the same rectangles (hits gathered and ordered by depth), and a million
// ExecuteEvents.Execute of a click handler beside a million direct calls of the handler's method
// through the managed runtime.
#include <benchmark/benchmark.h>

#include "BenchScripting.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "UI/EventSystem/GraphicRaycaster.h"
#include "UI/EventSystem/InputModules.h"
#include "UI/UILibrary.h"

// Builds one scene in a real scripting runtime and measures two pairs on it: raycasting against
// scanning plain rectangles, and event dispatch against a direct managed call. Start creates the
// scene on its first call and leaves what the benchmarks need in the g_ globals, so each benchmark
// calls it before touching them. The rectangles are copied from the finished graphics after their
// depths are assigned, which gives the bare loop the same geometry and order to work from. Managed
// objects held in globals go through Keep, so they outlive Start.
void RegisterBindings_UI();

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::EventSystems;
using ScriptGameObject = VeltoEngine::GameObject;
typedef System::Collections::Generic::List<RaycastResult> ResultList;

constexpr int kGraphics = 2000;
constexpr int kPointers = 10;
constexpr int kExecutions = 1000000;
constexpr float kBox = 60;

struct BenchBox : VeltoEngine::UI::Graphic {};
// Shared by both dispatch benchmarks. Counting gives the handler a visible effect, so the calls
// cannot be dropped as useless work.
int g_Clicks = 0;
struct BenchClickHandler : VeltoEngine::MonoBehaviour
{
    void OnPointerClick(Ref<PointerEventData>) { ++g_Clicks; }
};
// These registrations are namespace-scope objects, so they are in place before Start brings up
// scripting. The assembly they name must also be in the image list Start passes to
// StartBenchScripting.
ManagedClassRegistration<BenchBox, VeltoEngine::UI::Graphic> s_Box("Assembly-CSharp.dll", "", "BenchBox", nullptr);
ManagedClassRegistration<BenchClickHandler, VeltoEngine::MonoBehaviour> s_Handler(
    "Assembly-CSharp.dll", "", "BenchClickHandler", [](ManagedClassBuilder<BenchClickHandler>& c) {
        // Both ways of calling depend on this line: ExecuteEvents reaches the handler through the
        // interface, and DirectManagedCall through the method name, which has to be spelled the
        // same there.
        c.Implements<IPointerClickHandler>().Method("OnPointerClick", &BenchClickHandler::OnPointerClick);
    });

// Bounds of one graphic with its depth, copied out once so that the bare loop makes no managed
// calls.
struct BareRect
{
    float xMin, yMin, xMax, yMax;
    int depth;
};

Ref<EventSystem>* g_System = nullptr;
Ref<PointerEventData>* g_Pointer = nullptr;
Ref<ResultList>* g_Results = nullptr;
Ref<ScriptGameObject>* g_HandlerObject = nullptr;
Ref<BenchClickHandler>* g_HandlerComponent = nullptr;
std::vector<BareRect> g_Rects;
Vector2 g_Positions[kPointers];

template<typename T>
Ref<T>* Keep(Ref<T> object)
{
    // The handle is never released and the Ref never deleted, so the object stays alive for the
    // rest of the process.
    ManagedGCHandleNew(object.Get(), false);
    return new Ref<T>(object);
}

// All four benchmarks call this, and the library may run each of them more than once, so the flag
// limits the work to the first call. Class and library registration come before the scripting
// start, and objects are created only after it.
void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    KeepRegistrationsLinked({&RegisterClass_Canvas, &RegisterClass_CanvasRenderer, &RegisterClass_RectTransform,
                             &RegisterBindings_UI});
    RegisterUILibrary();
    // The trailing XXXXXX is the template form that mkdtemp fills in place, which takes a writable
    // array and not a string literal.
    static char folder[] = "/tmp/velto-bench-ui-events-XXXXXX";
    StartBenchScripting(folder, {kManagedEngineImageName, kUIImageName, "Assembly-CSharp.dll"});
    // Swallows console output, which would otherwise mix with the benchmark report.
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
    // A fixed screen size keeps the result independent of a real display. The grid below spans the
    // same 1136 by 640.
    GetBindingServices().getScreenWidth = [] { return 1136; };
    GetBindingServices().getScreenHeight = [] { return 640; };

    ::GameObject& canvasObject = CreateGameObjectWithComponents("Canvas", "RectTransform", "Canvas", nullptr);
    ::UI::Canvas* nativeCanvas = canvasObject.QueryComponent<::UI::Canvas>();
    nativeCanvas->SetRenderMode(0);
    Ref<ScriptGameObject> canvas = static_cast<ScriptGameObject*>(GetScriptingObject(&canvasObject));
    // RaycastAll reaches the graphics of this canvas through its raycaster.
    canvas->AddComponent<VeltoEngine::UI::GraphicRaycaster>();
    // A 50 x 40 grid of overlapping boxes over the screen.
    for (int i = 0; i < kGraphics; ++i)
    {
        ::GameObject& box = CreateGameObjectWithComponents("Box", "RectTransform", "CanvasRenderer", nullptr);
        Ref<ScriptGameObject> object = static_cast<ScriptGameObject*>(GetScriptingObject(&box));
        object->get_transform()->SetParent(canvas->get_transform());
        Ref<BenchBox> graphic = object->AddComponent<BenchBox>();
        graphic->get_rectTransform()->set_sizeDelta(Vector2(kBox, kBox));
        // Centres are 22.72 apart across and 16 apart upwards, so boxes 60 wide overlap their
        // neighbours and one pointer hits several. Box 57 is column 7 of row 1, centred at about
        // (169, 24).
        const Vector2 centre(float(i % 50) * 1136.0f / 50 + 10, float(i / 50) * 640.0f / 40 + 8);
        object->get_transform()->set_position(Vector3(centre.x, centre.y, 0));
    }
    // Rebuilding, batching and numbering the depths come before get_depth is read below. The bare
    // loop sorts by those depths.
    Canvas::SendWillRenderCanvases();
    nativeCanvas->UpdateBatches();
    nativeCanvas->AssignAbsoluteDepths();
    const VeltoEngine::UI::GraphicRegistry::GraphicSet& graphics = VeltoEngine::UI::GraphicRegistry::GetGraphicsForCanvas(canvas->GetComponent<Canvas>());
    for (int i = 0; i < graphics.Count(); ++i)
    {
        const Vector3 p = graphics[i]->get_transform()->get_position();
        // Taking half the box size on either side assumes a centred pivot and no scaling on the
        // canvas.
        g_Rects.push_back({p.x - kBox / 2, p.y - kBox / 2, p.x + kBox / 2, p.y + kBox / 2, graphics[i]->get_depth()});
    }
    // A diagonal from (57, 31) to (984, 553), inside the screen throughout.
    for (int i = 0; i < kPointers; ++i)
        g_Positions[i] = Vector2(57.0f + 103.0f * i, 31.0f + 58.0f * i);

    ::GameObject& host = CreateGameObjectWithComponents("EventSystem", "Transform", nullptr);
    Ref<ScriptGameObject> hostObject = static_cast<ScriptGameObject*>(GetScriptingObject(&host));
    g_System = Keep(hostObject->AddComponent<EventSystem>());
    g_Pointer = Keep(ManagedNew<PointerEventData>(*g_System));
    g_Results = Keep(ManagedNew<ResultList>());

    ::GameObject& handler = CreateGameObjectWithComponents("Handler", "Transform", nullptr);
    g_HandlerObject = Keep(Ref<ScriptGameObject>(static_cast<ScriptGameObject*>(GetScriptingObject(&handler))));
    g_HandlerComponent = Keep((*g_HandlerObject)->AddComponent<BenchClickHandler>());

    (*g_Pointer)->position = g_Positions[3];
    (*g_System)->RaycastAll(*g_Pointer, *g_Results);
    // A trial raycast at (366, 205) has to hit something and the registry has to hold all 2,000
    // graphics. Otherwise the run stops, as it would be timing an empty scene.
    if ((*g_Results)->get_Count() == 0 || int(g_Rects.size()) != kGraphics)
        abort();
}

// kIsRate divides the count by the elapsed time and kInvert turns the result over. 1,000
// iterations are 10,000 positions; if they take 0.35 s, the counter shows 35u.
void PerPointer(benchmark::State& state)
{
    // Seconds per pointer position (printed with an SI suffix, e.g. 35u).
    state.counters["s/pointer"] = benchmark::Counter(double(kPointers) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RaycastAll2000Graphics(benchmark::State& state)
{
    Start();
    EventSystem* system = g_System->Get();
    for (auto _ : state)
        for (const Vector2& position : g_Positions)
        {
            (*g_Pointer)->position = position;
            system->RaycastAll(*g_Pointer, *g_Results);
            benchmark::DoNotOptimize((*g_Results)->get_Count());
        }
    PerPointer(state);
}
BENCHMARK(RaycastAll2000Graphics)->Unit(benchmark::kMicrosecond);

void BareRectangleLoop(benchmark::State& state)
{
    Start();
    std::vector<const BareRect*> hits;
    // Room for every rectangle, so push_back never allocates inside the timed loop.
    hits.reserve(kGraphics);
    for (auto _ : state)
        for (const Vector2& position : g_Positions)
        {
            hits.clear();
            // All four edges count as inside, and the whole list is scanned for each position.
            for (const BareRect& rect : g_Rects)
                if (position.x >= rect.xMin && position.x <= rect.xMax && position.y >= rect.yMin && position.y <= rect.yMax)
                    hits.push_back(&rect);
            // Highest depth first; the stable sort leaves rectangles of equal depth in the order
            // they were gathered.
            std::stable_sort(hits.begin(), hits.end(), [](const BareRect* a, const BareRect* b) { return a->depth > b->depth; });
            benchmark::DoNotOptimize(hits.data());
        }
    PerPointer(state);
}
BENCHMARK(BareRectangleLoop)->Unit(benchmark::kMicrosecond);

void ExecuteClickHandler(benchmark::State& state)
{
    Start();
    // One benchmark iteration is a million dispatches, so a reported time of 100 ms means 100 ns
    // for each.
    for (auto _ : state)
        for (int i = 0; i < kExecutions; ++i)
            ExecuteEvents::Execute(*g_HandlerObject, *g_Pointer, ExecuteEvents::pointerClickHandler);
    benchmark::DoNotOptimize(g_Clicks);
}
BENCHMARK(ExecuteClickHandler)->Unit(benchmark::kMillisecond);

void DirectManagedCall(benchmark::State& state)
{
    Start();
    // Being a function-local static, it is constructed on the first pass, after Start, and then
    // reused, so its construction stays out of the timed loop.
    static ManagedVirtualCall<void(Ref<PointerEventData>)> s_Call("OnPointerClick");
    for (auto _ : state)
        for (int i = 0; i < kExecutions; ++i)
            s_Call(*g_HandlerComponent, *g_Pointer);
    benchmark::DoNotOptimize(g_Clicks);
}
BENCHMARK(DirectManagedCall)->Unit(benchmark::kMillisecond);
}
