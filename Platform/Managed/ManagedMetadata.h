// Managed runtime: images, class lookup and the class, field, method and type queries.
#pragma once

#include "Platform/Managed/ManagedTypes.h"

// The class library image and the engine's script-side API image.
#define kManagedCorlibImageName "mscorlib.dll"
#define kManagedEngineImageName "VeltoEngine.dll"

// Images. An image is named by its assembly's file name without the ".dll" suffix
// ("VeltoEngine"); lookups take either form, so a name built by appending ".dll" to an image
// name finds the image and never doubles the suffix.
ManagedImage* ManagedImageGetOrCreate(const char* name);
ManagedImage* ManagedImageFind(const char* name);
ManagedImage* ManagedGetCorlibImage();
ManagedImage* ManagedGetEngineImage();
// "VeltoEngine" for the engine image.
const char* ManagedImageGetName(const ManagedImage* image);
// "VeltoEngine.dll" for the engine image.
EngineString ManagedImageGetFileName(const ManagedImage* image);
// The image name of an assembly name: one trailing ".dll" (any case) removed.
EngineString ManagedImageNameFromAssemblyName(const char* assemblyName);
// The assembly file name of an image or assembly name: ".dll" appended unless it is there.
EngineString ManagedAssemblyNameFromImageName(const char* imageName);

// Held while classes are built: class tables, arrays and generic instances are set up under
// it, so a class first used by two threads at once is filled exactly once. Recursive.
class ManagedMetadataLock
{
public:
    ManagedMetadataLock();
    ~ManagedMetadataLock();
    ManagedMetadataLock(const ManagedMetadataLock&) = delete;
    ManagedMetadataLock& operator=(const ManagedMetadataLock&) = delete;
};

// Class lookup by namespace and name; the class is initialised (static constructor run) first.
ManagedClass* ManagedClassFromName(ManagedImage* image, const char* nameSpace, const char* name);

// Building classes (used by the registration templates and the class library).
ManagedClass* ManagedClassCreate(ManagedImage* image, const char* nameSpace, const char* name, ManagedClass* parent,
                                 uint32_t flags, int32_t instanceSize);
ManagedField* ManagedClassAddField(ManagedClass* klass, const char* name, ManagedClass* type, int32_t offset,
                                   uint32_t flags);
ManagedField* ManagedClassAddStaticField(ManagedClass* klass, const char* name, ManagedClass* type, void* address,
                                         uint32_t flags);
ManagedMethod* ManagedClassAddMethod(ManagedClass* klass, const char* name, ManagedClass* returnType,
                                     ManagedClass* const* parameters, int parameterCount, uint32_t flags,
                                     ManagedInvoker invoker, const void* native, size_t nativeSize);
void ManagedClassAddInterface(ManagedClass* klass, ManagedClass* interfaceClass);
// Works out the type code and the reference slots and publishes the class in its image.
void ManagedClassFinish(ManagedClass* klass);
void ManagedClassInitialize(ManagedClass* klass);

// Class queries.
bool ManagedClassIsSubclassOf(const ManagedClass* klass, const ManagedClass* other);
bool ManagedClassIsReferenceType(const ManagedClass* klass);
bool ManagedClassHasAttribute(const ManagedClass* klass, const ManagedClass* attribute);
bool ManagedAttributesContain(const dynamic_array<ManagedAttribute>& attributes, const ManagedClass* attribute);
int32_t ManagedClassGetValueSize(const ManagedClass* klass);
int32_t ManagedClassGetArrayElementSize(const ManagedClass* arrayClass);
ManagedField* ManagedClassFindField(const ManagedClass* klass, const char* name);
// Declared methods first, then the base classes; parameterCount -1 matches any count.
ManagedMethod* ManagedClassFindMethod(const ManagedClass* klass, const char* name, int parameterCount);
// The method of that name whose parameters are exactly the given classes, searched by binding
// flags as reflection does (4 instance, 8 static, 2 the class itself only; public and non-public
// methods are not told apart here): the class first, then its bases. Null when none matches.
ManagedMethod* ManagedClassFindMethodWithParameters(const ManagedClass* klass, const char* name,
                                                    ManagedClass* const* parameters, int parameterCount,
                                                    int32_t bindingFlags);
// The class of an assembly-qualified name ("Namespace.Name, Assembly, Version=..."), or of a
// full name in any image; null, never an exception, when the name does not resolve.
ManagedClass* ManagedFindClassByTypeName(const char* typeName);
ManagedMethod* ManagedGetVirtualMethod(const ManagedObject* object, const ManagedMethod* method);
// Moves whenever a class gains a method, an interface or a parent: what was looked up of the
// classes' relations before may have changed.
uint32_t ManagedClassRelationsGeneration();
bool ManagedIsKnownClass(const ManagedClass* klass);

// Arrays and generic instances.
ManagedClass* ManagedArrayClass(ManagedClass* elementClass, int32_t rank);
// The instance of a generic definition for the given arguments: fields are copied with the
// parameters replaced, methods are added by the caller the first time the instance is made.
ManagedClass* ManagedInflateGenericClass(ManagedClass* definition, ManagedClass* const* arguments, int count,
                                         bool* created);

// Types.
ManagedType* ManagedClassGetType(ManagedClass* klass);
ManagedClass* ManagedTypeGetClass(const ManagedType* type);
int32_t ManagedTypeGetCode(const ManagedType* type);
EngineString ManagedClassGetFullName(const ManagedClass* klass);

// Reflection type objects (System.Type).
ManagedObject* ManagedClassGetSystemType(ManagedClass* klass);
ManagedClass* ManagedClassFromSystemType(const ManagedObject* systemType);

// Offsets of every reference slot of an instance, value-type fields included.
const dynamic_array<int32_t>& ManagedClassGetReferenceOffsets(ManagedClass* klass);

// Every class ever published, for the liveness walk and the statics.
void ManagedForEachClass(void (*callback)(ManagedClass* klass, void* userData), void* userData);
