// Test entry: the engine's classes (the canvas module's too), the managed runtime with every
// internal call registered, and the UI library's classes.
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "UI/UILibrary.h"

void RegisterClass_Canvas();
void RegisterClass_CanvasGroup();
void RegisterClass_CanvasRenderer();
void RegisterClass_RectTransform();
void RegisterModule_UI();
void RegisterBindings_UI();
void RegisterClass_Sprite();
void RegisterClass_Material();
void RegisterClass_Shader();
void RegisterBindings_GUI();
void RegisterClass_Font();
void RegisterBindings_TextRendering();

int main(int argc, char** argv)
{
    KeepRegistrationsLinked({&RegisterClass_Canvas, &RegisterClass_CanvasGroup, &RegisterClass_CanvasRenderer,
                             &RegisterClass_RectTransform, &RegisterModule_UI, &RegisterBindings_UI, &RegisterClass_Sprite,
                             &RegisterClass_Material, &RegisterClass_Shader, &RegisterBindings_GUI,
                             &RegisterClass_Font, &RegisterBindings_TextRendering});
    RegisterUILibrary();
    return ScriptApiTesting::RunScriptApiTestProgram(argc, argv);
}
