// Test entry: the engine's classes, the 2D physics module and the managed runtime with every
// internal call registered, and the path terrain kit's classes started as the player starts them.
#include "PathTerrain/Loam2D_Path.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Physics2D/Physics2DStartup.h"

int main(int argc, char** argv)
{
    LinkPhysics2DClasses();
    KeepRegistrationsLinked({&RegisterClass_MeshFilter, &RegisterClass_MeshRenderer});
    RegisterPathTerrainClasses();
    return ScriptApiTesting::RunScriptApiTestProgram(argc, argv);
}
