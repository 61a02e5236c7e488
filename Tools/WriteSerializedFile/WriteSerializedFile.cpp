// velto_write_serialized_file: writes a serialized file for tests from objects made in the registry.
//
//   velto_write_serialized_file [options] OUTPUT
//     --version N         format version, 9 to 15 (default 15)
//     --big-endian        metadata and object data in big-endian order
//     --no-type-trees     leave the type trees out
//     --engine-version S  engine version string (default 5.1.1p4)
//     --build-target N    build target (default 9)
//     --objects N         N test objects, local identifiers 1..N, each referring to the next
//     --class NAME        one default object of a registered engine class (repeatable)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/WriterTestClasses.h"

namespace
{
// Exit code 2 marks a bad command line; main uses 1 for failures while making or writing objects.
int Usage()
{
    std::fprintf(stderr,
                 "usage: velto_write_serialized_file [--version N] [--big-endian] [--no-type-trees]\n"
                 "       [--engine-version S] [--build-target N] [--objects N] [--class NAME]... OUTPUT\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    SerializedFileWriteOptions options;
    int objectCount = 0;
    std::vector<std::string> classNames;
    std::string output;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // An option that needs a value but comes last matches no branch, and its leading dash
        // keeps it from being taken as the output path, so it ends in Usage. A second path does
        // too, because output is already set.
        const bool hasValue = i + 1 < argc;
        if (argument == "--version" && hasValue)
            options.formatVersion = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (argument == "--big-endian")
            options.bigEndian = true;
        else if (argument == "--no-type-trees")
            options.typeTrees = false;
        else if (argument == "--engine-version" && hasValue)
            options.engineVersion = argv[++i];
        else if (argument == "--build-target" && hasValue)
            options.buildTarget = int32_t(std::strtol(argv[++i], nullptr, 10));
        else if (argument == "--objects" && hasValue)
            objectCount = std::atoi(argv[++i]);
        else if (argument == "--class" && hasValue)
            classNames.push_back(argv[++i]);
        else if (!argument.empty() && argument[0] != '-' && output.empty())
            output = argument;
        else
            return Usage();
    }
    if (output.empty() || objectCount < 0)
        return Usage();

    // The setup and class registration come before the first Object::Produce and the class lookup
    // by name, which depend on them.
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    RegisterLinkedClasses();
    RegisterEngineRenamedFields();
    RegisterAllClasses();
    RegisterWriterTestClasses();

    int result = 0;
    {
        // The inner scope destroys the writer and the object list before RunStaticTeardowns runs.
        SerializedFileWriter writer(options);
        std::vector<Object*> made;
        // All test objects are made before any is filled, because each one refers to its
        // successor, which must already exist.
        for (int i = 0; i < objectCount; ++i)
            made.push_back(Object::Produce<WriterTestObject>());
        for (int i = 0; i < objectCount; ++i)
        {
            WriterTestObject& object = *static_cast<WriterTestObject*>(made[size_t(i)]);
            FillWriterTestObject(object, i + 1);
            // With three objects, 1 refers to 2 and 2 refers to 3; the last has no successor and
            // is given no reference here.
            if (i + 1 < objectCount)
                object.m_Reference = PPtr<Object>(made[size_t(i) + 1]);
            writer.AddObject(i + 1, object);
        }
        // Engine class objects continue the numbering after the test objects: with --objects 3 the
        // first one gets identifier 4, and with none it gets 1.
        LocalIdentifierInFileType next = objectCount + 1;
        for (const std::string& name : classNames)
        {
            const int classID = Object::GetClassIDByName(name.c_str());
            // An unknown name has a negative class ID and becomes null here, so it shares the
            // error path with a class that cannot be produced.
            Object* object = classID < 0 ? nullptr : Object::Produce(classID, 0, MemoryLabel::BaseObject,
                                                                    kCreateObjectDefault);
            if (object == nullptr)
            {
                std::fprintf(stderr, "cannot make an object of class '%s'\n", name.c_str());
                result = 1;
                // Leaves the loop instead of returning, so the objects made so far are still
                // deleted and the teardowns still run.
                break;
            }
            made.push_back(object);
            writer.AddObject(next++, *object);
        }
        // Nothing is written once a class has failed, even if earlier objects were added.
        if (result == 0 && !writer.WriteToFile(output))
            result = 1;
        // The writer was handed references to these objects, so they stay alive until the write is
        // over.
        for (Object* object : made)
            DeleteObject(object);
    }
    RunStaticTeardowns();
    return result;
}
