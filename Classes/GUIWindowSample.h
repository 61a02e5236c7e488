// GUIWindowSample: a settings panel laid out by the immediate-mode GUI's automatic layout: a
// vertical group drawn in the skin's window style, holding labels, a text field, a toggle and a
// horizontal slider. The data-folder writer's GUI sample level holds one. It logs where its
// controls were laid out and every change a user makes, so that a headless run's log says what
// its frames show.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"

// The script image the sample's class is registered in.
inline constexpr const char* kSampleScriptImage = "VeltoSamples.dll";
inline constexpr const char* kGUIWindowSampleClass = "GUIWindowSample";

struct GUIWindowSample : VeltoEngine::MonoBehaviour
{
    Ref<ManagedString> playerName;
    bool sound = true;
    float volume = 0.25f;

    void OnGUI();
    void Update();

private:
    bool m_LoggedLayout = false;
    bool m_KeyboardShown = false;
};

// References the sample's registration so that a program linking this library registers it.
void LinkGUIWindowSample();
