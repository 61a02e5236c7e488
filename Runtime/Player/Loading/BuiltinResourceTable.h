// BuiltinResourceTable: the engine's own assets in the built-in resource file (internal shaders,
// the default font with its material and texture, primitive meshes, the default sprite material,
// the GUI skin), found by class identifier and file name and loaded on first request.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;

struct BuiltinResourceEntry
{
    const char* name;
    int32_t classID;
    int64_t localIdentifier;
    int32_t instanceID;
};

class BuiltinResourceTable
{
public:
    BuiltinResourceTable();

    // Registers every built-in row; the table is kept sorted by name, then class.
    void InitializeResources();
    // One row: the class from its name (-1 when the build has no such class), an instance
    // identifier reserved for (built-in file, local identifier) without loading anything.
    void RegisterResource(int64_t localIdentifier, const char* name, const char* className);
    // The reserved identifier of exactly (class, name), or 0.
    int32_t GetResourceInstanceID(int classID, const char* name) const;
    // The object, loaded when needed, or null with "The resource <name> could not be loaded from
    // the resource file!". Before the table is filled only a few names log; the rest answer null.
    Object* GetResource(int classID, const char* name);
    template<class T>
    T* GetResource(const char* name)
    {
        return static_cast<T*>(GetResource(T::GetClassIDStatic(), name));
    }
    // Destroys the loaded built-in objects and empties the table; ready stays set.
    void UnloadAllResources();

    bool IsReady() const { return m_Ready; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    const dynamic_array<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }

private:
    const BuiltinResourceEntry* FindEntry(int classID, const char* name) const;

    dynamic_array<BuiltinResourceEntry> m_Entries;
    std::string m_ResourcePath;
    bool m_Ready;
};

// The process-wide table, made empty by the static set-up pass.
BuiltinResourceTable& GetBuiltinResources();
void CreateBuiltinResourceTable(void* userData = nullptr);
void DestroyBuiltinResourceTable(void* userData = nullptr);
// Fills the table once, from graphics start-up. False, with the file and the reason logged, when
// the built-in resource file could not be read (missing, empty, cut or damaged).
bool InitializeBuiltinResources();
// What the last InitializeBuiltinResources found: the player does not start without the file.
bool WasBuiltinResourceFileRead();
// GetBuiltinResources().GetResource(classID, name).
Object* LoadBuiltinResource(const char* name, int classID);

// The path under which the persistent manager knows the built-in file.
extern const char* const kBuiltinResourcePath;
