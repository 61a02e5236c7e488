// Script API bindings: the layers below WWW, as tables the shell (or a test) installs. With
// nothing installed a download finishes at once with an error.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Hash128.h"

typedef std::map<std::string, std::string> WebHeaderMap;

// A download, shared by the script object and the layer that runs it. Counts change atomically:
// the layer may drop its reference on its own thread.
class WebDownload
{
public:
    enum Kind { kPlain = 1, kCached = 2 };
    enum { kSecurityPolicyAllowed = 1 };

    virtual ~WebDownload() = default;
    // A download that is also a counted engine request answers with the request's count.
    virtual void Retain() { m_Count.fetch_add(1, std::memory_order_relaxed); }
    virtual void Release()
    {
        if (m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    virtual int GetKind() const { return kPlain; }
    virtual bool IsDone() const = 0;
    // An already finished download ignores it.
    virtual void Abort() = 0;
    virtual bool HasError() const = 0;
    virtual std::string GetError() const = 0;
    virtual std::vector<uint8_t> GetData() const = 0;
    // "Status: HTTP/1.1 <code> <text>" and "<name>: <value>" lines, each ending in a line break.
    virtual std::string GetResponseHeaders() const = 0;
    virtual int GetSecurityPolicy() const { return kSecurityPolicyAllowed; }
    // The downloaded or cached bundle's instance identifier; 0 while there is none.
    virtual int32_t GetAssetBundleInstanceID() const { return 0; }

private:
    std::atomic<int> m_Count{1};
};

struct WebServices
{
    // Downloads start with one reference, given to the caller. postCount is -1 without post data.
    WebDownload* (*createDownload)(const std::string& url, const uint8_t* post, int postCount, const WebHeaderMap& headers) = nullptr;
    WebDownload* (*createCachedDownload)(const std::string& url, const Hash128& version, uint32_t crc) = nullptr;
};

WebServices& GetWebServices();

// Reading the screen into a texture is refused for the rest of the run once a texture was made
// from a download whose cross-domain check failed: its pixels could be read back through the screen.
bool IsScreenReadingAllowed();
void SetScreenReadingAllowed(bool allowed);

// Starts a plain download through the installed layer, with the engine's version header added.
WebDownload* CreateWebDownload(const std::string& url, const uint8_t* post, int postCount, WebHeaderMap headers);
WebDownload* CreateCachedWebDownload(const std::string& url, const Hash128& version, uint32_t crc);
// The engine's version header (WWW::AddEngineVersionHeader sets it), under the bindings' names.
// The bundle settings' key of the matchmaking service's address (MatchBindings.cpp).
extern const char* const kMatchmakingServiceUriKey;
extern const char* const kWebVersionHeader;
extern const char* const kWebVersionValue;
