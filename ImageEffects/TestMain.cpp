// Test entry: the engine's classes, the managed runtime with every internal call registered, and
// the image-effect classes.
#include "ImageEffects/ImageEffectsLibrary.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Bindings/BindingsTestSupport.h"

void RegisterClass_Material();
void RegisterClass_Shader();
void RegisterClass_Texture3D();
void RegisterBindings_Animation();
void RegisterClass_MeshFilter();
void RegisterClass_MeshRenderer();

int main(int argc, char** argv)
{
    KeepRegistrationsLinked({&RegisterClass_Material, &RegisterClass_Shader, &RegisterClass_Texture3D, &RegisterBindings_Animation,
                             &RegisterClass_MeshFilter, &RegisterClass_MeshRenderer});
    RegisterImageEffectsLibrary();
    return ScriptApiTesting::RunScriptApiTestProgram(argc, argv);
}
