// Managed runtime: the collector (Boehm GC), its handles and the liveness walk.
#pragma once

#include "Platform/Managed/ManagedTypes.h"

// Starts the collector once; every other call here does it on first use too.
void ManagedGCInitialize();

// Raw collector memory: scanned for references, and collected when unreachable.
void* ManagedGCAllocate(size_t size);
// ManagedGCAllocate for sizes up to kManagedGCSmallBytes, from lists the calling thread takes
// from the collector a batch at a time: for objects made again and again.
constexpr size_t kManagedGCSmallBytes = 256;
void* ManagedGCAllocateSmall(size_t size);
// Collector memory that holds no references (strings, arrays of numbers).
void* ManagedGCAllocatePointerFree(size_t size);
// Zeroed memory the collector scans for references but never frees: native records whose
// fields keep script objects alive without a handle each.
void* ManagedGCAllocateUncollectable(size_t size);
// A block of ManagedGCAllocateUncollectable for the calling thread, stored in *slot (a
// thread_local): given back, and *slot cleared, when the thread ends. Null when out of memory.
void* ManagedGCNewThreadBlock(void** slot, size_t size);

// Strong handles keep their target alive (all handles pin: objects never move);
// weak handles read null once the target has been collected.
ScriptingGCHandle ManagedGCHandleNew(ManagedObject* object, bool pinned);
ScriptingGCHandle ManagedGCHandleNewWeak(ManagedObject* object);
// Null for a freed or never issued handle.
ManagedObject* ManagedGCHandleGetTarget(ScriptingGCHandle handle);
// Handles never issued (or already freed) are ignored.
void ManagedGCHandleFree(ScriptingGCHandle handle);
bool ManagedGCHandleIsWeak(ScriptingGCHandle handle);

// Finalisers: an object whose class has one is queued once the collector finds it
// unreachable; the queue runs only when the main thread asks, so finalisers never run on
// another thread or inside an allocation. An exception a finaliser raises is logged.
void ManagedGCRegisterFinalizer(ManagedObject* object);
// Runs the queued finalisers; returns how many ran.
int ManagedRunPendingFinalizers();
bool ManagedHasPendingFinalizers();
// At shutdown: runs the finaliser (and destructor) of every instance that has one, reachable or
// not, so that no native half outlives the runtime. Objects are not to be used afterwards.
int ManagedRunAllFinalizers();

// A full collection.
void ManagedGCCollect();
uint64_t ManagedGCGetCollectionCount();
uint64_t ManagedGCGetHeapSize();

// Reachability walk: each step marks what is reachable from its roots and reports the
// newly marked objects of the filter class (all when null) in batches of at most 64.
typedef void (*ManagedLivenessCallback)(ManagedObject** objects, int count, void* userData);
struct ManagedLivenessState;
ManagedLivenessState* ManagedLivenessBegin(ManagedClass* filter, int expectedCount, ManagedLivenessCallback callback,
                                           void* userData);
void ManagedLivenessFromRoot(ManagedLivenessState* state, ManagedObject* root);
void ManagedLivenessFromStatics(ManagedLivenessState* state);
void ManagedLivenessEnd(ManagedLivenessState* state);

// Registers the calling thread with the collector so its stack is scanned; false when it
// was registered already.
bool ManagedGCRegisterCurrentThread();
void ManagedGCUnregisterCurrentThread();
