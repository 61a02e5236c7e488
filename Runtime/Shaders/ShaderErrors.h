// Messages of one shader parse and build, and the name of the shader being worked on.
#pragma once

#include <cstdint>
#include <set>
#include <string>

struct ShaderError
{
    std::string message;
    std::string messageDetails;
    std::string file;
    int32_t platform = -1;
    int32_t line = -1;
    bool warning = false;
    bool programError = false;

    // Errors before warnings, then file, line, platform and message.
    bool operator<(const ShaderError& o) const;
};

class ShaderErrors
{
public:
    typedef std::set<ShaderError> ErrorSet;

    void AddError(const std::string& message, int32_t line, bool warning, bool programError = false);
    void RemoveErrors();
    bool HasErrors() const;

    const ErrorSet& GetErrors() const { return m_Errors; }
    size_t size() const { return m_Errors.size(); }
    bool empty() const { return m_Errors.empty(); }
    void clear() { m_Errors.clear(); }

private:
    ErrorSet m_Errors;
};

// The name of the shader whose text is being parsed or built.
std::string& CurrentShaderName();

// Saves CurrentShaderName and puts it back when a nested parse returns.
class CurrentShaderNameScope
{
public:
    CurrentShaderNameScope() : m_Saved(CurrentShaderName()) {}
    ~CurrentShaderNameScope() { CurrentShaderName() = m_Saved; }
    CurrentShaderNameScope(const CurrentShaderNameScope&) = delete;
    CurrentShaderNameScope& operator=(const CurrentShaderNameScope&) = delete;

private:
    std::string m_Saved;
};
