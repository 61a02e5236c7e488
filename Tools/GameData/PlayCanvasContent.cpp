#include "Tools/GameData/PlayCanvasContent.h"

#include "Game/Screens/PlayCanvas.h"
#include "Tools/GameData/CanvasMaker.h"

void AddPlayCanvas(CanvasSceneHooks& hooks, const Ref<Golf::UIManager>& ui)
{
    WriterCanvasMaker maker(hooks);
    Golf::PlayCanvas::Build(maker, ui);
}
