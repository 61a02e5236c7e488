// velto_write_webstream [--raw] <archive> <name>=<file>...: packs files into a web-stream archive
// and prints its CRC.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Tools/WriteWebStream/WebStreamWriter.h"

// Exit code 2 means a malformed command line and 1 a file that could not be read or written. No
// levels are set in the options, so the level table has no entries.
int main(int argc, char** argv)
{
    WebStreamWriteOptions options;
    int first = 1;
    if (first < argc && strcmp(argv[first], "--raw") == 0)
    {
        options.compressed = false;
        ++first;
    }
    // Only the archive name is required; with no files after it, an archive with an empty
    // directory is written.
    if (argc - first < 1)
    {
        fprintf(stderr, "usage: %s [--raw] <archive> <name>=<file>...\n", argv[0]);
        return 2;
    }
    std::vector<WebStreamFile> files;
    for (int i = first + 1; i < argc; ++i)
    {
        // The first equals sign splits the argument, so the path may contain more of them but the
        // name may not: "a=b=c" stores the file "b=c" as "a".
        const char* equals = strchr(argv[i], '=');
        if (!equals)
        {
            fprintf(stderr, "%s: expected <name>=<file>\n", argv[i]);
            return 2;
        }
        std::ifstream in(equals + 1, std::ios::binary);
        if (!in)
        {
            fprintf(stderr, "%s: cannot be read\n", equals + 1);
            return 1;
        }
        files.push_back({std::string(argv[i], size_t(equals - argv[i])),
                         std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    WebStreamArchive archive = WriteWebStream(files, options);
    std::ofstream out(argv[first], std::ios::binary);
    // Empty bytes mean that the encoder failed, which is reported like a failed write.
    if (archive.bytes.empty() || !out.write(reinterpret_cast<const char*>(archive.bytes.data()), archive.bytes.size()))
    {
        fprintf(stderr, "%s: cannot be written\n", argv[first]);
        return 1;
    }
    printf("crc %08x\n", archive.crc);
    return 0;
}
