// CloneObject: copies of objects and game-object hierarchies made through the stored form, with
// references among the copies remapped to the clones; and the run-time creation entry points.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Serialize/RemapPPtr.h"

class Object;
class Component;
class GameObject;

// Pairs of (source, clone) instance identifiers, sorted by source before use.
struct ClonePair
{
    int32_t source;
    int32_t clone;
};
typedef dynamic_array<ClonePair> CloneTable;

// Names every source of the table by its clone; any other identifier stays.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const CloneTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    const CloneTable& m_Table;
};

// The source is never null (callers check first). Only the clone's name gains "(Clone)". Null,
// with an error logged, when the source's class cannot be produced.
Object* CloneObject(Object& source);
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);

// "New Game Object" when name is null; the object has exactly one transform.
GameObject& CreateGameObject(const char* name);

// What cloning and adding by type need of the scripting bridge. Script types are opaque here.
typedef void* ScriptTypeHandle;
struct RunTimeCreationScripting
{
    // A script component's clone takes the source's script (or its script class).
    void (*copyScriptForClone)(Component& source, Component& clone);
    // Null type name when the type object names no class.
    const char* (*getClassName)(ScriptTypeHandle type);
    // True when the class derives from the script component base class.
    bool (*isScriptComponentClass)(ScriptTypeHandle type);
    // Adds a script component for the class (creating its script asset when missing); null with
    // the refusal text in error.
    Component* (*addScriptComponent)(GameObject& gameObject, ScriptTypeHandle type, std::string* error);
    void* (*getScriptingObject)(Object& object);
};
// Null removes the bridge: script types are then unknown.
void SetRunTimeCreationScripting(const RunTimeCreationScripting* scripting);

// The new component's script object, or null after a logged warning or refusal.
void* AddComponentByType(GameObject& gameObject, ScriptTypeHandle type);
