// iPhoneWWW: the platform download behind every engine web request. The transfer runs in the
// shell half (VeltoWWWConnectionDelegate); this half keeps what the engine reads, fed by the
// engine callbacks on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Web/WWW.h"

class VeltoWWWConnectionDelegate;

class iPhoneWWW : public WWW
{
public:
    // A body of at least one byte makes a POST, else a GET.
    iPhoneWWW(const char* url, const void* body, int length, const std::map<std::string, std::string>& headers);

    const uint8_t* GetData() const override;
    size_t GetReceivedBytes() const override;
    float GetProgress() const override;
    float GetUploadProgress() const { return m_ResponseReceived ? 1.0f : float(m_UploadProgress); }
    double GetSecondsRemaining() const override { return m_Done ? 0.0 : m_SecondsRemaining; }
    // Also turns the transfers: their arrivals come on the main thread, which is blocked.
    bool PumpStream() override;
    const std::string& GetUrl() const override { return m_Url; }
    int32_t GetType() const override { return kPlatformDownload; }
    const std::string& GetResponseHeaders() const { return m_ResponseHeader; }
    std::string GetResponseHeaderText() const override { return m_ResponseHeader; }
    bool IsDownloadingDone() const override { return m_Done; }
    // The transport's error, else the web stream's.
    const char* GetError() override;
    // Stops the transfer after its next arrival (nothing when done).
    void Cancel() override;
    // The response's length when known, else the archive's once its header is read.
    uint32_t GetExpectedSize() const;

    void OnResponse(int status, uint64_t expectedLength, const char* headerBlock);
    void OnStatusError(int status, const char* reason);
    void OnDataReceived(int32_t received, int32_t expected);
    void OnFinished();
    void OnFailure(const char* description);
    void OnBytesSent(uint32_t written, uint32_t expected);

protected:
    ~iPhoneWWW() override;

private:
    VeltoWWWConnectionDelegate* m_Delegate = nullptr;
    std::string m_ResponseHeader;
    std::string m_Error;
    std::string m_Url;
    double m_StartTime = 0.0;
    double m_SecondsRemaining = 0.0;
    double m_UploadProgress = 0.0;
    uint64_t m_ExpectedLength = 0;
    bool m_Done = false;
    bool m_ResponseReceived = false;
};

// Fills WWW::Create and the bindings' download layer with iPhoneWWW.
void InstallPlatformWebRequests();
