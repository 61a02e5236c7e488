// ResourceImage: a file of bulk data beside a serialized file, read whole into memory unless it
// is streamed (then only its path is kept).
#pragma once

#include <cstdint>
#include <string>

class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool streamed);
    ~ResourceImage();

    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const std::string& GetPath() const { return m_Path; }
    // Null for a streamed image or a file that could not be read.
    uint8_t* GetData() const { return m_Data; }
    uint64_t GetSize() const { return m_Size; }

private:
    std::string m_Path;
    uint8_t* m_Data;
    uint64_t m_Size;
};
