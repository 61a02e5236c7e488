// iPhoneWWW and the engine callbacks of the shell half.
#include "Classes/iPhoneWWW.h"

#include <cstdio>

#include "Classes/WWWConnection.h"
#include "Platform/Shell/PlatformServices.h"
#include "Platform/Shell/ShellURLConnection.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"
#include "Runtime/Player/AssetBundles/WWWCached.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

// The start time is taken before the transfer begins, so later estimates of the remaining time
// cover the whole wait. The transport gets this very iPhoneWWW pointer and hands it back as udata
// to the EngineWWW callbacks below.
iPhoneWWW::iPhoneWWW(const char* url, const void* body, int length, const std::map<std::string, std::string>& headers)
{
    m_StartTime = GetTimeSinceStartup();
    // The length is signed: a null body with -1 takes the GET branch, and so does a real body with
    // length 0.
    if (body && length >= 1)
        m_Delegate = ShellWWWStartPost(this, headers, url, body, length);
    else
        m_Delegate = ShellWWWStartGet(this, headers, url);
    // The URL is read back from the transport instead of copied from the argument, because GetUrl
    // must not show a user name or password that the caller put in.
    m_Url = ShellWWWGetURL(m_Delegate);
}

iPhoneWWW::~iPhoneWWW() { ShellWWWDestroy(m_Delegate); }

const uint8_t* iPhoneWWW::GetData() const { return static_cast<const uint8_t*>(ShellWWWGetData(m_Delegate)); }
size_t iPhoneWWW::GetReceivedBytes() const { return size_t(ShellWWWGetDataLength(m_Delegate)); }

float iPhoneWWW::GetProgress() const
{
    // This test comes first so that a finished request reports 1 even when it failed or its length
    // was unknown.
    if (m_Done)
        return 1.0f;
    // Zero means the length is not known, and this return also keeps the division below from
    // dividing by zero. With 1 byte of 3 received the result is about 0.33.
    if (m_ExpectedLength == 0)
        return 0.0f;
    return float(GetReceivedBytes()) / float(m_ExpectedLength);
}

const char* iPhoneWWW::GetError()
{
    // An empty m_Error counts as no transport error. The returned pointer points into m_Error, so
    // it holds until that string changes or the request is destroyed.
    if (!m_Error.empty())
        return m_Error.c_str();
    // A corrupt archive fails the request too, not only a failed transfer.
    return WWW::GetError();
}

void iPhoneWWW::Cancel()
{
    // m_Done is left untouched, so a request cancelled in mid-transfer does not become done
    // through this call.
    if (!m_Done)
        ShellWWWAbort(m_Delegate);
}

bool iPhoneWWW::PumpStream()
{
    // Turning the transfers first lets arrived bytes reach the web stream through OnDataReceived
    // before the base class pumps it.
    if (!m_Done)
        PumpURLConnections(0);
    return WWW::PumpStream();
}

uint32_t iPhoneWWW::GetExpectedSize() const
{
    return m_ExpectedLength ? uint32_t(m_ExpectedLength) : GetWebStreamExpectedSize();
}

void iPhoneWWW::OnResponse(int, uint64_t expectedLength, const char* headerBlock)
{
    // From here on GetUploadProgress reports 1, whatever OnBytesSent counted.
    m_ResponseReceived = true;
    m_ExpectedLength = uint32_t(expectedLength);
    if (headerBlock)
        m_ResponseHeader = headerBlock;
}

void iPhoneWWW::OnStatusError(int status, const char* reason)
{
    m_Done = true;
    char code[32];
    // An int takes at most 11 characters, so the text fits in 32 bytes. Status 404 with "Not
    // Found" gives "404: Not Found"; a null reason leaves "404: ".
    snprintf(code, sizeof(code), "%d: ", status);
    m_Error = std::string(code) + (reason ? reason : "");
}

void iPhoneWWW::OnDataReceived(int32_t received, int32_t expected)
{
    m_SecondsRemaining = EstimateRemainingSeconds(received, expected, m_StartTime, GetTimeSinceStartup());
    // False marks a feed that more data may follow; OnFinished and OnFailure pass true for the
    // last one.
    FeedWebStream(false);
}

void iPhoneWWW::OnFinished()
{
    m_Done = true;
    FeedWebStream(true);
}

void iPhoneWWW::OnFailure(const char* description)
{
    // The request is already done and its error text set when the last feed runs. A null
    // description leaves m_Error empty, and GetError then asks the base class.
    m_Done = true;
    m_Error = description ? description : "";
    FeedWebStream(true);
}

void iPhoneWWW::OnBytesSent(uint32_t written, uint32_t expected)
{
    // A zero total gives 0 instead of a division by zero.
    m_UploadProgress = expected ? float(written) / float(expected) : 0.0f;
}

void EngineWWWOnResponse(void* udata, int status, uint64_t expectedLength, const char* headerBlock)
{
    // The cast from void pointer adjusts nothing, so udata must be exactly the iPhoneWWW pointer
    // from the constructor, not a pointer to the WebDownload side of the same object.
    static_cast<iPhoneWWW*>(udata)->OnResponse(status, expectedLength, headerBlock);
}
void EngineWWWOnStatusError(void* udata, int status, const char* reason)
{
    static_cast<iPhoneWWW*>(udata)->OnStatusError(status, reason);
}
void EngineWWWOnDataReceived(void* udata, int32_t received, int32_t expected)
{
    static_cast<iPhoneWWW*>(udata)->OnDataReceived(received, expected);
}
void EngineWWWOnFinished(void* udata) { static_cast<iPhoneWWW*>(udata)->OnFinished(); }
void EngineWWWOnFailure(void* udata, const char* description) { static_cast<iPhoneWWW*>(udata)->OnFailure(description); }
void EngineWWWOnBytesSent(void* udata, uint32_t written, uint32_t expected)
{
    static_cast<iPhoneWWW*>(udata)->OnBytesSent(written, expected);
}

namespace
{
// The script WWW's view of a platform download. The object is one iPhoneWWW: the download
// layer's reference count is the request's own, so the request is never counted twice.
class WebDownloadFace : public WebDownload
{
public:
    // WWW and WebDownload both declare a const GetData without parameters but with different
    // return types, so one class cannot override both. The script side is answered here through
    // CopyData and ErrorText.
    std::vector<uint8_t> GetData() const override { return CopyData(); }
    std::string GetError() const override { return ErrorText(); }
    bool HasError() const override { return !ErrorText().empty(); }

protected:
    virtual std::vector<uint8_t> CopyData() const = 0;
    virtual std::string ErrorText() const = 0;
};

// The bundle of a request, whichever kind it is.
int32_t BundleInstanceID(const WWW& www)
{
    // The extraction takes a non-const request, hence the cast. An ID of 0 stands for no bundle.
    AssetBundle* bundle = ExtractAssetBundleFromWWW(const_cast<WWW&>(www));
    return bundle ? bundle->GetInstanceID() : 0;
}

class PlatformDownload final : public iPhoneWWW, public WebDownloadFace
{
public:
    using iPhoneWWW::iPhoneWWW;

    // The qualified name is needed: a plain Retain() would find this method again and recurse
    // without end.
    void Retain() override { WWW::Retain(); }
    void Release() override { WWW::Release(); }
    int GetKind() const override { return GetType(); }
    int GetSecurityPolicy() const override { return iPhoneWWW::GetSecurityPolicy(); }
    bool IsDone() const override { return WWW::IsDone(); }
    void Abort() override { Cancel(); }
    std::string GetResponseHeaders() const override { return iPhoneWWW::GetResponseHeaders(); }
    int32_t GetAssetBundleInstanceID() const override { return BundleInstanceID(*this); }

private:
    // Private, so holders give up their count through Release instead of deleting the object.
    ~PlatformDownload() override = default;
    std::vector<uint8_t> CopyData() const override
    {
        // The bytes are copied, so the caller's vector stays valid after the request and its
        // buffer are gone.
        const uint8_t* bytes = iPhoneWWW::GetData();
        return bytes ? std::vector<uint8_t>(bytes, bytes + GetReceivedBytes()) : std::vector<uint8_t>();
    }
    std::string ErrorText() const override
    {
        // WWW's GetError is not const, hence the cast. Null becomes an empty text, which HasError
        // reads as no error.
        const char* text = const_cast<PlatformDownload*>(this)->iPhoneWWW::GetError();
        return text ? text : "";
    }
};

// The script WWW's view of a versioned bundle download: its data is refused by the bindings.
class CachedDownload final : public WWWCached, public WebDownloadFace
{
public:
    using WWWCached::WWWCached;

    void Retain() override { WWW::Retain(); }
    void Release() override { WWW::Release(); }
    int GetKind() const override { return GetType(); }
    int GetSecurityPolicy() const override { return WWWCached::GetSecurityPolicy(); }
    bool IsDone() const override { return WWW::IsDone(); }
    void Abort() override { Cancel(); }
    std::string GetResponseHeaders() const override { return std::string(); }
    int32_t GetAssetBundleInstanceID() const override { return BundleInstanceID(*this); }

private:
    ~CachedDownload() override = default;
    // Empty even after a successful download, so an empty result here does not mean failure.
    std::vector<uint8_t> CopyData() const override { return {}; }
    std::string ErrorText() const override
    {
        const char* text = const_cast<CachedDownload*>(this)->WWWCached::GetError();
        return text ? text : "";
    }
};

WebDownload* CreateCachedPlatformDownload(const std::string& url, const Hash128& version, uint32_t crc)
{
    return new CachedDownload(url, version, crc);
}

WWW* CreatePlatformWWW(const char* url, const void* body, int length, const std::map<std::string, std::string>& headers)
{
    return new PlatformDownload(url, body, length, headers);
}

WebDownload* CreatePlatformDownload(const std::string& url, const uint8_t* post, int postCount, const WebHeaderMap& headers)
{
    // Only this file's creator makes platform downloads, and it always makes one.
    const bool ours = WWW::GetCreator() == &CreatePlatformWWW;
    WWW* www = WWW::Create(url.c_str(), post, postCount, headers);
    // The downcast is unchecked and rests on the creator comparison made before the request was
    // created.
    if (ours)
        return static_cast<PlatformDownload*>(www);
    // Another creator was installed: its request cannot serve the script object.
    www->Release();
    return nullptr;
}
} // namespace

void InstallPlatformWebRequests()
{
    // The creator and the services belong together: CreatePlatformDownload returns null when
    // another creator is set.
    WWW::SetCreator(&CreatePlatformWWW);
    GetWebServices().createDownload = &CreatePlatformDownload;
    GetWebServices().createCachedDownload = &CreateCachedPlatformDownload;
    // A null path becomes an empty one, since a std::string cannot be built from null.
    SetCachingLibraryPath(ShellGetLibraryPath() ? ShellGetLibraryPath() : "");
}
