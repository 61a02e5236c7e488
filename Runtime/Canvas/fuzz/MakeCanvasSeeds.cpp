// Writes the seed corpus of the canvas target: the three classes as their own writer stores them
// and a few vertex lists from scripts.
// Usage: fuzz_canvas_seeds <fuzz folder> (writes corpus/storedcanvas).
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Canvas/fuzz/CanvasFuzzSetup.h"

namespace
{
// Writes one input in the layout SetScriptVertices reads: the head byte, the requested count in
// four bytes, then the raw vertices. A file that cannot be opened is skipped without a message.
void WriteVertices(const std::string& path, int32_t requested, int quads)
{
    std::vector<UIVertex> vertices(size_t(quads) * 4);
    // The corners of each quad run (0,0), (0,10), (10,10), (10,0).
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i].position = Vector3f(float(i % 4 < 2 ? 0 : 10), float(i % 4 == 1 || i % 4 == 2 ? 10 : 0), 0.0f);
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return;
    // The low two bits, both set, select the script vertices.
    const uint8_t head = 3;
    fwrite(&head, 1, 1, file);
    fwrite(&requested, 4, 1, file);
    fwrite(vertices.data(), sizeof(UIVertex), vertices.size(), file);
    fclose(file);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    StartCanvasFuzzEngine();
    const std::string folder = std::string(argv[1]) + "/corpus/storedcanvas/";
    UI::Canvas* canvas = Object::Produce<UI::Canvas>();
    canvas->Reset();
    canvas->SetRenderMode(UI::kRenderModeOverlay);
    canvas->SetSortingOrder(-3);
    canvas->SetPlaneDistance(12.5f);
    UI::CanvasRenderer* renderer = Object::Produce<UI::CanvasRenderer>();
    renderer->Reset();
    UI::CanvasGroup* group = Object::Produce<UI::CanvasGroup>();
    group->Reset();
    group->SetIgnoreParentGroups(true);
    for (uint8_t kind : {0, 2})
    {
        // The class sits in bits 0-1 and the read kind above them, so kind 2 gives the heads 8, 9
        // and 10.
        const uint8_t heads[3] = {uint8_t(kind << 2), uint8_t(kind << 2 | 1), uint8_t(kind << 2 | 2)};
        FuzzWriteSeed(folder + "canvas_" + std::to_string(kind), &heads[0], 1, *canvas);
        FuzzWriteSeed(folder + "renderer_" + std::to_string(kind), &heads[1], 1, *renderer);
        FuzzWriteSeed(folder + "group_" + std::to_string(kind), &heads[2], 1, *group);
    }
    // The requested counts cover an exact match (8 of 8), a negative one, one that is no multiple
    // of four (5 of 8), and 70000, above the 65535 limit.
    WriteVertices(folder + "vertices_quads", 8, 2);
    WriteVertices(folder + "vertices_negative", -4, 1);
    WriteVertices(folder + "vertices_odd", 5, 2);
    WriteVertices(folder + "vertices_past_limit", 70000, 1);
    DeleteObject(canvas);
    DeleteObject(renderer);
    DeleteObject(group);
    return 0;
}
