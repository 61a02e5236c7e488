// Script API bindings: the installed web and game-network layers, and what downloads get from
// the engine whatever layer runs them.
#include "Runtime/Bindings/WebServices.h"

#include "Runtime/Web/WWW.h"

const char* const kWebVersionHeader = kEngineVersionHeader;
const char* const kWebVersionValue = kEngineVersionValue;

namespace
{
// With no layer installed: finished at once, with an error and no data.
class UnavailableDownload : public WebDownload
{
public:
    bool IsDone() const override { return true; }
    void Abort() override {}
    bool HasError() const override { return true; }
    std::string GetError() const override { return "No web transport is installed in this program: the download fails"; }
    std::vector<uint8_t> GetData() const override { return {}; }
    std::string GetResponseHeaders() const override { return {}; }
};

class UnavailableCachedDownload : public UnavailableDownload
{
public:
    int GetKind() const override { return kCached; }
};
}

WebServices& GetWebServices()
{
    static WebServices services;
    return services;
}

namespace
{
std::atomic<bool> s_ScreenReadingAllowed{true};
}

bool IsScreenReadingAllowed()
{
    return s_ScreenReadingAllowed.load(std::memory_order_relaxed);
}

void SetScreenReadingAllowed(bool allowed)
{
    s_ScreenReadingAllowed.store(allowed, std::memory_order_relaxed);
}

WebDownload* CreateWebDownload(const std::string& url, const uint8_t* post, int postCount, WebHeaderMap headers)
{
    // The servers tell engine versions apart by it; it replaces a script's own value.
    WWW::AddEngineVersionHeader(url.c_str(), headers);
    if (auto create = GetWebServices().createDownload)
        if (WebDownload* download = create(url, post, postCount, headers))
            return download;
    return new UnavailableDownload;
}

WebDownload* CreateCachedWebDownload(const std::string& url, const Hash128& version, uint32_t crc)
{
    if (auto create = GetWebServices().createCachedDownload)
        return create(url, version, crc);
    return new UnavailableCachedDownload;
}
