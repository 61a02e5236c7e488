// Fuzz target of the GUI's user text and layout calls. An even first byte runs the rest as text
// editor operations on arbitrary UTF-16 (selections past either end, deletes, replacements,
// pastes of arbitrary copy-buffer text, line-break flattening, focus changes, masked fields);
// an odd one runs two OnGUI passes, a layout and a later event, with call sequences read from the
// bytes (unbalanced groups, different controls in the two passes, NaN and negative options) and
// focused text fields sized with arbitrary composition strings (any bytes, valid UTF-8 or not).
// Each ends in a logged error or a script exception, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUIStyles/IMGUIStyleBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "ScriptApi/IMGUI/IMGUI.h"

void LinkBindingUnits();
void LinkScriptApiUnits();

namespace
{
using namespace VeltoEngine;

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int16_t Short() { return int16_t(uint16_t(Byte()) | uint16_t(Byte()) << 8); }
    float Float()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= uint32_t(Byte()) << (8 * i);
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // A length byte, then that many UTF-16 units.
    Ref<ManagedString> Text()
    {
        const size_t count = Byte();
        std::vector<char16_t> units;
        for (size_t i = 0; i < count && More(); ++i)
            units.push_back(char16_t(uint16_t(Byte()) | uint16_t(Byte()) << 8));
        return ManagedStringNewUTF16(units.data(), int32_t(units.size()));
    }
};

// Runs one call; a script exception is an accepted end.
template<typename F>
void Guarded(F&& call)
{
    try
    {
        call();
    }
    catch (const ManagedThrownException&)
    {
    }
}

void RunEditor(Reader& in)
{
    Ref<TextEditor> editor = ManagedNew<TextEditor>();
    editor->content->m_Text = in.Text();
    int steps = 0;
    while (in.More() && ++steps < 64)
    {
        // Copy and paste in turn double the text; past a bound the rest is skipped.
        if (editor->TextLength() > (1 << 14))
            break;
        switch (in.Byte() % 14)
        {
        case 0: editor->cursorIndex = in.Short(); break;
        case 1: editor->selectIndex = in.Short(); break;
        case 2: Guarded([&] { editor->DeleteSelection(); }); break;
        case 3: Guarded([&] { editor->ReplaceSelection(in.Text()); }); break;
        case 4: GUIUtility::set_systemCopyBuffer(in.Text()); break;
        case 5: Guarded([&] { editor->Paste(); }); break;
        case 6: Guarded([&] { editor->Copy(); }); break;
        case 7: editor->SelectAll(); break;
        case 8: editor->GainFocus(); break;
        case 9: editor->LoseFocus(); break;
        case 10:
            GUIUtility::set_keyboardControl(in.Byte() & 1 ? editor->controlID : 0);
            Guarded([&] { editor->SyncFocus(); });
            break;
        case 11: editor->multiline = !editor->multiline; break;
        case 12: editor->isPassword = !editor->isPassword; break;
        case 13: Guarded([&] { TextEditor::FlattenLineBreaks(in.Text()); }); break;
        }
    }
    // Whatever ran, a synchronised editor's indices lie inside its text.
    Guarded([&] { editor->SyncFocus(); });
    const int32_t length = editor->TextLength();
    if (editor->cursorIndex < 0 || editor->cursorIndex > length || editor->selectIndex < 0 ||
        editor->selectIndex > length)
        __builtin_trap();
}

Ref<GUILayoutOptions> ReadOptions(Reader& in)
{
    const int count = in.Byte() % 4;
    if (count == 3)
        return nullptr;
    Ref<GUILayoutOptions> options = GUILayoutOptions::New(count);
    for (int i = 0; i < count; ++i)
    {
        const int kind = in.Byte() % 8;
        const float value = in.Float();
        switch (kind)
        {
        case 0: (*options)[i] = GUILayout::Width(value); break;
        case 1: (*options)[i] = GUILayout::Height(value); break;
        case 2: (*options)[i] = GUILayout::MinWidth(value); break;
        case 3: (*options)[i] = GUILayout::ExpandWidth(value > 0); break;
        case 4: (*options)[i] = GUILayout::ExpandHeight(value > 0); break;
        default:
        {
            // Any kind with a float, whether it wants one or not.
            const int32_t type = int32_t(in.Byte() % 16);
            (*options)[i] = ManagedNew<GUILayoutOption>(type, Ref<ManagedObject>(ManagedBox(ManagedClassOfValue<float>(), &value)));
        }
        }
    }
    return options;
}

void RunCalls(Reader& in, size_t end)
{
    int steps = 0;
    while (in.at < end && ++steps < 48)
    {
        switch (in.Byte() % 11)
        {
        case 0: GUILayout::BeginHorizontal(ReadOptions(in)); break;
        case 1: GUILayout::BeginVertical(ReadOptions(in)); break;
        case 2: GUILayout::EndHorizontal(); break;
        case 3: GUILayout::EndVertical(); break;
        case 4:
        {
            const float w = in.Float(), h = in.Float();
            GUILayoutUtility::GetRect(w, h, GUIStyle::get_none(), ReadOptions(in));
            break;
        }
        case 5: GUILayout::Space(in.Float()); break;
        case 6: GUILayout::FlexibleSpace(); break;
        case 7: GUILayout::Label(in.Text(), ReadOptions(in)); break;
        case 8: GUILayoutUtility::BeginLayoutGroup(GUIStyle::get_none(), ReadOptions(in), ManagedClassOf<GUIScrollGroup>()); break;
        case 9:
        {
            // The input method's text as the shell hands it over: bytes, not checked UTF-8.
            std::string& composition = GetInputManager().compositionString;
            composition.clear();
            for (size_t n = in.Byte(); n > 0 && in.More(); --n)
                composition.push_back(char(in.Byte()));
            break;
        }
        case 10:
        {
            // Focus one of the last few controls or the field about to be made, so the field
            // may size itself with the composition string.
            const int32_t next = GetGUIState().GetIDState().nextControlID;
            GUIUtility::set_keyboardControl(next - int32_t(in.Byte() % 4));
            Ref<ManagedString> text = in.Text();
            const uint8_t mode = in.Byte();
            const int32_t maxLength = mode & 2 ? int32_t(mode >> 2) : -1;
            GUILayout::DoTextField(text, maxLength, mode & 1, GUI::get_skin()->get_textField(), ReadOptions(in));
            break;
        }
        }
    }
}

BehaviourGUIState g_Behaviour;

void Pass(int32_t type, Reader& in, size_t end)
{
    GUIState& state = GetGUIState();
    state.GetCurrentEvent().type = type;
    ::GUIClip::BeginOnGUI(state.GetCurrentEvent());
    state.BeginOnGUI(g_Behaviour);
    Guarded([&] {
        GUIUtility::BeginGUI(0, 11, 1);
        Guarded([&] { RunCalls(in, end); });
        GUIUtility::EndGUI(1);
    });
    state.EndOnGUI();
    ::GUIClip::EndOnGUI(state.GetCurrentEvent());
    in.at = end;
}

void RunLayout(Reader& in)
{
    // The layout pass reads up to a split point, the later event the rest.
    const size_t split = in.at + (in.size - in.at) * in.Byte() / 255;
    Pass(kGUILayout, in, split);
    const int32_t later[] = {kGUIRepaint, kGUIMouseDown, kGUIMouseUp, kGUIUsed};
    const int32_t type = later[in.Byte() % 4];
    Pass(type, in, in.size);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    InstallDestroyObjectRules();
    QuietFuzzLog();
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    static char folder[] = "/tmp/velto-imguitext-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName});
    SetManagerPtrByIndex(kDelayedCallManagerSlot, ::Object::Produce<DelayedCallManager>());
    RegisterBindings_GUI();
    GetBindingServices().getScreenWidth = [] { return 1024; };
    GetBindingServices().getScreenHeight = [] { return 768; };
    InputManager* input = ::Object::Produce<InputManager>();
    SetManagerPtrByIndex(kInputManagerSlot, input);
    Event::Internal_MakeMasterEventCurrent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Reader in{data, size, 1};
    if ((data[0] & 1) == 0)
        RunEditor(in);
    else
        RunLayout(in);
    // Wrappers free their native records in finalisers, which run where the engine runs them.
    static int s_Inputs = 0;
    if (++s_Inputs % 64 == 0)
    {
        ManagedGCCollect();
        ManagedRunPendingFinalizers();
    }
    return 0;
}
