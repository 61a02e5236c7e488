// WWW: a download as the engine's readers see it. The bytes received so far are read between a
// begin and an end of data access, since the downloading side appends to them meanwhile; the
// progress is 1 once everything has arrived. An audio clip made from the download is noted on it
// (and unnoted when the clip goes). Shared by count: the last Release deletes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class AudioClip;

class WWW
{
public:
    void Retain() { m_Count.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    virtual void BeginDataAccess() {}
    virtual void EndDataAccess() {}
    // Valid between BeginDataAccess and EndDataAccess.
    virtual const uint8_t* GetData() const = 0;
    virtual size_t GetReceivedBytes() const = 0;
    virtual float GetProgress() const = 0;
    virtual const std::string& GetUrl() const = 0;
    bool IsDone() const { return GetProgress() >= 1.0f; }

    AudioClip* GetAudioClip() const { return m_AudioClip; }
    void SetAudioClip(AudioClip* clip) { m_AudioClip = clip; }

protected:
    WWW() = default;
    virtual ~WWW() = default;

private:
    std::atomic<int> m_Count{1};
    AudioClip* m_AudioClip = nullptr;
};

// A download whose bytes are already in memory: finished unless told how far it has come.
class MemoryWWW : public WWW
{
public:
    MemoryWWW(std::string url, std::vector<uint8_t> bytes) : m_Url(std::move(url)), m_Bytes(std::move(bytes)) {}

    const uint8_t* GetData() const override { return m_Bytes.data(); }
    size_t GetReceivedBytes() const override { return m_Bytes.size(); }
    float GetProgress() const override { return m_Progress; }
    const std::string& GetUrl() const override { return m_Url; }
    void SetProgress(float progress) { m_Progress = progress; }

private:
    std::string m_Url;
    std::vector<uint8_t> m_Bytes;
    float m_Progress = 1.0f;
};
