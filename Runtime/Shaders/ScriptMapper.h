// ScriptMapper: the project-wide registry of shaders by the name their text declares.
#pragma once

#include <map>
#include <string>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Utilities/EngineString.h"

class Shader;

class NameToObjectMap
{
public:
    typedef std::map<int32_t, EngineString> ObjectToName;
    typedef std::multimap<std::string, int32_t> NameToObject;

    // The last candidate that is not hidden-and-unsaved, or the first one; null when none loads.
    Shader* Find(const char* name) const;
    void Add(Shader* shader, const char* name);
    void RebuildNameIndex();

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "NameToObjectMap"; }

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(ScriptMapper, 94, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit ScriptMapper(MemoryLabel label) : GlobalGameManager(label) {}

    Shader* FindShader(const char* name) const;
    // Through the manager in slot 4; null without one.
    static Shader* FindShaderByName(const char* name);
    void AddShader(Shader* shader, const char* name) { m_Shaders.Add(shader, name); }
    NameToObjectMap& GetShaders() { return m_Shaders; }
    bool m_PreloadShaders = false;

private:
    NameToObjectMap m_Shaders;
};

ScriptMapper* GetScriptMapperPtr();
// The new name of an old built-in shader name, or null.
const char* FindLegacyShaderAlias(const char* name);

void RegisterClass_ScriptMapper();
