// The screen-space GUI element base (class 133): a behaviour placed on the screen by its
// transform, drawn by a camera's GUI layer through its render operation and hit-tested through
// its screen rectangle. While enabled it is listed in the element registry; the changes are
// queued and applied in one batch before a layer draws.
#pragma once

#include <set>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Foundation/Math/Rect.h"

class GUIPassRun;

class GUIElement : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(GUIElement, 133, Behaviour)
public:
    explicit GUIElement(MemoryLabel label) : Behaviour(label) {}

    // Draws the element for a camera whose pixel rectangle is given; the caller has loaded the
    // pixel matrix of that rectangle's size (the layer does it once for all its elements).
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The same inside a layer's run of elements: one that draws with the run's pass may keep it,
    // any other ends the run first (the default).
    virtual void RenderGUIElementInRun(const Rectf& cameraRect, GUIPassRun& run);
    // The element's rectangle in pixels relative to the camera's pixel rectangle.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;
    // Left and bottom edges inside, right and top edges outside.
    bool HitTest(float x, float y, const Rectf& cameraRect);

    void AddToManager() override;
    void RemoveFromManager() override;
};

// The enabled elements by instance identifier, and the queued changes.
class GUIElementRegistry
{
public:
    void QueueAdd(int32_t instanceID) { m_Pending.push_back({true, instanceID}); }
    void QueueRemove(int32_t instanceID) { m_Pending.push_back({false, instanceID}); }
    void ApplyPending();
    const std::set<int32_t>& GetElements() const { return m_Elements; }
    // Changes whenever the set of elements does.
    uint32_t GetVersion() const { return m_Version; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    void Clear();

private:
    struct Change
    {
        bool add;
        int32_t instanceID;
    };
    std::set<int32_t> m_Elements;
    std::vector<Change> m_Pending;
    uint32_t m_Version = 0;
};

GUIElementRegistry& GetGUIElementRegistry();

void RegisterClass_GUIElement();
