// Building the runtime shader from the Prismor parse: default properties, sub-shaders with their
// passes and GPU programs, UsePass references, grab passes, the fallback and the dependencies.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Shaders/ParserModel.h"
#include "Runtime/Shaders/ShaderRuntime.h"

class Shader;
class ShaderErrors;

typedef std::vector<PPtr<Shader>> ShaderDependencyList;

namespace Prismor
{
// A new runtime shader or null; the parse result (possibly null) always goes to the caller.
ShaderData* BuildShaderFromText(const char* text, size_t length, ShaderDependencyList& dependencies, bool baked,
                                ParserShader*& outParse, ShaderErrors& errors, int renderer, Shader* shader);
ShaderData* BuildShaderData(const ParserShader& parsed, ShaderDependencyList& dependencies, bool baked,
                            ShaderErrors& errors, Shader* shader);
SubShader* BuildSubShader(const ParserSubShader& parsed, ShaderDependencyList& dependencies, bool baked,
                          ShaderErrors& errors, Shader* shader);
Pass* BuildGrabPass(const ParserGrabPass& parsed);
Pass* BuildPass(const ParserPass& parsed, Shader* shader);
void ConvertPassState(const ParserState& parsed, PassState& state, PropertyNameSet& record);
Program* BuildProgram(const ParserProgram& parsed, int slot, int gpuProgramID, PropertyNameSet& record,
                      Shader* shader);
SubProgram* BuildSubProgram(const ParserSubProgram& parsed, PropertyNameSet& record);
} // namespace Prismor

Shader* FindShaderForBuild(const std::string& name, ShaderDependencyList& dependencies, bool baked);
