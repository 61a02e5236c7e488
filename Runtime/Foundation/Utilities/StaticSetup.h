// Static set-ups: process-wide objects created in a fixed order at engine start and destroyed
// in reverse at engine clean-up, instead of relying on the order of static initialisers.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

typedef void (*StaticSetupCallback)(void* userData);

enum { kMaxStaticSetups = 350 };

struct StaticSetupEntry
{
    int32_t order;
    void* userData;
    StaticSetupCallback init;
    StaticSetupCallback cleanup;
    bool done;
};

// A fixed table of set-up steps. The engine has one (the functions below); tests may keep their own.
// It lives in static storage and needs no constructor, so registering from any static
// initialiser is safe.
struct StaticSetupTable
{
    StaticSetupEntry entries[kMaxStaticSetups];
    int32_t count;

    // Stops the program when the table is full: the limit is a property of the build.
    void Register(StaticSetupCallback init, StaticSetupCallback cleanup, int32_t order, void* userData);
    // Runs every init not yet done, lowest order first; entries added by an init run in the same pass.
    void RunSetups();
    // Runs every clean-up from the last entry to the first.
    void RunTeardowns();
};

void RegisterStaticSetup(StaticSetupCallback init, StaticSetupCallback cleanup, int32_t order, void* userData);
void RunStaticSetups();
void RunStaticTeardowns();

// Registers a set-up step from a static object's constructor.
class StaticSetupRegistration
{
public:
    StaticSetupRegistration(StaticSetupCallback init, StaticSetupCallback cleanup, int32_t order, void* userData)
    {
        RegisterStaticSetup(init, cleanup, order, userData);
    }
};

enum StaticSetupCreationMode
{
    kStaticSetupCreateNow = 0,
    kStaticSetupCreateAtSetup = 1,
    // Only the destroy step is registered; GetOrCreate makes the object.
    kStaticSetupCreateOnFirstUse = 2,
};

// Holder of one process-wide T, created under a memory label by a set-up step. Keep holders in
// static storage: their fields are zero before Initialize and the constructor does nothing.
template<typename T>
struct StaticSetupObject
{
    T* object;
    MemoryLabel label;
    int32_t alignment;
    char name[32];
    char area[32];

    void Initialize(const char* objectName, const char* objectArea, StaticSetupCreationMode mode, int32_t order,
                    StaticSetupTable* table = nullptr)
    {
        CopyCut(name, objectName);
        CopyCut(area, objectArea);
        if (mode == kStaticSetupCreateNow)
            Create();
        StaticSetupCallback init = mode == kStaticSetupCreateAtSetup ? &CreateCallback : nullptr;
        if (table)
            table->Register(init, &DestroyCallback, order, this);
        else
            RegisterStaticSetup(init, &DestroyCallback, order, this);
    }

    void Create()
    {
        if (object)
            return;
        void* memory = NewWithLabel(sizeof(T), label, true, alignment < (int32_t)alignof(T) ? (int32_t)alignof(T) : alignment,
                                    "", __LINE__);
        if (memory)
            object = new (memory) T();
    }

    void Destroy()
    {
        if (!object)
            return;
        object->~T();
        FreeWithLabel(object, label);
        object = nullptr;
    }

    T* Get() const { return object; }
    T* GetOrCreate()
    {
        Create();
        return object;
    }

private:
    static void CopyCut(char* destination, const char* source)
    {
        size_t length = source ? strnlen(source, 31) : 0;
        if (length)
            memcpy(destination, source, length);
        destination[length] = '\0';
    }
    static void CreateCallback(void* holder) { static_cast<StaticSetupObject*>(holder)->Create(); }
    static void DestroyCallback(void* holder) { static_cast<StaticSetupObject*>(holder)->Destroy(); }
};

// Static registration of a holder: sets its label and alignment, then initialises it.
template<typename T>
class StaticSetupObjectRegistration
{
public:
    StaticSetupObjectRegistration(StaticSetupObject<T>& holder, MemoryLabel label, int32_t alignment, const char* name,
                                  const char* area, StaticSetupCreationMode mode, int32_t order)
    {
        holder.label = label;
        holder.alignment = alignment;
        holder.Initialize(name, area, mode, order);
    }
};
