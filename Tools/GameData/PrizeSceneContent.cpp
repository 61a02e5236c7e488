// The prize-machine scene: the machine's camera and a canvas with the coins, the draw button, the
// capsule and the result panel (the drawn costume's name and sprite, wear and return, draw again),
// the back button, wired to the scene's GotchaManager and its three animators. The persistent root
// with the prize weights and the sound manager come along from the play scene.
#include "Tools/GameData/GameScenes.h"

#include "Game/GameLiterals.h"
#include "Game/Screens/PlayCanvas.h"
#include "Game/Screens/PrizeMachine.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Tools/GameData/CanvasMaker.h"
#include "Tools/GameData/ClickButton.h"
#include "Tools/GameData/SceneBuilder.h"

namespace
{
using GO = WriterCanvasMaker::GO;
using Golf::PlayCanvas::Ink;
using Golf::PlayCanvas::Theme;
using Golf::PlayCanvas::White;

::GameObject& Native(const GO& go) { return *static_cast<::GameObject*>(go->m_CachedPtr); }

GO Click(WriterCanvasMaker& m, SceneBuilder& b, const GO& parent, const char* name, const char* caption, float x, float y,
         const Ref<Golf::GotchaManager>& target, const char* method)
{
    return ClickButton(m, b, parent, name, caption, x, y, 280, 100, Ref<VeltoEngine::Object>(target.Get()), method);
}
} // namespace

bool AddPrizeMachineSceneContent(SceneBuilder& b, std::string&)
{
    GameObject& cameraObject = b.Make("Main Camera", 0, 0);
    cameraObject.SetTag(5);
    cameraObject.FindTransform()->SetLocalPosition(Vector3f(0, 0, -10));
    Camera& camera = b.Add<Camera>(cameraObject);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.98f, 0.9f, 0.72f, 1));
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);

    CanvasSceneHooks hooks = CanvasHooksOf(b);
    WriterCanvasMaker m(hooks, "GachaCanvas");
    const GO root = m.Root();
    // The manager sits with the main animator, whose clips' events call it.
    const GO machine = m.Node("Gotcha", root, 0, 0, 640, 1136);
    Ref<Golf::GotchaManager> gotcha = b.Script<Golf::GotchaManager>(Native(machine));
    gotcha->mainAnimator = m.AddAnimator(machine);
    gotcha->secondAnimator = m.AddAnimator(m.Node("Capsule", root, 0, 120, 220, 220));
    m.AddImage(m.Node("CapsuleBody", root, 0, 120, 200, 200), Theme());
    gotcha->thirdAnimator = m.AddAnimator(m.Node("Lever", root, 200, 120, 60, 60));
    m.AddText(m.Node("Title", root, 0, 430, 600, 100), "PRIZE MACHINE", 56, Ink());
    gotcha->coinsText = Ref<VeltoEngine::Component>(m.AddText(m.Node("Coins", root, 0, 340, 400, 60), "0", 40, Ink()).Get());
    gotcha->capsuleTextures = System::Array<Ref<VeltoEngine::Texture>>::New(0);

    gotcha->drawButton = Click(m, b, root, "DrawButton", "DRAW 500", 0, -200, gotcha, "Draw");
    const GO hint = m.Node("DrawHint", root, 0, -100, 500, 60);
    m.AddText(hint, "One costume for 500 coins", 28, Ink());
    gotcha->drawHint = hint;
    Click(m, b, root, "BackButton", "BACK", 0, -420, gotcha, "ReturnToGame");

    const GO result = m.Node("ResultPanel", root, 0, 0, 560, 700);
    m.AddImage(result, Golf::PlayCanvas::Panel());
    gotcha->resultPanel = result;
    gotcha->nameText = Ref<VeltoEngine::Component>(m.AddText(m.Node("CostumeName", result, 0, 250, 500, 70), "", 44, Ink()).Get());
    gotcha->costumeImage = Ref<VeltoEngine::Component>(m.AddImage(m.Node("CostumeImage", result, 0, 80, 200, 200), White()).Get());
    const GO badge = m.Node("NewBadge", result, 180, 250, 120, 50);
    m.AddText(badge, "NEW!", 30, Theme());
    m.SetActive(badge, false);
    gotcha->newBadge = badge;
    Click(m, b, result, "WearButton", "WEAR", 0, -100, gotcha, "SaveAndReturn");
    gotcha->drawAgainButton = Click(m, b, result, "DrawAgainButton", "AGAIN", 0, -210, gotcha, "DrawAgain");
    Click(m, b, result, "ResultBackButton", "BACK", 0, -320, gotcha, "ReturnToGame");
    gotcha->particleRoot = m.Node("Particles", result, 0, 0, 1, 1);
    for (Ref<VeltoEngine::GameObject>* celebration : {&gotcha->celebration1, &gotcha->celebration2})
    {
        const GO go = m.Node(celebration == &gotcha->celebration1 ? "CelebrationA" : "CelebrationB", root,
                             celebration == &gotcha->celebration1 ? -220.0f : 220.0f, 300, 120, 120);
        m.AddText(go, "\\o/", 40, Theme());
        m.SetActive(go, false);
        *celebration = go;
    }
    m.SetActive(result, false);
    return true;
}
