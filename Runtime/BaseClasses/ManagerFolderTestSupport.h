// Test support of manager loading: a fresh temporary folder as the current directory, with the
// read manager and the persistent manager over it, where tests write and read "mainData".
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/PersistentManager.h"

class ManagerFileFolder
{
public:
    // False, with a test failure, when no folder can be made. With keepInstanceIDs the run-time
    // instance identifier counter goes back at Close to where Open found it.
    bool Open(const char* name, bool keepInstanceIDs = true)
    {
        std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
        {
            ADD_FAILURE() << "cannot make the folder " << pattern;
            return false;
        }
        m_Path = pattern;
        m_PreviousDirectory = GetCurrentDirectory();
        SetCurrentDirectory(m_Path.c_str());
        m_KeepInstanceIDs = keepInstanceIDs;
        m_InstanceIDCounter = GetInstanceIDCounterForTests();
        CreateAsyncReadManager();
        CreatePersistentManager();
        return true;
    }
    // After the test's own clean-up of the managers it loaded.
    void Close()
    {
        CleanupPersistentManager();
        if (m_KeepInstanceIDs)
            SetInstanceIDCounterForTests(m_InstanceIDCounter);
        SetCurrentDirectory(m_PreviousDirectory.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
    std::string m_PreviousDirectory;
    bool m_KeepInstanceIDs = true;
    int32_t m_InstanceIDCounter = 0;
};
