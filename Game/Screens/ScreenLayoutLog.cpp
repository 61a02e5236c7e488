/*
 * Each frame the component builds its whole report as text from the active child rects, compares
 * it with the text it kept last, and appends a block to the file only when the two differ. The
 * kept text and the refused flag belong to the component, so several canvases report
 * independently.
 */
#include "Game/Screens/ScreenLayoutLog.h"
#include "Game/GameUnit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Game/GameLiterals.h"
#include "Game/Screens/UIButtonRelay.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Screen/Screen.h"
#include "UI/Controls/Button.h"
#include "UI/Core/Graphic.h"

using namespace Golf;

void ScreenLayoutLog::LateUpdate()
{
    const char* path = std::getenv(kLayoutFileVariable);
    if (!path || !*path)
        return;
    using namespace VeltoEngine;
    std::string report = "screen\t" + std::to_string(Screen::get_width()) + "\t" + std::to_string(Screen::get_height()) + "\n";
    Ref<System::Array<Ref<RectTransform>>> rects = get_gameObject()->GetComponentsInChildren<RectTransform>(false);
    Ref<System::Array<Vector3>> corners = System::Array<Vector3>::New(4);
    for (int64_t i = 0; i < rects->get_Length(); ++i)
    {
        Ref<RectTransform> rect = (*rects)[i];
        Ref<GameObject> go = rect->get_gameObject();
        const std::string name = ManagedStringToCpp(go->get_name().Get()).c_str();
        const char* kind = nullptr;
        // A button wins over a part name, so an object that is both gives one line, as a button.
        if (Object::op_Implicit(go->GetComponent<UIButtonRelay>()) || Object::op_Implicit(go->GetComponent<UI::Button>()))
            kind = "button";
        else
            for (const char* part : kLayoutParts)
                if (name == part)
                    kind = "part";
        if (!kind)
            continue;
        // An object without a graphic reports 1.00; otherwise it is the graphic's own colour
        // alpha, with no parent's fading counted in.
        float alpha = 1.0f;
        if (Ref<UI::Graphic> graphic = go->GetComponent<UI::Graphic>(); Object::op_Implicit(graphic))
            alpha = graphic->get_color().a;
        // The canvas's child it lies under: a pop-up panel's buttons lie over the screen below it.
        Ref<Transform> layer = rect->get_transform();
        const Transform* canvas = get_transform().Get();
        // Climbs until the next parent is the canvas: for canvas/Panel/Row/Home it ends at Panel,
        // while a direct child names itself.
        for (Ref<Transform> up = layer->get_parent(); up && up.Get() != canvas; up = up->get_parent())
            layer = up;
        const std::string layerName = ManagedStringToCpp(layer->get_gameObject()->get_name().Get()).c_str();
        rect->GetWorldCorners(corners);
        // A screen-space canvas: world units are pixels; corners 0 and 2 are bottom left and top right.
        char line[256];
        std::snprintf(line, sizeof(line), "%s\t%s\t%s\t%.1f\t%.1f\t%.1f\t%.1f\t%.2f\n", kind, name.c_str(), layerName.c_str(), (*corners)[0].x,
                      (*corners)[0].y, (*corners)[2].x, (*corners)[2].y, alpha);
        report += line;
    }
    // The text holds the screen size and rounded numbers: a resize alone makes a new block, but a
    // move from 10.01 to 10.04 prints 10.0 twice and does not.
    if (report == m_Last)
        return;
    // Kept before the file is opened, so after a failed open the next try waits for another layout
    // change.
    m_Last = report;
    FILE* file = std::fopen(path, "a");
    if (!file)
    {
        // Said once, not every frame.
        if (!m_Refused)
            Debug::LogError(Ref<ManagedObject>(
                ManagedStringNew(("The layout file " + std::string(path) + " cannot be opened: " + std::strerror(errno)).c_str())));
        m_Refused = true;
        return;
    }
    // The frame number stays out of the compared report, since it would make every frame differ.
    std::fprintf(file, "frame\t%d\t%s\n%send\n", Time::get_frameCount(), ManagedStringToCpp(get_gameObject()->get_name().Get()).c_str(),
                 report.c_str());
    std::fclose(file);
}

namespace
{
ManagedClassRegistration<ScreenLayoutLog, VeltoEngine::MonoBehaviour> s_LayoutLog(GameLiterals::kGameImage, "", "ScreenLayoutLog",
    [](ManagedClassBuilder<ScreenLayoutLog>& c) { c.Method("LateUpdate", &ScreenLayoutLog::LateUpdate); });
} // namespace

VELTO_GAME_UNIT(ScreenLayoutLog)
