// UI rebuilds: 1,000 dirty sliced images rebuilt in one canvas update (PerformUpdate) beside a
// plain loop writing as many UIVertex of the same nine-slice grids, with the collector bytes
// allocated per frame; and a layout rebuild of 1,000 children in groups three deep beside a bare
// loop computing the same child rectangles from the same preferred sizes.
#include <benchmark/benchmark.h>

#include "BenchScripting.h"

#include <gc.h>

#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "UI/Core/Image.h"
#include "UI/Layout/LayoutGroups.h"
#include "UI/UILibrary.h"

// Measures what a canvas update costs for dirty images and for a nested layout, each beside a
// plain loop producing equivalent numbers without the UI classes. Start builds both scenes once
// and ends with an update, so the first build is not timed. The engine benchmarks then mark
// something dirty and call Canvas::SendWillRenderCanvases, which does the pending work. The plain
// loops repeat sizes, borders and spacings from Start as literal numbers, so a change to the scene
// has to be made in both places.
void RegisterClass_Canvas();
void RegisterClass_CanvasRenderer();
void RegisterClass_RectTransform();
void RegisterClass_Sprite();
void RegisterBindings_UI();
void RegisterBindings_GUI();

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using ScriptGameObject = VeltoEngine::GameObject;
using VeltoEngine::Canvas;
using VeltoEngine::Transform;

constexpr int kImages = 1000;
// A sliced image has 3 by 3 cells with 4 corners each, none of them shared: 9 * 4 = 36.
constexpr int kVerticesPerImage = 36;
// Used at all three levels of the layout, giving 10 * 10 * 10 = 1,000 leaves.
constexpr int kFanOut = 10;

std::vector<Ref<Image>*> g_Images;
Ref<RectTransform>* g_LayoutRoot = nullptr;
std::vector<Ref<RectTransform>*> g_Leaves;

template<typename T>
Ref<T>* Keep(Ref<T> object)
{
    // The handle is not released anywhere, so the object survives collections for as long as the
    // process runs.
    ManagedGCHandleNew(object.Get(), false);
    return new Ref<T>(object);
}

// Creates a game object with a RectTransform and, if asked, one more component, and returns its
// script side. The component list ends at the first null, so leaving out extra simply ends it
// earlier.
Ref<ScriptGameObject> Make(const char* name, Ref<Transform> parent, const char* extra = nullptr)
{
    ::GameObject& go = CreateGameObjectWithComponents(name, "RectTransform", extra, nullptr);
    Ref<ScriptGameObject> object = static_cast<ScriptGameObject*>(GetScriptingObject(&go));
    if (parent)
        object->get_transform()->SetParent(parent, false);
    return object;
}

void Start()
{
    static bool started = false;
    // The scene is shared by all the benchmarks here, and running this twice would double the
    // entries in g_Images and g_Leaves.
    if (started)
        return;
    started = true;
    KeepRegistrationsLinked({&RegisterClass_Canvas, &RegisterClass_CanvasRenderer, &RegisterClass_RectTransform,
                             &RegisterClass_Sprite, &RegisterBindings_UI, &RegisterBindings_GUI});
    RegisterUILibrary();
    static char folder[] = "/tmp/velto-bench-ui-layout-XXXXXX";
    StartBenchScripting(folder, {kManagedEngineImageName, kUIImageName});
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });

    ::Sprite* sprite = ::Object::Produce<::Sprite>();
    sprite->Reset();
    // A 64-pixel square with borders of 12 puts the inner texture coordinates at 12 / 64 = 0.1875
    // and 52 / 64 = 0.8125, the values written out in PlainUIVertexLoop.
    sprite->SetRect(Rectf(0, 0, 64, 64));
    sprite->SetBorder(Vector4f(12, 12, 12, 12));
    sprite->SetPixelsToUnits(100);
    sprite->GetRenderData().textureRect = Rectf(0, 0, 64, 64);
    Ref<VeltoEngine::Sprite> scriptSprite = CastObject<VeltoEngine::Sprite>(Ref<ManagedObject>(GetScriptingObject(sprite)));

    Ref<Transform> canvas = Make("Canvas", nullptr, "Canvas")->get_transform();
    for (int i = 0; i < kImages; ++i)
    {
        Ref<Image> image = Make("Image", canvas, "CanvasRenderer")->AddComponent<Image>();
        image->set_sprite(scriptSprite);
        image->set_type(Image::Type::Sliced);
        // 120 by 80 around a central pivot gives outer edges at ±60 and ±40, and the border of 12
        // puts the inner lines at ±48 and ±28.
        image->get_rectTransform()->set_sizeDelta(Vector2(120, 80));
        g_Images.push_back(Keep(image));
    }

    // Groups three deep: a row of 10 columns of 10 rows of 10 children.
    Ref<ScriptGameObject> root = Make("Root", Make("LayoutCanvas", nullptr, "Canvas")->get_transform());
    // With forced expansion off, the columns keep their preferred widths and do not share out the
    // spare part of the 4000. The bare loop relies on this when it places them side by side.
    root->AddComponent<HorizontalLayoutGroup>()->set_childForceExpandWidth(false);
    AsRectTransform(root->get_transform().Get())->set_sizeDelta(Vector2(4000, 3000));
    for (int a = 0; a < kFanOut; ++a)
    {
        Ref<ScriptGameObject> column = Make("Column", root->get_transform());
        Ref<VerticalLayoutGroup> vertical = column->AddComponent<VerticalLayoutGroup>();
        vertical->set_spacing(2);
        vertical->set_childForceExpandHeight(false);
        vertical->set_childForceExpandWidth(false);
        for (int b = 0; b < kFanOut; ++b)
        {
            Ref<ScriptGameObject> row = Make("Row", column->get_transform());
            Ref<HorizontalLayoutGroup> horizontal = row->AddComponent<HorizontalLayoutGroup>();
            horizontal->set_spacing(1);
            horizontal->set_childForceExpandWidth(false);
            horizontal->set_childForceExpandHeight(false);
            for (int c = 0; c < kFanOut; ++c)
            {
                Ref<ScriptGameObject> leaf = Make("Leaf", row->get_transform());
                Ref<LayoutElement> element = leaf->AddComponent<LayoutElement>();
                // Widths depend only on the place in the row (10 to 19) and heights only on the
                // row (5 to 14), so the bare loop can work them out from c and b without storing
                // them.
                element->set_preferredWidth(float(10 + c));
                element->set_preferredHeight(float(5 + b));
                g_Leaves.push_back(Keep(AsRectTransform(leaf->get_transform().Get())));
            }
        }
    }
    g_LayoutRoot = Keep(AsRectTransform(root->get_transform().Get()));
    // Does the first build of all images and groups here, so the timed loops measure rebuilds
    // only.
    Canvas::SendWillRenderCanvases();
}

void DirtySlicedImagesPerformUpdate(benchmark::State& state)
{
    Start();
    double gcBytes = 0;
    for (auto _ : state)
    {
        // An update leaves the images clean, so they are marked again in each iteration. This
        // marking is part of the measured time.
        for (Ref<Image>* image : g_Images)
            (*image)->SetVerticesDirty();
        // GC_get_total_bytes counts bytes allocated since the start and does not drop when memory
        // is collected, so the difference is the allocation of this update even if a collection
        // happens during it. It is read after the marking, which keeps the marking's allocations
        // out of the count.
        const size_t before = GC_get_total_bytes();
        Canvas::SendWillRenderCanvases();
        gcBytes += double(GC_get_total_bytes() - before);
    }
    state.counters["vertices/s"] = benchmark::Counter(double(kImages) * kVerticesPerImage * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    state.counters["gc_bytes/frame"] = gcBytes / double(state.iterations());
}
BENCHMARK(DirtySlicedImagesPerformUpdate)->Unit(benchmark::kMicrosecond);

void PlainUIVertexLoop(benchmark::State& state)
{
    Start();
    std::vector<UIVertex> vertices(size_t(kImages) * kVerticesPerImage);
    for (auto _ : state)
    {
        UIVertex* out = vertices.data();
        for (int i = 0; i < kImages; ++i)
        {
            // Grid lines of one image, from left to right and from bottom to top, with the
            // matching texture coordinates below. The same uv values serve both axes because the
            // sprite and its borders are square.
            const float lines[4] = {-60, -48, 48, 60};
            const float rows[4] = {-40, -28, 28, 40};
            const float uv[4] = {0, 0.1875f, 0.8125f, 1};
            for (int x = 0; x < 3; ++x)
                for (int y = 0; y < 3; ++y)
                {
                    // Corners go round the cell from its lower left. Cell (0, 0) gives (-60, -40),
                    // (-60, -28), (-48, -28) and (-48, -40).
                    const int corners[4][2] = {{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}};
                    for (const auto& corner : corners)
                    {
                        // Starts from the default vertex so that the remaining fields are written
                        // as well, not just position and uv0.
                        UIVertex v = UIVertex::s_DefaultVertex;
                        v.position = Vector3(lines[corner[0]], rows[corner[1]], 0);
                        v.uv0 = Vector2(uv[corner[0]], uv[corner[1]]);
                        *out++ = v;
                    }
                }
        }
        benchmark::DoNotOptimize(vertices.data());
        // Makes the compiler treat the buffer as read, so the stores of each iteration have to be
        // carried out.
        benchmark::ClobberMemory();
    }
    state.counters["vertices/s"] = benchmark::Counter(double(kImages) * kVerticesPerImage * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(PlainUIVertexLoop)->Unit(benchmark::kMicrosecond);

void LayoutRebuild1000Children(benchmark::State& state)
{
    Start();
    for (auto _ : state)
    {
        // Marking the root only queues the rebuild; the canvas update that follows carries it out.
        LayoutRebuilder::MarkLayoutForRebuild(*g_LayoutRoot);
        Canvas::SendWillRenderCanvases();
    }
    // The last leaf has a preferred width of 19, so a width of zero means the layout did not run.
    // Negating the comparison also catches NaN, which "<= 0" would let through.
    if (!((*g_Leaves.back())->get_rect().get_width() > 0))
        abort();
}
BENCHMARK(LayoutRebuild1000Children)->Unit(benchmark::kMicrosecond);

// The same rows and columns from the same preferred sizes: sums up, positions down.
void BareLayoutLoop(benchmark::State& state)
{
    Start();
    struct Box
    {
        float x, y, w, h;
    };
    std::vector<Box> boxes(size_t(kFanOut) * kFanOut * kFanOut);
    for (auto _ : state)
    {
        float columnX = 0;
        for (int a = 0; a < kFanOut; ++a)
        {
            float columnWidth = 0;
            for (int b = 0; b < kFanOut; ++b)
            {
                // Starts at -1 because the loop adds a spacing of 1 after every child, one more
                // than there are gaps: -1 + 145 + 10 = 154, which is ten widths and nine gaps.
                float rowWidth = -1;
                for (int c = 0; c < kFanOut; ++c)
                    rowWidth += float(10 + c) + 1;
                // A column is as wide as its widest row. This has to be known before the next
                // column can be placed, so the widths are summed in a pass of their own.
                columnWidth = std::max(columnWidth, rowWidth);
            }
            float rowY = 0;
            for (int b = 0; b < kFanOut; ++b)
            {
                float x = columnX;
                for (int c = 0; c < kFanOut; ++c)
                {
                    // Leaves are stored column by column, then row by row: a = 2, b = 3, c = 4 is
                    // box 234, the same order as g_Leaves.
                    Box& box = boxes[size_t((a * kFanOut + b) * kFanOut + c)];
                    box = {x, rowY, float(10 + c), float(5 + b)};
                    x += box.w + 1;
                }
                // The row's height plus the vertical spacing of 2 set on the columns in Start.
                rowY += float(5 + b) + 2;
            }
            // No gap is added, since Start sets no spacing on the root group.
            columnX += columnWidth;
        }
        benchmark::DoNotOptimize(boxes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BareLayoutLoop)->Unit(benchmark::kMicrosecond);
} // namespace
