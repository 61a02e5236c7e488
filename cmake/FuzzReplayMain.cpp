// Replay main of the fuzz targets in builds without libFuzzer: every file named on the command
// line, and every file of every folder named, goes once through LLVMFuzzerTestOneInput. A folder
// that does not exist yet (a crash folder before its first crash) is skipped; dot files are not
// inputs. A crash, a sanitizer report or a hang fails the test that runs this.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/FatalSignalReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{
bool IsInput(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name[0] != '.';
}

bool ReadInput(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}
} // namespace

int main(int argc, char** argv)
{
    InstallFatalSignalReport();
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(path, error))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file() && IsInput(entry.path()))
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        }
        else if (std::filesystem::is_regular_file(path, error))
            inputs.push_back(path);
        else
            std::printf("no inputs at %s\n", argv[i]);
    }
    if (inputs.empty())
    {
        std::fprintf(stderr, "nothing to replay: name seed folders or input files\n");
        return 2;
    }

    for (const std::filesystem::path& path : inputs)
    {
        std::vector<uint8_t> bytes;
        if (!ReadInput(path, bytes))
        {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 2;
        }
        // Named before it runs, so a crash shows which input caused it.
        std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
        std::fflush(stdout);
        // An exact-size copy: the address sanitizer sees any read past either end.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
