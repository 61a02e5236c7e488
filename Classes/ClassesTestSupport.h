// Test support of the player program: a process run with its output, and a bundle folder with the
// minimal data folder written by the data-folder writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/DataFolder/FirstScene.h"

struct ProcessResult
{
    int exitCode = -1;
    std::string output;
};

// Runs the program with the arguments (standard output and error together), at most 60 seconds.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

// A temporary folder removed at destruction; writes the minimal bundle into it when asked.
class TemporaryBundle
{
public:
    explicit TemporaryBundle(bool withMainData = true);
    // The writer's own switches (for example "--gui-sample").
    explicit TemporaryBundle(const std::vector<std::string>& writerSwitches);
    ~TemporaryBundle();
    const std::string& Path() const { return m_Path; }
    bool Written() const { return m_Written; }

private:
    std::string m_Path;
    bool m_Written = false;
};

// A PNG file read back, top row first as the file stores it.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    FirstScene::Colour8 At(int x, int y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    uint8_t AlphaAt(int x, int y) const { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3]; }
};
bool ReadPNG(const std::string& path, Picture& picture);

// Writes a level with the writer's switches, plays it headless for frameCount frames in folders of
// its own and reads the last frame. keepAs, when given, is where a copy of the frame is kept for a
// person to look at.
bool RenderWrittenLevel(const std::vector<std::string>& switches, Picture& picture, std::string& output,
                        int frameCount = 3, const std::string& keepAs = std::string());
// The pixel under world point (x, y) of an orthographic camera of that size on the view's axis:
// the view's height spans twice the size.
FirstScene::Colour8 PixelAtWorld(const Picture& picture, float orthographicSize, float x, float y);
