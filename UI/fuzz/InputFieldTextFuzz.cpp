// Fuzz target of user text typed into input fields: arbitrary UTF-16 (lone surrogates and control
// characters included) through key events and through the touch-screen keyboard, pastes longer
// than the limit, composition strings, caret writes out of range and edits started and ended at any point, for every
// content type, line type and character limit. The first four bytes choose content type, line
// type, character limit and editing mode (in place or through the keyboard); each later 3-byte
// record is one operation with a 16-bit argument. After every operation the caret and the
// selection lie inside the text, and text typed under a limit never grows past it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Utilities/CopyBuffer.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Text/TextTestSupport.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Text.h"
#include "UI/UILibrary.h"

void LinkBindingUnits();
void LinkScriptApiUnits();
void RegisterClass_Canvas();
void RegisterClass_CanvasRenderer();
void RegisterClass_RectTransform();
void RegisterModule_UI();
void RegisterBindings_UI();
void RegisterClass_Material();
void RegisterClass_Shader();
void RegisterBindings_GUI();
void RegisterBindings_GUIElement();
void RegisterClass_Font();
void RegisterBindings_TextRendering();

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using ScriptGameObject = VeltoEngine::GameObject;

Ref<VeltoEngine::Transform> g_Canvas;
Ref<VeltoEngine::Font> g_Font;
Ref<EventSystems::EventSystem> g_System;
InputManager* g_Input = nullptr;

constexpr uint16_t kKeys[] = {8, 127, 278, 279, 97, 99, 118, 120, 273, 274, 275, 276, 13, 271, 27, 9};

Ref<ScriptGameObject> Make(const char* name, Ref<VeltoEngine::Transform> parent)
{
    ::GameObject& go = CreateGameObjectWithComponents(name, "RectTransform", "CanvasRenderer", nullptr);
    Ref<ScriptGameObject> object = static_cast<ScriptGameObject*>(GetScriptingObject(&go));
    object->get_transform()->SetParent(parent, false);
    return object;
}

void QueueKey(uint16_t keyCode, char16_t character, int modifiers)
{
    GUIEvent event;
    event.type = 4;
    event.keyCode = keyCode;
    event.character = character;
    event.modifiers = modifiers;
    GetGUIEventManager().QueueEvent(event);
}

int32_t Length(Ref<ManagedString> text) { return text ? text->m_Length : 0; }

void CheckInside(Ref<InputField> field)
{
    const int32_t length = Length(field->get_text());
    VELTO_FUZZ_CHECK(field->m_CaretPosition >= 0 && field->m_CaretPosition <= length, "the anchor lies inside the text");
    VELTO_FUZZ_CHECK(field->m_CaretSelectPosition >= 0 && field->m_CaretSelectPosition <= length,
                     "the focus lies inside the text");
    VELTO_FUZZ_CHECK(field->m_Text, "the text is never null");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_Canvas, &RegisterClass_CanvasRenderer, &RegisterClass_RectTransform,
                             &RegisterModule_UI, &RegisterBindings_UI, &RegisterClass_Material, &RegisterClass_Shader,
                             &RegisterBindings_GUI, &RegisterBindings_GUIElement, &RegisterClass_Font,
                             &RegisterBindings_TextRendering});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    InstallDestroyObjectRules();
    QuietFuzzLog();
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    RegisterUILibrary();
    static char folder[] = "/tmp/velto-inputfieldtext-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName, kUIImageName});
    SetManagerPtrByIndex(kDelayedCallManagerSlot, ::Object::Produce<DelayedCallManager>());
    SetManagerPtrByIndex(kTimeManagerSlot, ::Object::Produce<TimeManager>());
    g_Input = ::Object::Produce<InputManager>();
    SetManagerPtrByIndex(kInputManagerSlot, g_Input);

    ::GameObject& canvas = CreateGameObjectWithComponents("Canvas", "RectTransform", "Canvas", nullptr);
    g_Canvas = static_cast<ScriptGameObject*>(GetScriptingObject(&canvas))->get_transform();
    g_Font = CastObject<VeltoEngine::Font>(Ref<ManagedObject>(GetScriptingObject(::TextTest::MakeBoxFont())));
    ::GameObject& host = CreateGameObjectWithComponents("EventSystem", "Transform", nullptr);
    g_System = static_cast<ScriptGameObject*>(GetScriptingObject(&host))->AddComponent<EventSystems::EventSystem>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const bool inPlace = (data[3] & 1) != 0;
    InputField::s_PlatformForTests = inPlace ? 2 : -1;
    ShellKeyboardResetForTests();
    GetGUIEventManager().Clear();
    SetCopyBuffer("");
    g_Input->compositionString.clear();

    Ref<ScriptGameObject> object = Make("Field", g_Canvas);
    Ref<ScriptGameObject> labelObject = Make("Label", object->get_transform());
    Ref<Text> label = labelObject->AddComponent<Text>();
    label->get_rectTransform()->set_sizeDelta(Vector2(100, (data[3] & 2) ? 60 : 20));
    label->set_font(g_Font);
    object->SetActive(false);
    Ref<InputField> field = object->AddComponent<InputField>();
    field->set_textComponent(label);
    object->SetActive(true);
    field->set_contentType(InputField::ContentType(data[0] % 10));
    field->set_lineType(InputField::LineType(data[1] % 3));
    field->set_characterLimit(int32_t(int8_t(data[2])) % 12);
    const int32_t limit = field->get_characterLimit();
    bool textWritten = false;

    Ref<EventSystems::BaseEventData> eventData = ManagedNew<EventSystems::BaseEventData>(g_System);
    std::u16string pending;
    for (size_t at = 4; at + 3 <= size; at += 3)
    {
        const uint8_t op = data[at];
        const char16_t unit = char16_t(data[at + 1] | (data[at + 2] << 8));
        switch (op % 8)
        {
        case 0: // a typed character
            QueueKey(0, unit, (op >> 3) & 15);
            field->OnUpdateSelected(eventData);
            break;
        case 1: // an editing key, possibly with modifiers
            QueueKey(kKeys[data[at + 1] % 16], char16_t(data[at + 2] & 0x7F), (op >> 3) & 15);
            field->OnUpdateSelected(eventData);
            break;
        case 2: // the keyboard's text grows by one unit, or is replaced by the pending units
            if (InputField::s_Keyboard)
            {
                std::u16string typed;
                if (op & 8)
                    typed = pending;
                else
                {
                    Ref<ManagedString> current = InputField::s_Keyboard->get_text();
                    if (current)
                        typed.assign(current->Chars(), size_t(current->m_Length));
                    typed.push_back(unit);
                }
                InputField::s_Keyboard->set_text(ManagedStringNewUTF16(typed.data(), int32_t(typed.size())));
            }
            break;
        case 3: // a paste of many units, longer than any limit
        {
            std::u16string paste(size_t(data[at + 1] % 40) + 1, unit);
            paste += pending;
            Ref<ManagedString> text = ManagedStringNewUTF16(paste.data(), int32_t(paste.size()));
            InputField::set_clipboard(text);
            SetCopyBuffer(std::string(ManagedStringToCpp(text.Get()).c_str()));
            QueueKey(118, 0, 2);
            field->OnUpdateSelected(eventData);
            break;
        }
        case 4: // a unit kept for later pastes and texts, the text written at once, or the kept
                // units as the input method's composition string
            if (op & 8)
            {
                field->set_text(ManagedStringNewUTF16(pending.data(), int32_t(pending.size())));
                textWritten = true;
            }
            else if (op & 16)
            {
                g_Input->compositionString = ManagedStringToCpp(ManagedStringNewUTF16(pending.data(), int32_t(pending.size()))).c_str();
                field->UpdateLabel();
            }
            else
                pending.push_back(unit);
            break;
        case 5: // a frame; the keyboard may finish or be cancelled first
            if ((op & 0x18) == 0x08)
                ShellKeyboardFinishForTests();
            else if ((op & 0x18) == 0x10)
                ShellKeyboardCancelForTests();
            field->LateUpdate();
            break;
        case 6: // caret writes out of range
            if (op & 8)
                field->set_caretPosition(int16_t(unit));
            else
            {
                field->set_selectionAnchorPosition(int16_t(unit));
                field->set_selectionFocusPosition(int16_t(unit >> 4));
            }
            break;
        default: // focus comes and goes
            if (op & 8)
                field->OnDeselect(nullptr);
            else
            {
                field->OnSelect(nullptr);
                field->LateUpdate();
            }
            break;
        }
        // The keyboard's text is the field's only once the next frame read it back.
        if (inPlace || !InputField::s_Keyboard)
            CheckInside(field);
        // Through the keyboard, the limit holds once a frame has read the keyboard's text back
        // (keys in between act on the keyboard's text as it is).
        const bool readBack = inPlace || (op % 8 == 5 && InputField::s_Keyboard && InputField::s_Keyboard->get_active());
        if (limit > 0 && !textWritten && readBack)
            VELTO_FUZZ_CHECK(Length(field->m_Text) <= limit, "typed text stays within the limit");
    }
    field->LateUpdate();
    CheckInside(field);
    field->OnDeselect(nullptr);
    CheckInside(field);
    Canvas::SendWillRenderCanvases();
    DestroyObjectWithRules(static_cast<::GameObject*>(object->m_CachedPtr), true);
    InputField::ResetKeyboardForTests();
    // As the player loop does every frame: the dead generators and keyboards free their records.
    static int s_Inputs = 0;
    if (++s_Inputs % 64 == 0)
    {
        ManagedGCCollect();
        ManagedRunPendingFinalizers();
    }
    return 0;
}
