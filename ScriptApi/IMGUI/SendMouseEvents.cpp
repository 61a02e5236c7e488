// Script API: the mouse messages sent to game objects once a frame: the screen-space GUI element
// and the colliders under the pointer, through every camera, get press, drag, click, release,
// enter, over and exit.
#include <cmath>
#include <limits>

#include "Platform/Managed/ManagedEngineClasses.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/IMGUI/IMGUI.h"
#include "ScriptApi/IMGUI/IMGUIText.h"
#include "ScriptApi/Input/Input.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/ScriptApiUnit.h"
#include "ScriptApi/Text/Text.h"

namespace VeltoEngine
{
// A camera's layer of screen-space GUI elements.
struct GUILayer : Behaviour
{
    Ref<GUIElement> HitTest(Vector3 screenPosition);
};

namespace
{
// The engine function takes the position by pointer, so the wrapper below must have an addressable
// Vector3 to hand over.
ManagedInternalCall<GUIElement* (*)(GUILayer*, const Vector3*)> s_HitTest("VeltoEngine.GUILayer::INTERNAL_CALL_HitTest");

// Uses Object's own conversion instead of testing the reference, so one rule decides what counts
// as present for targets, cameras, layers and elements alike.
bool Alive(Ref<Object> object) { return Object::op_Implicit(object); }

void Send(SendMouseEvents::HitInfo& hit, const char* message) { hit.SendMessage(GUIText(message)); }
} // namespace

// The by-value parameter gives the call a local copy to point at, which lives until the call
// returns.
Ref<GUIElement> GUILayer::HitTest(Vector3 screenPosition) { return s_HitTest(this, &screenPosition); }

void SendMouseEvents::HitInfo::SendMessage(Ref<ManagedString> name)
{
    // An object under the pointer need not handle the message, hence no receiver is required. The
    // target is dereferenced here without a test, so SendEvents checks IsValid first.
    target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

bool SendMouseEvents::HitInfo::Compare(const HitInfo& lhs, const HitInfo& rhs)
{
    // Both halves must match: the same object seen through another camera is a different hit and
    // gets an exit and a new enter. Two empty hits are equal, so a pointer resting over nothing
    // sends nothing.
    return Object::op_Equality(Ref<Object>(lhs.target), Ref<Object>(rhs.target)) &&
           Object::op_Equality(Ref<Object>(lhs.camera), Ref<Object>(rhs.camera));
}

bool SendMouseEvents::HitInfo::IsValid() const { return Alive(Ref<Object>(target)) && Alive(Ref<Object>(camera)); }

// Called at the top of both entry points, so either may run first. The test on m_LastHit makes
// later calls return at once, which keeps the hits remembered from earlier frames.
void SendMouseEvents::StaticConstructor()
{
    if (m_LastHit)
        return;
    // The three arrays share their indexing: slot 0 is the GUI element, slot 1 the 3D raycast hit,
    // slot 2 the 2D raycast hit.
    m_LastHit = System::Array<HitInfo>::New(3);
    m_MouseDownHit = System::Array<HitInfo>::New(3);
    m_CurrentHit = System::Array<HitInfo>::New(3);
}

// Finds the current hit of each slot, then lets SendEvents compare it with the remembered ones.
// With mouseUsed nonzero the search is skipped and the slots stay empty: a hovered object then
// gets its exit, and an object pressed earlier still gets drag or release, but no click.
void SendMouseEvents::DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras)
{
    StaticConstructor();
    const Vector3 mouse = Input::get_mousePosition();
    const int32_t count = Camera::get_allCamerasCount();
    // The array is kept between frames and replaced only when the number of cameras changes.
    if (!m_Cameras || m_Cameras->get_Length() != count)
        m_Cameras = System::Array<Ref<Camera>>::New(count);
    Camera::GetAllCameras(m_Cameras);
    for (int32_t i = 0; i < 3; ++i)
        (*m_CurrentHit)[i] = HitInfo();
    if (mouseUsed == 0)
    {
        // Later cameras overwrite what earlier ones found, so the order GetAllCameras delivers
        // decides which hit wins.
        for (int32_t c = 0; c < m_Cameras->get_Length(); ++c)
        {
            Ref<Camera> camera = (*m_Cameras)[c];
            if (!Alive(Ref<Object>(camera)))
                continue;
            if (skipRTCameras != 0 && Alive(Ref<Object>(camera->get_targetTexture())))
                continue;
            if (!camera->get_pixelRect().Contains(mouse))
                continue;
            // Done before the event mask test, so a camera with an empty event mask still finds
            // GUI elements. A miss empties slot 0 whatever the clear flags; a camera without a
            // layer leaves the slot alone.
            if (Ref<GUILayer> layer = camera->GetComponent<GUILayer>(); Alive(Ref<Object>(layer)))
            {
                Ref<GUIElement> element = layer->HitTest(mouse);
                if (Alive(Ref<Object>(element)))
                    (*m_CurrentHit)[0] = HitInfo{element->get_gameObject(), camera};
                else
                    (*m_CurrentHit)[0] = HitInfo();
            }
            if (camera->get_eventMask() == 0)
                continue;
            const Ray ray = camera->ScreenPointToRay(mouse);
            const float z = ray.m_Direction.z;
            // Stretches the near-to-far depth along a slanted ray: near 1, far 101 and z 0.5 give
            // 200. The absolute value covers rays with negative z, and a z near zero gives
            // infinity instead of a division by it.
            const float distance = Mathf::Approximately(0.0f, z)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
            // A layer must be in both masks to be hit: culling 0110 and event 0011 leave 0010.
            const int32_t mask = camera->get_cullingMask() & camera->get_eventMask();
            const CameraClearFlags clear = camera->get_clearFlags();
            const bool clears = clear == CameraClearFlags::Skybox || clear == CameraClearFlags::SolidColor;
            // A miss empties a slot only on a camera that clears the screen: one that does not
            // clear keeps the hit an earlier camera found.
            if (Ref<GameObject> hit3D = camera->RaycastTry(ray, distance, mask))
                (*m_CurrentHit)[1] = HitInfo{hit3D, camera};
            else if (clears)
                (*m_CurrentHit)[1] = HitInfo();
            if (Ref<GameObject> hit2D = camera->RaycastTry2D(ray, distance, mask))
                (*m_CurrentHit)[2] = HitInfo{hit2D, camera};
            else if (clears)
                (*m_CurrentHit)[2] = HitInfo();
        }
    }
    // Runs after the camera loop, so an object that a later camera's hit replaced gets no message.
    for (int32_t i = 0; i < 3; ++i)
        SendEvents(i, (*m_CurrentHit)[i]);
}

void SendMouseEvents::SendEvents(int32_t i, HitInfo hit)
{
    StaticConstructor();
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    // A reference into the array, so what is stored here lasts until the release, frames later.
    HitInfo& pressed = (*m_MouseDownHit)[i];
    if (down)
    {
        if (hit.IsValid())
        {
            pressed = hit;
            Send(pressed, GUINames::kMouseDown);
        }
    }
    else if (!held)
    {
        if (pressed.IsValid())
        {
            // A click needs the release over the object and camera of the press. The release
            // message goes to the pressed object even if the pointer has left it, and clearing the
            // slot then ends the drag.
            if (HitInfo::Compare(hit, pressed))
                Send(pressed, GUINames::kMouseClick);
            Send(pressed, GUINames::kMouseUp);
            pressed = HitInfo();
        }
    }
    else if (pressed.IsValid())
        Send(pressed, GUINames::kMouseDrag);

    HitInfo& last = (*m_LastHit)[i];
    if (!HitInfo::Compare(hit, last))
    {
        // Exit goes to the old object before enter goes to the new one. The frame of entry sends
        // both enter and over; later frames over the same hit send over alone.
        if (last.IsValid())
            Send(last, GUINames::kMouseExit);
        if (hit.IsValid())
        {
            Send(hit, GUINames::kMouseEnter);
            Send(hit, GUINames::kMouseOver);
        }
    }
    else if (hit.IsValid())
        Send(hit, GUINames::kMouseOver);
    // Stored even when empty, so that coming back to the same object counts as a new entry.
    last = hit;
}

namespace
{
ManagedClassRegistration<GUILayer, Behaviour> s_GUILayerRegistration(kManagedEngineImageName, "VeltoEngine", "GUILayer",
                                                                     [](ManagedClassBuilder<GUILayer>& c) {
                                                                         c.Method("HitTest", &GUILayer::HitTest);
                                                                     });

ManagedValueTypeRegistration<SendMouseEvents::HitInfo> s_HitInfoRegistration(
    kManagedEngineImageName, "VeltoEngine", "SendMouseEvents/HitInfo",
    [](ManagedClassBuilder<SendMouseEvents::HitInfo>& c) {
        c.Field("target", &SendMouseEvents::HitInfo::target).Field("camera", &SendMouseEvents::HitInfo::camera);
    });

ManagedClassRegistration<SendMouseEvents> s_SendMouseEventsRegistration(
    kManagedEngineImageName, "VeltoEngine", "SendMouseEvents", [](ManagedClassBuilder<SendMouseEvents>& c) {
        c.StaticField("m_LastHit", &SendMouseEvents::m_LastHit)
            .StaticField("m_MouseDownHit", &SendMouseEvents::m_MouseDownHit)
            .StaticField("m_CurrentHit", &SendMouseEvents::m_CurrentHit)
            .StaticField("m_Cameras", &SendMouseEvents::m_Cameras)
            .Method("DoSendMouseEvents", &SendMouseEvents::DoSendMouseEvents)
            .Method("SendEvents", &SendMouseEvents::SendEvents);
    });
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(SendMouseEvents)
