// ResourceImage: reading the whole image into memory.
#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

// Reads a file into one block that the destructor frees; data and size are set only after a
// successful read, so a streamed or failed image keeps null and zero.
ResourceImage::ResourceImage(const std::string& path, bool streamed)
    : m_Path(path)
    , m_Data(nullptr)
    , m_Size(0)
{
    if (streamed)
        return;
    const uint64_t size = GetFileLength(path.c_str());
    // A length of zero still allocates one byte, so the data is non-null with size 0, unlike after
    // a failed read.
    uint8_t* data = static_cast<uint8_t*>(VELTO_MALLOC(MemoryLabel::Resource, size ? size : 1));
    if (data == nullptr)
        return;
    if (size != 0 && !ReadFromFile(path.c_str(), data, 0, size))
    {
        ErrorString("Could not read the resource image '" + path + "'");
        VELTO_FREE(MemoryLabel::Resource, data);
        return;
    }
    m_Data = data;
    m_Size = size;
}

ResourceImage::~ResourceImage()
{
    if (m_Data)
        VELTO_FREE(MemoryLabel::Resource, m_Data);
}
