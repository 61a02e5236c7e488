// The title scene: the theme colour behind a canvas with the game's name as the logo (faded in by
// the title sequence) and the line shown once it is in; the title sequence then loads the next
// scene by name.
#include "Tools/GameData/GameScenes.h"

#include "Game/Screens/PlayCanvas.h"
#include "Game/Screens/TitleScene.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Tools/GameData/CanvasMaker.h"
#include "Tools/GameData/SceneBuilder.h"

bool AddTitleSceneContent(SceneBuilder& b, std::string&)
{
    using Golf::PlayCanvas::Theme;
    GameObject& cameraObject = b.Make("Main Camera", 0, 0);
    cameraObject.FindTransform()->SetLocalPosition(Vector3f(0, 0, -10));
    Camera& camera = b.Add<Camera>(cameraObject);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(6.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    const VeltoEngine::Color theme = Theme();
    camera.SetBackgroundColor(ColorRGBA(theme.r, theme.g, theme.b, 1));
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);

    CanvasSceneHooks hooks = CanvasHooksOf(b);
    WriterCanvasMaker m(hooks, "TitleCanvas");
    const WriterCanvasMaker::GO root = m.Root();
    Ref<Golf::TitleSceneManager> title = b.Script<Golf::TitleSceneManager>(*static_cast<GameObject*>(root->m_CachedPtr));
    // The logo starts transparent: the sequence writes its alpha.
    const WriterCanvasMaker::GO logo = m.Node("Logo", root, 0, 180, 560, 200);
    title->logoGraphic = m.AddText(logo, "GOLF", 120, VeltoEngine::Color(1, 1, 1, 0));
    const WriterCanvasMaker::GO after = m.Node("AfterLogo", root, 0, -300, 560, 80);
    m.AddText(after, "Loading...", 36, Golf::PlayCanvas::White());
    m.SetActive(after, false);
    title->afterLogoObject = after;
    return true;
}
