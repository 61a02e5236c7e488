/*
 * Draws a settings window in immediate mode and logs each change to its values. OnGUI runs from
 * top to bottom for every GUI event: each control gets a rectangle from the layout, then the
 * control call returns its value, edited or not. The results wait in locals until the group is
 * closed; then they are compared with the fields, logged and stored, so one change gives one log
 * line. Update follows the touch keyboard by the same compare-then-store pattern.
 */
#include "Classes/GUIWindowSample.h"

#include <string>

#include "Platform/Shell/ShellKeyboard.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/IMGUI/IMGUI.h"
#include "ScriptApi/Screen/Screen.h"

using namespace VeltoEngine;

namespace
{
Ref<ManagedString> Text(const char* text) { return ManagedStringNew(text); }
Ref<GUIContent> Content(const char* text) { return ManagedNew<GUIContent>(Text(text)); }

void Say(const std::string& line) { Debug::Log(Ref<ManagedObject>(Text(("GUI sample: " + line).c_str()))); }

template<class... A>
std::string Format(const char* format, A... values)
{
    return std::string(FormatString(format, values...).c_str());
}

std::string Describe(const Rect& r)
{
    // %g drops trailing zeros, so a width of 280 is logged as 280 and one of 12.5 as 12.5.
    return Format("(%g, %g, %g, %g)", r.get_x(), r.get_y(), r.get_width(), r.get_height());
}

Ref<GUILayoutOptions> Width(float width)
{
    Ref<GUILayoutOptions> options = GUILayoutOptions::New(1);
    (*options)[0] = GUILayout::Width(width);
    return options;
}
} // namespace

void GUIWindowSample::OnGUI()
{
    // The reference starts null, and both the measuring and the comparison below need a string.
    if (!playerName)
        playerName = Text("Player");
    Ref<GUISkin> skin = GUI::get_skin();
    GUILayout::BeginVertical(Content("Settings"), skin->get_window(), Width(280));
    // The layout pairs requests with results by their order, so the layout and repaint passes must
    // make the same GetRect calls in the same sequence.
    const Rect nameLabel = GUILayoutUtility::GetRect(Content("Name"), skin->get_label());
    GUI::Label(nameLabel, Text("Name"));
    const Rect nameField = GUILayoutUtility::GetRect(ManagedNew<GUIContent>(playerName), skin->get_textField());
    Ref<ManagedString> name = GUI::TextField(nameField, playerName);
    const Rect soundToggle = GUILayoutUtility::GetRect(Content("Sound"), skin->get_toggle());
    const bool soundOn = GUI::Toggle(soundToggle, sound, Content("Sound"), skin->get_toggle());
    const Rect volumeLabel = GUILayoutUtility::GetRect(Content("Volume"), skin->get_label());
    GUI::Label(volumeLabel, Text("Volume"));
    const Rect volumeSlider = GUILayoutUtility::GetRect(100, 12, skin->get_horizontalSlider(), nullptr);
    const float newVolume = GUI::HorizontalSlider(volumeSlider, volume, 0.0f, 1.0f, skin->get_horizontalSlider(),
                                                  skin->get_horizontalSliderThumb());
    GUILayout::EndVertical();

    // Compares the text, not the references, as equal text may sit in two string objects. A null
    // result logs nothing and leaves the old name in place.
    if (name && ManagedStringToCpp(name.Get()) != ManagedStringToCpp(playerName.Get()))
        Say(std::string("name ") + ManagedStringToCpp(name.Get()).c_str());
    playerName = name ? name : playerName;
    if (soundOn != sound)
        Say(soundOn ? "sound on" : "sound off");
    sound = soundOn;
    // The comparison is exact but the log rounds, so moves to 0.251 and then 0.254 both log
    // "volume 0.25".
    if (newVolume != volume)
        Say(Format("volume %.2f", newVolume));
    volume = newVolume;

    // Once laid out, where everything went (the repaint pass draws what the layout pass placed).
    if (!m_LoggedLayout && Event::get_current() && Event::get_current()->get_type() == int32_t(EventType::Repaint))
    {
        m_LoggedLayout = true;
        Say(Format("screen %d x %d", Screen::get_width(), Screen::get_height()));
        Say("name label " + Describe(nameLabel));
        Say("name field " + Describe(nameField));
        Say("sound toggle " + Describe(soundToggle));
        Say("volume label " + Describe(volumeLabel));
        Say("volume slider " + Describe(volumeSlider));
    }
}

void GUIWindowSample::Update()
{
    // The text field opens the touch keyboard on this platform.
    const bool shown = ShellKeyboardIsActive();
    if (shown != m_KeyboardShown)
        Say(shown ? "the keyboard is shown" : "the keyboard is hidden");
    // The flag starts false, so a keyboard that is hidden from the start logs nothing.
    m_KeyboardShown = shown;
}

namespace
{
ManagedClassRegistration<GUIWindowSample, VeltoEngine::MonoBehaviour> s_GUIWindowSample(
    kSampleScriptImage, "", kGUIWindowSampleClass, [](ManagedClassBuilder<GUIWindowSample>& c) {
        c.Field("playerName", &GUIWindowSample::playerName)
            .Field("sound", &GUIWindowSample::sound)
            .Field("volume", &GUIWindowSample::volume)
            .Method("OnGUI", &GUIWindowSample::OnGUI)
            .Method("Update", &GUIWindowSample::Update);
    });
} // namespace

// The empty body is enough: a linker takes an object file out of a static library only when one of
// its symbols is referenced, and the registration above has no name visible outside.
void LinkGUIWindowSample() {}
