// WWW: a download as the engine's readers see it. The bytes received so far are read between a
// begin and an end of data access, since the downloading side appends to them meanwhile; the
// progress is 1 once everything has arrived. An audio clip made from the download is noted on it
// (and unnoted when the clip goes). Shared by count: the last Release deletes it. A download
// that carries a web-stream archive is fed to a WebStream as it arrives.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class AudioClip;
class WebStream;

// Every HTTP request of the engine names the engine version in this header.
extern const char kEngineVersionHeader[];
extern const char kEngineVersionValue[];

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
    // Stops the transfer; a finished one ignores it.
    virtual void Cancel() {}
    // The transfer itself has ended.
    virtual bool IsDownloadingDone() const { return GetProgress() >= 1.0f; }
    // With a web stream, the stream decides (its failure counts as done); else the transfer.
    bool IsDone() const;
    // Seconds the transfer still needs at its rate so far; 0 when it is done or cannot tell.
    virtual double GetSecondsRemaining() const { return 0.0; }
    // For a caller blocking on the main thread until done: with a web stream, stops its
    // decoder thread (once) and runs one decoder step here, answering whether it moved the
    // stream on; without one, false.
    virtual bool PumpStream();

    // The response's header block as the transport wrote it; empty when it keeps none.
    virtual std::string GetResponseHeaderText() const { return std::string(); }

    enum Type { kPlatformDownload = 1, kCachedDownload = 2 };
    // The kind of request: a cached one gives nothing but its bundle.
    virtual int32_t GetType() const = 0;
    enum { kSecurityPolicyAllowed = 1 };
    // Whether the received data may be read (kSecurityPolicyAllowed); any other value makes the
    // script API refuse the bytes and a texture made from them unreadable.
    virtual int32_t GetSecurityPolicy() const { return kSecurityPolicyAllowed; }
    // With a web stream, whether it still unpacks into the disk cache under its URL (not once the
    // cache refused it); before one, whether the download was asked to go through the cache.
    virtual bool HasCacheKey() const;

    // Null without an error. A failed web stream reports "<stream text> URL: <url>", with the
    // URL's credentials left out.
    virtual const char* GetError();
    virtual void SetError(const std::string& text) { m_ErrorText = text; }

    // After each arrival of bytes (false) and once when the transfer ended (true), on the main
    // thread: recognises an archive and hands the stream the bytes it has not seen.
    void FeedWebStream(bool finished);
    WebStream* GetWebStream() const { return m_WebStream; }
    // The archive's complete size once its header is parsed, else 0.
    uint32_t GetWebStreamExpectedSize() const;
    void SetWebStreamOptions(bool useCache, uint64_t cacheVersionLow, uint64_t cacheVersionHigh, uint32_t crc);
    // The decoder thread's priority level (normal, 2, by default): kept for a stream still to
    // come and passed to the running one.
    virtual void SetThreadPriority(int32_t priority);
    int32_t GetThreadPriority() const { return m_ThreadPriority; }

    // Seconds left at the rate so far (at least 0.1 s elapsed counted); infinity before any byte.
    static double EstimateRemainingSeconds(int32_t received, int32_t expected, double startTime, double now);
    // Sets the engine version header for "http" URLs (https too), replacing the caller's value.
    static void AddEngineVersionHeader(const char* url, std::map<std::string, std::string>& headers);

    // A request through the platform's download (one reference, given to the caller); a body
    // of at least one byte makes a POST. Without a platform download it is done at once with an
    // error. The cache arguments go to a web-stream archive in the reply.
    typedef WWW* Creator(const char* url, const void* body, int length, const std::map<std::string, std::string>& headers);
    static WWW* Create(const char* url, const void* body, int length, const std::map<std::string, std::string>& headers,
                       bool useCache = false, uint64_t cacheVersionLow = 0, uint64_t cacheVersionHigh = 0, uint32_t crc = 0);
    static void SetCreator(Creator* creator);
    // The installed creator, or null.
    static Creator* GetCreator();

    typedef void DoneCallback(class Object* object, void* userData);
    typedef void CleanupCallback(void* userData);
    // Calls back on the main thread once the request is done (failure included), through the
    // delayed calls of the object, from the next frame on (the delayed calls drop a call whose
    // object is gone, so without one only the clean-up runs). The request is held
    // until then; cleanup runs with the user data whenever the scheduled call goes, also when it
    // is removed before the request is done.
    static void CallWhenDone(WWW* www, DoneCallback* callback, class Object* object, void* userData,
                             CleanupCallback* cleanup);

    AudioClip* GetAudioClip() const { return m_AudioClip; }
    void SetAudioClip(AudioClip* clip) { m_AudioClip = clip; }

protected:
    WWW() = default;
    virtual ~WWW();

private:
    std::atomic<int> m_Count{1};
    AudioClip* m_AudioClip = nullptr;
    WebStream* m_WebStream = nullptr;
    bool m_WebStreamChecked = false;
    int32_t m_BytesFed = 0;
    std::string m_ErrorText;
    bool m_UseCache = false;
    uint64_t m_CacheVersion[2] = {0, 0};
    uint32_t m_Crc = 0;
    int32_t m_ThreadPriority = 2;
};

// The URL without user name and password; without its query too unless keepQuery (console
// lines never show a query).
std::string RedactUrl(const std::string& url, bool keepQuery = false);

// A download whose bytes are already in memory: finished unless told how far it has come.
class MemoryWWW : public WWW
{
public:
    MemoryWWW(std::string url, std::vector<uint8_t> bytes) : m_Url(std::move(url)), m_Bytes(std::move(bytes)) {}

    const uint8_t* GetData() const override { return m_Bytes.data(); }
    size_t GetReceivedBytes() const override { return m_Bytes.size(); }
    float GetProgress() const override { return m_Progress; }
    const std::string& GetUrl() const override { return m_Url; }
    // Stands for the platform's download.
    int32_t GetType() const override { return kPlatformDownload; }
    void SetProgress(float progress) { m_Progress = progress; }

private:
    std::string m_Url;
    std::vector<uint8_t> m_Bytes;
    float m_Progress = 1.0f;
};
