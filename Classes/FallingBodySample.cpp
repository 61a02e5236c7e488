/*
 * Turns one body's physics and drawing callbacks into log lines and a marker on screen. Update
 * advances the frame count that OnGUI reads to pick its own logging frames, so the " at " and "
 * drawn at " lines come out on the same counts. The collision count is separate and grows with
 * each contact entered.
 */
#include "Classes/FallingBodySample.h"

#include <string>

#include "Classes/GUIWindowSample.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/IMGUI/IMGUI.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Screen/Screen.h"

using namespace VeltoEngine;

namespace
{
// The player test searches the log for this exact prefix and parses what follows it, so the
// wording of these lines is a format to keep.
void Say(const std::string& line)
{
    Debug::Log(Ref<ManagedObject>(ManagedStringNew(("Falling bodies: " + line).c_str())));
}

std::string NameOf(Ref<Object> object)
{
    if (!object)
        return "(none)";
    Ref<ManagedString> name = object->get_name();
    return name ? std::string(ManagedStringToCpp(name.Get()).c_str()) : std::string("(none)");
}
} // namespace

// The count goes up before the line is built, so a first contact reads "Cube 1 hit Floor,
// collisions 1". A missing collision or collider is logged as "(none)".
void FallingBodySample::OnCollisionEnter(Ref<Collision> collision)
{
    ++collisions;
    Ref<Collider> other = collision ? collision->m_Collider : Ref<Collider>();
    Say(NameOf(Ref<Object>(get_gameObject())) + " hit " + (other ? NameOf(Ref<Object>(other->get_gameObject())) : std::string("(none)")) +
        std::string(FormatString(", collisions %d", collisions).c_str()));
}

void FallingBodySample::Update()
{
    // Early on once, then every 30 frames.
    if (++m_Frames != 3 && m_Frames % 30 != 0)
        return;
    const Vector3 p = get_transform()->get_position();
    Say(NameOf(Ref<Object>(get_gameObject())) + std::string(FormatString(" at %.3f %.3f %.3f", p.x, p.y, p.z).c_str()));
}

void FallingBodySample::OnGUI()
{
    // OnGUI can run for several events in a frame; drawing and logging at Repaint alone avoids
    // repeated lines.
    Ref<Camera> camera = Camera::get_main();
    if (!camera || !Event::get_current() || Event::get_current()->get_type() != int32_t(EventType::Repaint))
        return;
    // Screen points count up from the bottom; the GUI's rows from the top.
    const Vector3 screen = camera->WorldToScreenPoint(get_transform()->get_position());
    // With a screen 480 high, a body at screen y 100 gets GUI row 380. The box starts 12 before
    // the point both ways, so its centre marks the body.
    const float x = screen.x, y = float(Screen::get_height()) - screen.y;
    GUI::Box(Rect(x - 12.0f, y - 12.0f, 24.0f, 24.0f), ManagedStringNew(""));
    if (m_Frames == 3 || m_Frames % 30 == 0)
        Say(NameOf(Ref<Object>(get_gameObject())) + std::string(FormatString(" drawn at %.1f %.1f", x, y).c_str()));
}

namespace
{
ManagedClassRegistration<FallingBodySample, VeltoEngine::MonoBehaviour> s_FallingBodySample(
    kSampleScriptImage, "", kFallingBodySampleClass, [](ManagedClassBuilder<FallingBodySample>& c) {
        c.Field("collisions", &FallingBodySample::collisions)
            .Method("OnCollisionEnter", &FallingBodySample::OnCollisionEnter)
            .Method("Update", &FallingBodySample::Update)
            .Method("OnGUI", &FallingBodySample::OnGUI);
    });
} // namespace

// Empty on purpose: calling it makes the linker keep this object file, and with it the static
// registration above.
void LinkFallingBodySample() {}
