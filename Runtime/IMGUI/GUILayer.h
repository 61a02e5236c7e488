// The GUI layer (class 92): a behaviour on a camera's game object. When the camera renders, the
// enabled layer draws every registered GUI element whose layer the camera sees, by depth, and it
// answers hit tests for the top-most element under a screen point.
#pragma once

#include "Runtime/BaseClasses/Behaviour.h"

class Camera;
class GUIElement;

class GUILayer : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(GUILayer, 92, Behaviour)
public:
    explicit GUILayer(MemoryLabel label) : Behaviour(label) {}

    // Applies the queued registry changes, then draws the elements the camera sees.
    void Render();
    // The element with the greatest local z under the screen point, or null; the queued registry
    // changes wait for the next render.
    GUIElement* HitTest(float x, float y);

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void InitializeClass();
    static void CleanupClass();
};

// The camera's GUI step: draws through its game object's enabled GUI layer, when it has one.
void RenderCameraGUILayer(Camera& camera);

void RegisterClass_GUILayer();
