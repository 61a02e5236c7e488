#include "Runtime/Shaders/ShaderErrors.h"

#include <tuple>

bool ShaderError::operator<(const ShaderError& o) const
{
    // std::string compares bytes unsigned, the shorter first on a common prefix.
    return std::tie(warning, file, line, platform, message) <
           std::tie(o.warning, o.file, o.line, o.platform, o.message);
}

void ShaderErrors::AddError(const std::string& message, int32_t line, bool warning, bool programError)
{
    ShaderError error;
    error.message = message;
    error.line = line;
    error.warning = warning;
    error.programError = programError;
    m_Errors.insert(error);
}

void ShaderErrors::RemoveErrors()
{
    for (auto it = m_Errors.begin(); it != m_Errors.end();)
        it = it->warning ? std::next(it) : m_Errors.erase(it);
}

bool ShaderErrors::HasErrors() const
{
    // Errors sort first.
    return !m_Errors.empty() && !m_Errors.begin()->warning;
}

std::string& CurrentShaderName()
{
    static std::string name;
    return name;
}
