/*
 * Gives GUI elements their hit test and default drawing, and lists elements by instance
 * identifier. Elements queue their changes, and the set itself changes only when ApplyPending
 * plays the queue back or Clear empties it.
 */
#include "Runtime/IMGUI/GUIElement.h"

#include "Runtime/IMGUI/DrawGUITexture.h"

VELTO_IMPLEMENT_ABSTRACT_CLASS(GUIElement)

bool GUIElement::HitTest(float x, float y, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

void GUIElement::RenderGUIElementInRun(const Rectf& cameraRect, GUIPassRun& run)
{
    // Grids waiting in the run come earlier in the drawing order, so they must reach the device
    // first.
    run.End();
    RenderGUIElement(cameraRect);
}

void GUIElement::AddToManager()
{
    GetGUIElementRegistry().QueueAdd(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    GetGUIElementRegistry().QueueRemove(GetInstanceID());
}

void GUIElementRegistry::ApplyPending()
{
    // Rises once per batch, even if the set ends up the same.
    if (!m_Pending.empty())
        ++m_Version;
    // Played in queue order, so the last change to an identifier decides.
    for (const Change& change : m_Pending)
    {
        if (change.add)
            m_Elements.insert(change.instanceID);
        else
            m_Elements.erase(change.instanceID);
    }
    m_Pending.clear();
}

void GUIElementRegistry::Clear()
{
    ++m_Version;
    m_Elements.clear();
    m_Pending.clear();
}

GUIElementRegistry& GetGUIElementRegistry()
{
    // Allocated once and not deleted, so it outlives static destructors.
    static GUIElementRegistry* s_Registry = new GUIElementRegistry();
    return *s_Registry;
}

void RegisterClass_GUIElement()
{
    Object::RegisterClassCallbacks(GUIElement::kClassID, &GUIElement::RegisterClass, nullptr, nullptr, nullptr);
}
