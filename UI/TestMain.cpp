// Test entry: the engine's classes, the managed runtime with every internal call registered,
// and the UI library's classes.
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "UI/UILibrary.h"

int main(int argc, char** argv)
{
    RegisterUILibrary();
    return ScriptApiTesting::RunScriptApiTestProgram(argc, argv);
}
