// FallingBodySample: the script of each body of the data-folder writer's falling-bodies level. It
// counts the collisions its body enters and logs each, logs where its body is now and then, and
// draws a marker box at its body's place on screen, so that a headless run's log and frames say
// where the bodies came to rest.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
struct Collision;
}

inline constexpr const char* kFallingBodySampleClass = "FallingBodySample";

struct FallingBodySample : VeltoEngine::MonoBehaviour
{
    int32_t collisions = 0;

    void OnCollisionEnter(Ref<VeltoEngine::Collision> collision);
    void Update();
    void OnGUI();

private:
    int32_t m_Frames = 0;
};

// References the sample's registration so that a program linking this library registers it.
void LinkFallingBodySample();
