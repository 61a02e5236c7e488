// Test entry: the engine's classes and the managed runtime with every internal call registered.
#include "Runtime/Bindings/BindingsTestSupport.h"

int main(int argc, char** argv) { return ScriptApiTesting::RunScriptApiTestProgram(argc, argv); }
