// ClassRegistry: class identifiers, names, bases, factories and the derived-from matrix, plus the
// table of per-class start-up and shutdown callbacks.
#pragma once

#include "Runtime/ObjectCore/ClassInfo.h"
#include "Runtime/ObjectCore/Object.h"

// Class identifiers run from 0 to kClassCount - 1.
enum { kClassCount = 303 };

// The four callbacks one class registers; each may be null.
struct ClassCallbacks
{
    ClassCallback registerClass;
    ClassCallback initialize;
    ClassCallback postInitialize;
    ClassCallback cleanup;
};

// The callbacks stored for a class identifier, or null when it registered none.
const ClassCallbacks* GetClassCallbacks(int classID);

// Marks a class that defines no transfer of its own (a manager such as the delayed-call manager):
// its stored root is typed after the nearest base class that does, e.g. "GlobalGameManager".
void SetClassTransfersAsBaseClass(int classID);
// The type name of an object's stored root: its class name, or that of the base class whose
// transfer it uses.
const char* GetTransferRootTypeName(int classID);
// Changes whenever a class is registered or marked, and when the registry is made or destroyed:
// while it stays the same, every name the registry handed out keeps its text at its address.
uint32_t GetClassRegistryGeneration();

// Calls every register callback in ascending identifier, then builds the derived-from matrix.
void RegisterAllClasses();
// Run the initialize, post-initialize or cleanup callbacks in ascending identifier; cleanup
// then frees the callback table.
void InitializeAllClasses();
void PostInitializeAllClasses();
void CleanupAllClasses();

// Creates and destroys the class records, the name map and the bit sets (the callback table is
// kept). Static set-up runs these together with the instance-identifier map; tests that build a
// registry of their own call them directly and then RegisterAllClasses.
void CreateObjectRegistry();
void DestroyObjectRegistry();
