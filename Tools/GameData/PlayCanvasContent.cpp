/*
 * Runs the play canvas's build through a maker over the scene writer's hooks, then adds the layout
 * log script to the pause panel's parent.
 */
#include "Tools/GameData/PlayCanvasContent.h"

#include "Game/Screens/PlayCanvas.h"
#include "Game/Screens/ScreenLayoutLog.h"
#include "Tools/GameData/CanvasMaker.h"

Ref<VeltoEngine::UI::Image> AddPlayCanvas(CanvasSceneHooks& hooks, const Ref<Golf::UIManager>& ui)
{
    WriterCanvasMaker maker(hooks);
    // Must come before the lookup below, which reaches the root through ui->pausePanel, a field
    // this build fills.
    Ref<VeltoEngine::UI::Image> shutter = Golf::PlayCanvas::Build(maker, ui);
    // The layout report a developer can ask for (VELTO_GAME_LAYOUT_FILE).
    const Ref<VeltoEngine::GameObject> root = ui->pausePanel->get_transform()->get_parent()->get_gameObject();
    hooks.addScript(CanvasMakerDetail::Native(root), ManagedClassOf<Golf::ScreenLayoutLog>());
    return shutter;
}
