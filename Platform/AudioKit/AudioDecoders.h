// The kit's readers of sound data: WAV, Ogg Vorbis (libvorbisfile), raw PCM and user PCM, over a
// byte source (memory, file callbacks or a plain file), each giving float frames.
#pragma once

#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"

namespace AudioKit
{
// Limits of what the readers accept: anything outside gives kErrFormat and no samples.
const int kMaxSoundChannels = 16;
const int kMinSoundRate = 8;
const int kMaxSoundRate = 384000;

// A window [offset, offset + length) of bytes, read in order with seeks.
class ByteSource
{
public:
    virtual ~ByteSource() {}
    // Reads up to size bytes; fewer at the end, with kOK. An error of the medium is its code.
    virtual Result Read(void* buffer, uint32_t size, uint32_t* bytesRead) = 0;
    virtual Result Seek(uint32_t position) = 0;
    virtual uint32_t Tell() const = 0;
    virtual uint32_t Size() const = 0;
};

// Bytes in memory, not owned.
class MemoryByteSource : public ByteSource
{
public:
    MemoryByteSource(const void* data, uint32_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
    Result Read(void* buffer, uint32_t size, uint32_t* bytesRead) override;
    Result Seek(uint32_t position) override;
    uint32_t Tell() const override { return m_Position; }
    uint32_t Size() const override { return m_Size; }

private:
    const uint8_t* m_Data;
    uint32_t m_Size;
    uint32_t m_Position = 0;
};

// A file through open, close, read and seek callbacks, limited to a window of it.
class CallbackByteSource : public ByteSource
{
public:
    CallbackByteSource(FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek)
        : m_Open(open), m_Close(close), m_ReadFile(read), m_SeekFile(seek)
    {
    }
    ~CallbackByteSource() override;
    // Opens the name; the window starts at offset and is length bytes long (0: to the end).
    Result Open(const char* name, uint32_t offset, uint32_t length);
    Result Read(void* buffer, uint32_t size, uint32_t* bytesRead) override;
    Result Seek(uint32_t position) override;
    uint32_t Tell() const override { return m_Position; }
    uint32_t Size() const override { return m_Length; }

private:
    FileOpenCallback m_Open;
    FileCloseCallback m_Close;
    FileReadCallback m_ReadFile;
    FileSeekCallback m_SeekFile;
    void* m_Handle = nullptr;
    void* m_UserData = nullptr;
    bool m_IsOpen = false;
    uint32_t m_Offset = 0;
    uint32_t m_Length = 0;
    uint32_t m_Position = 0;
};

// What a reader found in the data.
struct DecodedFormat
{
    int type = kSoundTypeUnknown;
    int format = kFormatNone; // of the stored samples
    int channels = 0;
    int rate = 0;
    uint64_t frames = 0; // known length; readers may end earlier on cut data
    uint32_t dataBytes = 0;
    uint32_t loopStart = 0, loopEnd = 0; // frames, 0 and 0 when the data has no loop
};

class Decoder
{
public:
    virtual ~Decoder() {}
    // Up to frames frames as interleaved floats; fewer (with kOK) at the end of the data.
    virtual Result Read(float* destination, uint32_t frames, uint32_t* framesRead) = 0;
    virtual Result SeekFrame(uint64_t frame) = 0;
    const DecodedFormat& GetFormat() const { return m_Format; }

protected:
    DecodedFormat m_Format;
};

// Parameters of an open beyond the bytes: the mode, the suggested type and the raw or user format.
struct DecoderRequest
{
    uint32_t mode = 0;
    int suggestedType = kSoundTypeUnknown;
    int channels = 0;
    int rate = 0;
    int format = kFormatNone;
    uint32_t userLength = 0; // bytes a user sound delivers in all
    SoundPCMReadCallback pcmRead = nullptr;
    SoundPCMSetPosCallback pcmSetPosition = nullptr;
    Sound* sound = nullptr;
};

// Picks the reader: user data (kModeOpenUser), raw (kModeOpenRaw or type 16), WAV, Ogg Vorbis,
// or a probe of the first bytes for "RIFF" and "OggS" (types 0 and 8). MPEG and tracker types
// answer kErrFormat. The source must outlive the decoder.
Result OpenDecoder(ByteSource* source, const DecoderRequest& request, Decoder** decoder);
void DeleteDecoder(Decoder* decoder);

// Converts count samples of a stored format to floats in -1..1.
void ConvertToFloat(const void* source, int format, uint32_t count, float* destination);

} // namespace AudioKit
