// The prize-machine scene: the machine, its lever and the dwarf in front of the camera, each with
// an animator whose clips play the draw, and a canvas with the coins, the draw button and the
// result panel (the drawn costume's name and sprite, wear and return, draw again, share), the back
// button, wired to the scene's GotchaManager. A draw plays through the animators: the lever and
// the machine drop the capsule, the dwarf's clip plays the machine's sound and starts the camera
// zoom, whose end opens the capsule (the box reveal shows the open halves near the end) and the
// opening clip's last event shows the result. The persistent root with the prize weights and the
// sound manager come along from the play scene.
#include "Tools/GameData/GameScenes.h"

#include "Game/GameLiterals.h"
#include "Game/Screens/PlayCanvas.h"
#include "Game/Screens/PrizeMachine.h"
#include "Game/Screens/ScreenLayoutLog.h"
#include "Game/Gameplay/ShowerEffects.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/GameData/CapsuleLook.h"
#include "Tools/GameData/CanvasMaker.h"
#include "Tools/GameData/ClickButton.h"
#include "Tools/GameData/SceneBuilder.h"
#include "Tools/GameData/TriggerController.h"

namespace
{
using GO = WriterCanvasMaker::GO;
using Golf::PlayCanvas::Ink;
using Golf::PlayCanvas::Theme;
using Golf::PlayCanvas::White;


GO Click(WriterCanvasMaker& m, SceneBuilder& b, const GO& parent, const char* name, const char* caption, float x, float y,
         const Ref<Golf::GotchaManager>& target, const char* method)
{
    return ClickButton(m, b, parent, name, caption, x, y, 280, 90, Ref<VeltoEngine::Object>(target.Get()), method);
}

// An animator on go whose controller has an idle state and the trigger states after it, each
// playing its clip; the controller and the clips are stored with the scene's assets.
Animator& AnimateWith(SceneBuilder& b, GameObject& go, const char* name, const std::vector<const char*>& states,
                      const std::vector<AnimationClip*>& clips)
{
    for (AnimationClip* clip : clips)
        b.AddAsset(*clip);
    AnimatorController& controller = MakeTriggerController(name, states, 1, clips);
    b.AddAsset(controller);
    Animator& animator = b.Add<Animator>(go);
    animator.SetRuntimeAnimatorController(&controller);
    return animator;
}

// The capsule: a quad drawn with the capsule material, so the rank's texture a draw puts on the
// material shows (a sprite renderer would draw its sprite's texture instead). The textures by rank
// go to the manager.
void AddCapsuleLook(SceneBuilder& b, GameObject& capsule, Golf::GotchaManager& gotcha)
{
    Mesh& quad = *Object::Produce<Mesh>();
    quad.SetName("CapsuleQuad");
    const Vector3f corners[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(-0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0)};
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const ColorRGBA white[4] = {ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1)};
    const int32_t indices[6] = {0, 2, 1, 2, 3, 1};
    quad.SetVertices(corners, 4);
    quad.SetUv(0, uv, 2, 4);
    quad.SetColors(white, 4);
    quad.SetTriangles(indices, 6, 0, kPrimitiveTriangles);
    quad.RecalculateBounds();
    b.AddAsset(quad);
    gotcha.capsuleTextures = System::Array<Ref<VeltoEngine::Texture>>::New(capsulelook::kRanks);
    int32_t firstTexture = 0;
    for (int rank = 1; rank <= capsulelook::kRanks; ++rank)
    {
        Texture2D& texture = b.MakePictureTexture(("Capsule" + std::to_string(rank)).c_str(), capsulelook::kTextureSize,
                                                  [rank](int x, int y, uint8_t* rgba) { capsulelook::Pixel(rank, x, y, rgba); });
        (*gotcha.capsuleTextures)[rank - 1] = SceneBuilder::Wrap<VeltoEngine::Texture>(texture);
        if (rank == 1)
            firstTexture = texture.GetInstanceID();
    }
    Velto::Material& material = b.SpriteMaterial("Capsule");
    material.SetTexture(FastPropertyName("_MainTex"), firstTexture);
    gotcha.capsuleMaterial = SceneBuilder::Wrap<VeltoEngine::Material>(material);
    capsule.FindTransform()->SetLocalScale(Vector3f(0.9f, 0.9f, 1));
    b.Add<MeshFilter>(capsule).SetSharedMesh(PPtr<Mesh>(quad.GetInstanceID()));
    MeshRenderer& renderer = b.Add<MeshRenderer>(capsule);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material.GetInstanceID(), 0);
    renderer.SetSortingOrder(3);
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

    // The machine: its body and window, the capsule that drops into the chute and opens there, and
    // the open halves the box reveal shows. The manager sits with the machine's animator, whose
    // clips' events call it.
    GameObject& machine = b.Make("Machine", 0, 1.2f);
    b.Draw(b.Make("Body", 0, 0, &machine), b.MakeSprite("MachineBody", {26, 188, 156}, false), 3.0f, 3.4f, 0);
    b.Draw(b.Make("Window", 0, 0.5f, &machine), b.MakeSprite("MachineWindow", {255, 255, 255}, true), 2.0f, 2.0f, 1);
    b.Draw(b.Make("Chute", 0, -1.5f, &machine), b.MakeSprite("MachineChute", {48, 72, 99}, false), 1.4f, 0.6f, 1);
    GameObject& capsule = b.Make("Capsule", 0, 0.5f, &machine);
    capsule.SetSelfActiveFlag(false);
    Sprite& half = b.MakeSprite("CapsuleHalf", {255, 180, 170}, true);
    GameObject& opened = b.Make(Golf::fx_BoxOpen::kRevealedChild, 0, -1.5f, &machine);
    b.Draw(b.Make("Left", -0.5f, 0, &opened), half, 0.7f, 0.7f, 4);
    b.Draw(b.Make("Right", 0.5f, 0, &opened), half, 0.7f, 0.7f, 4);
    opened.SetSelfActiveFlag(false);
    Ref<Golf::GotchaManager> gotcha = b.Script<Golf::GotchaManager>(machine);
    AddCapsuleLook(b, capsule, *gotcha);
    // Idle; the draw drops the capsule from the window into the chute; the zoom's end opens it (it
    // swells, the halves show near the end, then the result); the result leaves the open halves.
    AnimationClip& idle = MakeTrackClip("Machine.Idle", 1.0f, {ActiveTrack("Capsule", false)});
    AnimationClip& drop = MakeTrackClip("Machine.DrawMain", 1.2f, {PositionTrack("Capsule", {{0, 0.5f, 0}, {0, 0.5f, 0}, {0, -1.5f, 0}}), ActiveTrack("Capsule", true)});
    AnimationClip& open = MakeTrackClip("Machine.ZoomDone", 2.5f,
                                        {ScaleTrack("Capsule", {{0.9f, 0.9f, 1}, {1.1f, 0.8f, 1}, {1.5f, 1.5f, 1}, {1.5f, 1.5f, 1}, {1.5f, 1.5f, 1}}),
                                         PositionTrack("Capsule", {{0, -1.5f, 0}, {0, -1.5f, 0}, {0, -1.5f, 0}, {0, -1.5f, 0}, {0, -1.5f, 0}}),
                                         ActiveTrack("Capsule", true)},
                                        {{2.5f, "OnDrawAnimationEnd"}});
    AnimationClip& shown = MakeTrackClip("Machine.Result", 1.0f, {ActiveTrack("Capsule", false)});
    Animator& machineAnimator = AnimateWith(b, machine, "Machine", {"Idle", "DrawMain", "ZoomDone", "Result"}, {&idle, &drop, &open, &shown});
    gotcha->mainAnimator = SceneBuilder::Wrap<VeltoEngine::Animator>(machineAnimator);
    AnimatorController& machineController = *static_cast<AnimatorController*>(machineAnimator.GetRuntimeAnimatorController());
    AttachStateBehaviour(machineController, 2, b.AssetScript<Golf::fx_BoxOpen>());

    // The lever beside the machine: its knob goes down and back with the draw.
    GameObject& lever = b.Make("Lever", 1.9f, 1.4f);
    GameObject& knob = b.Make("Knob", 0, 0.4f, &lever);
    b.Draw(knob, b.MakeSprite("LeverKnob", {255, 223, 114}, true), 0.5f, 0.5f, 2);
    AnimationClip& leverIdle = MakeTrackClip("Lever.Idle", 1.0f, {PositionTrack("Knob", {{0, 0.4f, 0}, {0, 0.4f, 0}})});
    AnimationClip& pull = MakeTrackClip("Lever.Pull", 0.8f, {PositionTrack("Knob", {{0, 0.4f, 0}, {0, -0.4f, 0}, {0, 0.4f, 0}})});
    gotcha->thirdAnimator = SceneBuilder::Wrap<VeltoEngine::Animator>(AnimateWith(b, lever, "Lever", {"Idle", "GachaShare"}, {&leverIdle, &pull}));

    // The dwarf at the machine's foot hops twice: the machine's sound with the first hop, the
    // camera zoom once it lands. It stands left of the chute, above the draw button and clear of
    // the canvas's texts.
    GameObject& dwarf = b.Make("Dwarf", -2.1f, -0.75f);
    GameObject& dwarfBody = b.Make("DwarfBody", 0, 0, &dwarf);
    b.Draw(dwarfBody, b.MakeSprite("DwarfBody", {155, 83, 24}, true), 0.9f, 0.9f, 2);
    b.Draw(b.Make("DwarfHat", 0, 0.6f, &dwarfBody), b.MakeSprite("DwarfHat", {232, 88, 88}, false), 0.5f, 0.5f, 3);
    Ref<Golf::GotchaDwarf> dwarfScript = b.Script<Golf::GotchaDwarf>(dwarf);
    dwarfScript->gotchaManager = gotcha;
    AnimationClip& dwarfIdle = MakeTrackClip("Dwarf.Idle", 1.0f, {PositionTrack("DwarfBody", {{0, 0, 0}, {0, 0, 0}})});
    AnimationClip& hop = MakeTrackClip("Dwarf.DrawSecond", 1.6f,
                                       {PositionTrack("DwarfBody", {{0, 0, 0}, {0, 0.6f, 0}, {0, 0, 0}, {0, 0.6f, 0}, {0, 0, 0}})},
                                       {{0.4f, "PlayMachineSound"}, {1.5f, "StartZoom"}});
    gotcha->secondAnimator = SceneBuilder::Wrap<VeltoEngine::Animator>(AnimateWith(b, dwarf, "Dwarf", {"Idle", "DrawSecond"}, {&dwarfIdle, &hop}));
    gotcha->zoomStep = 0.1f;
    gotcha->zoomStepWait = 0.02f;
    gotcha->zoomTargetSize = 3.5f;
    gotcha->zoomTargetSize16x9 = 3.5f;
    gotcha->zoomTargetSize4x3 = 4.0f;

    // The canvas, top to bottom: the title, the coins, the machine's place, DRAW, its hint and
    // BACK. The result panel comes in below the coins, which stay in sight, and covers the rest:
    // its own BACK lies over the scene's, so one BACK shows.
    CanvasSceneHooks hooks = CanvasHooksOf(b);
    WriterCanvasMaker m(hooks, "GachaCanvas");
    const GO root = m.Root();
    b.Script<Golf::ScreenLayoutLog>(*static_cast<GameObject*>(root->m_CachedPtr));
    m.AddText(m.Node("Title", root, 0, 470, 600, 100), "PRIZE MACHINE", 56, Ink());
    gotcha->coinsText = Ref<VeltoEngine::Component>(m.AddText(m.Node("CoinsText", root, 0, 390, 400, 60), "0", 40, Ink()).Get());

    gotcha->drawButton = Click(m, b, root, "DrawButton", "DRAW 500", 0, -200, gotcha, "Draw");
    const GO hint = m.Node("DrawHint", root, 0, -300, 500, 60);
    m.AddText(hint, "One costume for 500 coins", 28, Ink());
    gotcha->drawHint = hint;
    constexpr float kBackY = -420;
    Click(m, b, root, "BackButton", "BACK", 0, kBackY, gotcha, "ReturnToGame");

    // Its contents are placed in canvas units from the panel's centre (kResultY).
    constexpr float kResultY = -70;
    const GO result = m.Node("ResultPanel", root, 0, kResultY, 560, 840);
    // Opaque: the disabled DRAW under it would read as a button of the result.
    m.AddImage(result, White());
    gotcha->resultPanel = result;
    gotcha->nameText = Ref<VeltoEngine::Component>(m.AddText(m.Node("CostumeName", result, 0, 295 - kResultY, 500, 70), "", 44, Ink()).Get());
    gotcha->costumeImage = Ref<VeltoEngine::Component>(m.AddImage(m.Node("CostumeImage", result, 0, 150 - kResultY, 200, 200), White()).Get());
    const GO badge = m.Node("NewBadge", result, 180, 295 - kResultY, 120, 50);
    m.AddText(badge, "NEW!", 30, Theme());
    m.SetActive(badge, false);
    gotcha->newBadge = badge;
    Click(m, b, result, "WearButton", "WEAR", 0, -60 - kResultY, gotcha, "SaveAndReturn");
    gotcha->drawAgainButton = Click(m, b, result, "DrawAgainButton", "AGAIN", 0, -180 - kResultY, gotcha, "DrawAgain");
    Click(m, b, result, "ShareButton", "SHARE", 0, -300 - kResultY, gotcha, "ShareResult");
    Click(m, b, result, "ResultBackButton", "BACK", 0, kBackY - kResultY, gotcha, "ReturnToGame");
    gotcha->particleRoot = m.Node("Particles", result, 0, 0, 1, 1);
    // The celebrations flank the drawn costume's picture.
    for (Ref<VeltoEngine::GameObject>* celebration : {&gotcha->celebration1, &gotcha->celebration2})
    {
        const GO go = m.Node(celebration == &gotcha->celebration1 ? "CelebrationA" : "CelebrationB", root,
                             celebration == &gotcha->celebration1 ? -200.0f : 200.0f, 150, 120, 120);
        m.AddText(go, "\\o/", 40, Theme());
        m.SetActive(go, false);
        *celebration = go;
    }
    m.SetActive(result, false);
    return true;
}
