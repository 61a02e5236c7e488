// Test entry of the game: the script API's test program with the game's units linked, the sprite
// renderer and legacy animation classes the play scene's objects carry, and the canvas classes
// with the UI library the screens are made of; the animation module is started as the player
// starts it, so clips reach the bindings other classes register with it (a sprite renderer's sprite).
#include <gtest/gtest.h>

#include "Game/GameUnit.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "UI/UILibrary.h"

void RegisterClass_SpriteRenderer();
void RegisterModule_Animation();
void RegisterClass_Canvas();
void RegisterClass_CanvasGroup();
void RegisterClass_CanvasRenderer();
void RegisterClass_RectTransform();
void RegisterModule_UI();
void RegisterBindings_UI();
void RegisterClass_Sprite();
void RegisterClass_Material();
void RegisterClass_Shader();
void RegisterClass_Font();
void RegisterBindings_TextRendering();

namespace
{
class AnimationModuleRun : public testing::Environment
{
    void SetUp() override { AnimationModule::Initialize(); }
    void TearDown() override { AnimationModule::Cleanup(); }
};
} // namespace

int main(int argc, char** argv)
{
    KeepRegistrationsLinked({&RegisterClass_SpriteRenderer, &RegisterModule_Animation, &RegisterClass_Canvas,
                             &RegisterClass_CanvasGroup, &RegisterClass_CanvasRenderer, &RegisterClass_RectTransform,
                             &RegisterModule_UI, &RegisterBindings_UI, &RegisterClass_Sprite, &RegisterClass_Material,
                             &RegisterClass_Shader, &RegisterClass_Font, &RegisterBindings_TextRendering});
    RegisterUILibrary();
    LinkGameUnits();
    testing::AddGlobalTestEnvironment(new AnimationModuleRun);
    return ScriptApiTesting::RunScriptApiTestProgram(argc, argv);
}
