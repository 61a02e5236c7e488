// A canvas button whose click runs a script's method: an image with a caption and a UI button
// whose click event holds one persistent call to target.method (no argument).
#pragma once

#include "Game/Screens/PlayCanvas.h"
#include "ScriptApi/Events/Events.h"
#include "Tools/GameData/CanvasMaker.h"
#include "Tools/GameData/SceneBuilder.h"
#include "UI/Controls/Button.h"

inline WriterCanvasMaker::GO ClickButton(WriterCanvasMaker& m, SceneBuilder& b, const WriterCanvasMaker::GO& parent, const char* name,
                                         const char* caption, float x, float y, float w, float h,
                                         const Ref<VeltoEngine::Object>& target, const char* method)
{
    WriterCanvasMaker::GO go = m.Node(name, parent, x, y, w, h);
    m.AddImage(go, Golf::PlayCanvas::Theme());
    m.AddText(m.Node("Caption", go, 0, 0, w - 20, h - 10), caption, 30, Golf::PlayCanvas::White());
    Ref<VeltoEngine::UI::Button> button = b.Script<VeltoEngine::UI::Button>(*static_cast<::GameObject*>(go->m_CachedPtr));
    Ref<VeltoEngine::Events::PersistentCall> call = ManagedNew<VeltoEngine::Events::PersistentCall>();
    call->m_TargetObject = target;
    call->m_TargetMethodName = ManagedStringNew(method);
    call->m_ListenerMode = VeltoEngine::Events::PersistentListenerMode::Void;
    call->m_EventCallState = VeltoEngine::Events::VeltoEventCallState::RuntimeOnly;
    button->get_onClick()->m_PersistentCalls->m_CallList->Add(call);
    return go;
}
