// The screen layout report a run writes with VELTO_GAME_LAYOUT_FILE (Game/Screens/ScreenLayoutLog.h),
// read back for the layout tests: frames of canvases, each with its screen size and the rects
// (pixels, origin at the bottom left) of its buttons and marked parts.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace layoutreport
{
struct Item
{
    std::string kind, name, layer;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, alpha = 0;
};

struct Frame
{
    int number = 0;
    std::string canvas;
    int width = 0, height = 0;
    std::vector<Item> items;
    const Item* Find(const std::string& name) const
    {
        for (const Item& item : items)
            if (item.name == name)
                return &item;
        return nullptr;
    }
};

inline std::vector<Frame> ReadLayout(const std::string& path)
{
    std::vector<Frame> frames;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream cells(line);
        std::string head;
        cells >> head;
        if (head == "frame")
        {
            frames.emplace_back();
            cells >> frames.back().number >> frames.back().canvas;
        }
        else if (head == "screen" && !frames.empty())
            cells >> frames.back().width >> frames.back().height;
        else if ((head == "button" || head == "part") && !frames.empty())
        {
            Item item;
            item.kind = head;
            cells >> item.name >> item.layer >> item.x0 >> item.y0 >> item.x1 >> item.y1 >> item.alpha;
            frames.back().items.push_back(item);
        }
    }
    return frames;
}

// More than half a pixel of overlap both ways: rects may touch, not meet.
inline bool Meet(const Item& a, const Item& b)
{
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0.5f && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 0.5f;
}
// a lies within b, to half a pixel.
inline bool Inside(const Item& a, const Item& b)
{
    return a.x0 >= b.x0 - 0.5f && a.y0 >= b.y0 - 0.5f && a.x1 <= b.x1 + 0.5f && a.y1 <= b.y1 + 0.5f;
}
inline bool OnScreen(const Item& item, const Frame& f)
{
    return item.x0 >= -0.5f && item.y0 >= -0.5f && item.x1 <= f.width + 0.5f && item.y1 <= f.height + 0.5f;
}
inline std::string Where(const Frame& f) { return "frame " + std::to_string(f.number) + " of " + f.canvas; }
} // namespace layoutreport
