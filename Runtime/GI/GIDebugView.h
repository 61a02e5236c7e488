// The GI debug overlay: after a standalone camera render, one GI texture of one system (chosen
// through a renderer of it) in a corner of the screen with the renderer's bounds and UV layout;
// it can step through the scene's systems on its own. One view for the program; with its initial
// settings it draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Utilities/Hash128.h"

class Texture2D;
class Object;

class GIDebugView
{
public:
    // Made with the GI module and installed behind the cameras' overlay door.
    static void Create();
    static void Destroy();
    static bool IsActive();
    static GIDebugView* Get();

    ~GIDebugView();

    void Render();
    void Step(int delta);
    void RefreshTexture();

    // What a developer's control would set.
    int32_t target = 0;
    int32_t textureType = 3;
    Hash128 systemGuid;
    int32_t filterMode = 0;
    bool cycle = false;
    bool paused = false;
    float period = 2.0f;

    int32_t GetIndex() const { return m_Index; }
    Texture2D* GetTexture() const { return m_Texture; }
    const Hash128& GetVersion() const { return m_Version; }

private:
    struct Entry
    {
        int32_t renderer;
        Hash128 system;
    };
    std::vector<Entry> BuildSystemList() const;

    Hash128 m_Version;
    Texture2D* m_Texture = nullptr;
    int32_t m_Index = 0;
    double m_NextStep = 0;
};
