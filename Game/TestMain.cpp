// Test entry of the game: the script API's test program with the game's units linked, and the
// sprite renderer and legacy animation classes the play scene's objects carry.
#include "Game/GameUnit.h"
#include "Runtime/Bindings/BindingsTestSupport.h"

void RegisterClass_SpriteRenderer();
void RegisterModule_Animation();

int main(int argc, char** argv)
{
    KeepRegistrationsLinked({&RegisterClass_SpriteRenderer, &RegisterModule_Animation});
    LinkGameUnits();
    return ScriptApiTesting::RunScriptApiTestProgram(argc, argv);
}
