// The title scene: the theme colour behind a canvas with the game's name as the logo (faded in by
// the title sequence) and the line shown once it is in; the title sequence then loads the next
// scene by name. Beside it the settings and credits pop-ups on a canvas of their own, which
// survives the scene loads with its singleton.
#include "Tools/GameData/GameScenes.h"

#include "Game/Screens/PlayCanvas.h"
#include "Game/Screens/ScreenLayoutLog.h"
#include "Game/Screens/TitleScene.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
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
    b.Script<Golf::ScreenLayoutLog>(*static_cast<GameObject*>(root->m_CachedPtr));
    // The logo starts transparent: the sequence writes its alpha.
    const WriterCanvasMaker::GO logo = m.Node("Logo", root, 0, 180, 560, 200);
    title->logoGraphic = m.AddText(logo, "GOLF", 120, VeltoEngine::Color(1, 1, 1, 0));
    const WriterCanvasMaker::GO after = m.Node("AfterLogo", root, 0, -300, 560, 80);
    m.AddText(after, "Loading...", 36, Golf::PlayCanvas::White());
    m.SetActive(after, false);
    title->afterLogoObject = after;

    // Drawn over the play scene's canvas, whose event system reaches it.
    WriterCanvasMaker c(hooks, "ConfigCanvas", false);
    const WriterCanvasMaker::GO configRoot = c.Root();
    ::GameObject& configObject = CanvasMakerDetail::Native(configRoot);
    configObject.QueryComponent<::UI::Canvas>()->SetSortingOrder(10);
    Ref<Golf::ConfigPopup> config = b.Script<Golf::ConfigPopup>(configObject);
    auto panel = [&](const char* name, const char* heading, const char* body, Ref<VeltoEngine::CanvasGroup>& group) {
        const WriterCanvasMaker::GO node = c.Node(name, configRoot, 0, 0, 560, 720);
        c.AddImage(node, Golf::PlayCanvas::Panel());
        c.AddText(c.Node("Heading", node, 0, 280, 520, 80), heading, 48, Golf::PlayCanvas::Ink());
        c.AddText(c.Node("Body", node, 0, 0, 520, 400), body, 28, Golf::PlayCanvas::Ink());
        group = SceneBuilder::Wrap<VeltoEngine::CanvasGroup>(b.Add<::UI::CanvasGroup>(CanvasMakerDetail::Native(node)));
        c.SetActive(node, false);
        return node;
    };
    config->settingsPanel = panel("SettingsPanel", "SETTINGS", "Sound, credits and more games.\nBack closes.", config->settingsGroup);
    config->creditsPanel = panel("CreditsPanel", "CREDITS", "Golf\n\nMade with the Velto engine.\n\nThanks for playing!",
                                 config->creditsGroup);
    config->startHiddenObject = c.Node("StartHidden", configRoot, 0, 0, 1, 1);
    return true;
}
