// Fuzz target of touch sequences through the touch module: fingers reused and out of range,
// phases out of order or unknown, positions NaN, infinite or off screen. Each 6-byte record is
// one touch of the current frame (finger, phase, x, y); a record whose top finger bit is set
// ends the frame first. Every frame must run without a raised exception, and no handler may get
// more presses, releases or clicks in a frame than the frame had touches.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Bindings/ScriptedTouches.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "UI/EventSystem/InputModules.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/UILibrary.h"

void LinkBindingUnits();
void LinkScriptApiUnits();

namespace
{
using namespace VeltoEngine::EventSystems;
using ScriptGameObject = VeltoEngine::GameObject;
typedef System::Collections::Generic::List<RaycastResult> ResultList;

#define kFuzzImageName "Assembly-CSharp.dll"

// The three counters are shared by both handler objects, so they hold totals for the whole frame
// and not per object. RunFrame sets them to zero before each update.
int g_Downs = 0;
int g_Ups = 0;
int g_Clicks = 0;

// Counts what it receives.
struct FzHandler : VeltoEngine::MonoBehaviour
{
    void OnPointerDown(Ref<PointerEventData>) { ++g_Downs; }
    void OnPointerUp(Ref<PointerEventData>) { ++g_Ups; }
    void OnPointerClick(Ref<PointerEventData>) { ++g_Clicks; }
    // Enter and exit are received but not counted, so the frame checks put no bound on them; the
    // calls still run as part of the frame and may not raise.
    void OnPointerEnter(Ref<PointerEventData>) {}
    void OnPointerExit(Ref<PointerEventData>) {}
};

// Left half of the screen: the left object; right half: the right one; elsewhere nothing.
struct FzRaycaster : BaseRaycaster
{
    Ref<ScriptGameObject> m_Left;
    Ref<ScriptGameObject> m_Right;
    void Raycast(Ref<PointerEventData> data, Ref<ResultList> results)
    {
        const float x = data->position.x;
        const float y = data->position.y;
        // The test is written as a negated range so that a NaN y, for which both comparisons are
        // false, returns here as well. A NaN or infinite x fails both range tests below and ends
        // in the final else.
        if (!(y >= 0 && y <= 640))
            return;
        RaycastResult result{};
        result.module = this;
        // The index is the count before Add, which is the place this result takes in the list.
        result.index = float(results->get_Count());
        if (x >= 0 && x < 568)
            result.m_GameObject = m_Left;
        else if (x >= 568 && x <= 1136)
            result.m_GameObject = m_Right;
        else
            return;
        results->Add(result);
    }
};

// In C++ the handler derives only from MonoBehaviour; the interfaces and method names listed here
// are what tie it to the pointer events. A new event needs both an Implements and a Method entry.
ManagedClassRegistration<FzHandler, VeltoEngine::MonoBehaviour> s_Handler(
    kFuzzImageName, "", "FzTouchHandler", [](ManagedClassBuilder<FzHandler>& c) {
        c.Implements<IPointerDownHandler>()
            .Implements<IPointerUpHandler>()
            .Implements<IPointerClickHandler>()
            .Implements<IPointerEnterHandler>()
            .Implements<IPointerExitHandler>()
            .Method("OnPointerDown", &FzHandler::OnPointerDown)
            .Method("OnPointerUp", &FzHandler::OnPointerUp)
            .Method("OnPointerClick", &FzHandler::OnPointerClick)
            .Method("OnPointerEnter", &FzHandler::OnPointerEnter)
            .Method("OnPointerExit", &FzHandler::OnPointerExit);
    });
ManagedClassRegistration<FzRaycaster, BaseRaycaster> s_Raycaster(
    kFuzzImageName, "", "FzTouchRaycaster", [](ManagedClassBuilder<FzRaycaster>& c) { c.Method("Raycast", &FzRaycaster::Raycast); });

// Bound by reference: push_back and clear act on the very list that ScriptedTouches returns, so no
// copy has to be handed over before an update.
std::vector<BindingTouch>& g_Touches = ScriptedTouches();
// Created once in LLVMFuzzerInitialize and kept for all inputs, so whatever state it holds carries
// over from one input to the next.
Ref<EventSystem> g_System;
TimeManager* g_Time = nullptr;

Ref<ScriptGameObject> Make(const char* name, ScriptGameObject* parent)
{
    GameObject& made = CreateGameObjectWithComponents(name, "Transform", nullptr);
    Ref<ScriptGameObject> object = static_cast<ScriptGameObject*>(GetScriptingObject(&made));
    if (parent)
        object->get_transform()->SetParent(parent->get_transform());
    return object;
}

float Coordinate(uint8_t selector, uint8_t value)
{
    switch (selector % 8)
    {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -float(value) * 10;
    case 3: return 1136 + float(value);
    default: return float(value) * 1136.0f / 255.0f;
    }
}

// One frame: the touch module processes the touches; the counts may not exceed them.
void RunFrame()
{
    g_Downs = g_Ups = g_Clicks = 0;
    // Nothing else here moves the clock, so each frame advances it by a fixed thirtieth of a
    // second and a given input sees the same time steps on each run.
    g_Time->unscaledTime += 1.0 / 30;
    std::string raised;
    try
    {
        g_System->Update();
    }
    catch (const ManagedThrownException&)
    {
        raised = "raised";
    }
    VELTO_FUZZ_CHECK(raised.empty(), "a frame of touches raises nothing");
    const int touches = int(g_Touches.size());
    // The bound is on touches, not fingers, because one finger may appear several times in a
    // frame. With three touches queued, both handlers together may see at most three presses.
    VELTO_FUZZ_CHECK(g_Downs <= touches && g_Ups <= touches && g_Clicks <= touches,
                     "no handler gets an event twice for one touch in a frame");
    VELTO_FUZZ_CHECK(g_Clicks <= g_Ups, "every click follows a release");
    // Without this the next frame would process the same touches again and count them into its own
    // limit.
    g_Touches.clear();
}
}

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
    RegisterUILibrary();
    static char folder[] = "/tmp/velto-uitouches-fuzz-XXXXXX";
    // The image list has to include kFuzzImageName, under which the handler and the raycaster are
    // registered.
    StartFuzzScripting(folder, {kManagedEngineImageName, kUIImageName, kFuzzImageName});
    SetManagerPtrByIndex(kDelayedCallManagerSlot, Object::Produce<DelayedCallManager>());
    SetManagerPtrByIndex(kInputManagerSlot, Object::Produce<InputManager>());
    g_Time = Object::Produce<TimeManager>();
    SetManagerPtrByIndex(kTimeManagerSlot, g_Time);
    BindingServices& services = GetBindingServices();
    // The screen size must agree with the bounds in FzRaycaster::Raycast, where 568 is half of
    // 1136, and with the constants in Coordinate.
    services.getScreenWidth = [] { return 1136; };
    services.getScreenHeight = [] { return 640; };
    InstallScriptedTouches(services);

    // Root -> Left, Right: both handle everything, so enter and exit cross between them.
    Ref<ScriptGameObject> root = Make("Root", nullptr);
    Ref<ScriptGameObject> left = Make("Left", root.Get());
    Ref<ScriptGameObject> right = Make("Right", root.Get());
    left->AddComponent<FzHandler>();
    right->AddComponent<FzHandler>();
    Ref<FzRaycaster> raycaster = Make("Raycaster", nullptr)->AddComponent<FzRaycaster>();
    raycaster->m_Left = left;
    raycaster->m_Right = right;
    Ref<ScriptGameObject> host = Make("EventSystem", nullptr);
    g_System = host->AddComponent<EventSystem>();
    host->AddComponent<TouchInputModule>();
    VELTO_FUZZ_CHECK(Alive(g_System) && EventSystem::get_current().Get() == g_System.Get(), "the event system is current");
    // One update with no touches queued, before the first input; it runs outside RunFrame, so
    // neither the clock step nor the checks apply.
    g_System->Update();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Written as a sum because size - 6 would wrap for short inputs. Leftover bytes are ignored: 8
    // bytes make one record, and fewer than 6 make none, leaving a single empty frame before the
    // lifting.
    for (size_t at = 0; at + 6 <= size; at += 6)
    {
        const uint8_t* record = data + at;
        // The frame runs before this record is queued, so the flagged touch opens the next frame.
        // With the bit set only on the third of three records, the first frame has two touches and
        // the second has one. On an empty list the bit has no effect.
        if ((record[0] & 0x80) && !g_Touches.empty())
            RunFrame();
        BindingTouch touch;
        // The frame bit is masked off before the modulo: 0x8D becomes 13 and then finger 1. The
        // range 0 to 11 must match the lifting loop at the end, or a finger could stay down into
        // the next input.
        touch.fingerId = (record[0] & 0x7F) % 12;
        touch.phase = record[1] % 6;
        touch.position = Vector2f(Coordinate(record[2], record[3]), Coordinate(record[4], record[5]));
        g_Touches.push_back(touch);
    }
    RunFrame();
    // Lift every finger so the next input starts from no touches.
    for (int finger = 0; finger < 12; ++finger)
    {
        BindingTouch touch;
        touch.fingerId = finger;
        touch.phase = 4;
        g_Touches.push_back(touch);
    }
    RunFrame();
    // The first call processes the twelve lifting touches and clears the list; this one gives the
    // module a frame with no touches at all.
    RunFrame();
    return 0;
}
