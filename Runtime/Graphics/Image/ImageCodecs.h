// PNG and JPEG: decoders over libpng and libjpeg-turbo that write into texture pixels (textures
// are stored bottom-up, the files top-down, so every decode and encode reverses the rows), the
// encoders, and loading encoded bytes into a Texture2D.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ImageReference;
class Texture2D;

class ImageDecoder
{
public:
    typedef size_t (*Reader)(void* userData, uint8_t* destination, size_t byteCount);

    virtual ~ImageDecoder() {}
    // Stores the reader and reads the header.
    void SetReader(void* userData, Reader reader);
    virtual void ReadHeader() = 0;
    virtual void Decode(uint8_t* data, int rowBytes, bool flip, int format) = 0;

    bool HasError() const { return m_Error; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    struct MemorySource
    {
        const uint8_t* data = nullptr;
        size_t remaining = 0;
    };
    MemorySource& GetMemorySource() { return m_Memory; }
    size_t Read(uint8_t* destination, size_t count) { return m_Reader ? m_Reader(m_ReaderData, destination, count) : 0; }
    void Fail()
    {
        m_Error = true;
        m_Width = m_Height = 0;
    }

protected:
    bool m_Error = false;
    int m_Width = 0;
    int m_Height = 0;
    void* m_ReaderData = nullptr;
    Reader m_Reader = nullptr;
    MemorySource m_Memory;
};

class PngDecoder : public ImageDecoder
{
public:
    explicit PngDecoder(bool checkCRC = false) : m_CheckCRC(checkCRC) {}
    ~PngDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* data, int rowBytes, bool flip, int format) override;

private:
    void DestroyStructures();
    void* m_Png = nullptr;
    void* m_Info = nullptr;
    bool m_CheckCRC;
};

class JpegDecoder : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* data, int rowBytes, bool flip, int format) override;

private:
    void DestroyRecords();
    struct Records;
    Records* m_Records = nullptr;
};

// With bytes, reads from them and parses the header; without, the decoder fails at 0 x 0.
void InitImageDecoder(ImageDecoder& decoder, const uint8_t* bytes, uint32_t size);

bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& out);
bool EncodeImageToJPG(const ImageReference& image, std::vector<uint8_t>& out, int quality);
bool WriteImageToPNGFile(const ImageReference& image, const char* path);

// Decodes PNG or JPEG bytes into the texture, re-creating it at the picture's size. Undecodable
// bytes leave the 8 x 8 question-mark placeholder and answer false; no bytes give the
// placeholder and true.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t size, bool compress, bool markNonReadable);
