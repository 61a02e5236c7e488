// Test support of the player program: a process run with its output, and a bundle folder with the
// minimal data folder written by the data-folder writer.
#pragma once

#include <string>
#include <vector>

struct ProcessResult
{
    int exitCode = -1;
    std::string output;
};

// Runs the program with the arguments (standard output and error together), at most 60 seconds.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

// A temporary folder removed at destruction; writes the minimal bundle into it when asked.
class TemporaryBundle
{
public:
    explicit TemporaryBundle(bool withMainData = true);
    ~TemporaryBundle();
    const std::string& Path() const { return m_Path; }
    bool Written() const { return m_Written; }

private:
    std::string m_Path;
    bool m_Written = false;
};
