// The shell half of a web request: one VeltoWWWConnectionDelegate per request drives a
// ShellURLConnection and reports to the engine half (iPhoneWWW) through the engine callbacks.
// Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/Shell/ShellURLConnection.h"

typedef std::map<std::string, std::string> WWWHeaderDictionary;

class VeltoWWWConnectionDelegate : public ShellURLConnectionDelegate
{
public:
    VeltoWWWConnectionDelegate(const char* url, void* udata);
    ~VeltoWWWConnectionDelegate() override;

    // Cancels the connection and drops the received bytes.
    void Cleanup();

    void DidReceiveResponse(bool isHttp, int status, const std::vector<std::pair<std::string, std::string>>& headers,
                            int64_t expectedLength) override;
    void DidReceiveData(const uint8_t* bytes, size_t count) override;
    void DidSendBodyData(uint64_t written, uint64_t expected) override;
    void DidFinishLoading() override;
    void DidFail(const std::string& description) override;

    void* udata = nullptr;
    ShellURLConnection* connection = nullptr;
    // The URL without its credentials (the query stays, so the request goes where it was meant).
    std::string url;
    std::string user, password;
    std::string responseHeader;
    bool hasResponseHeader = false;
    int status = 200;
    uint64_t estimatedLength = 0;
    std::vector<uint8_t> data;
    bool hasData = false;
    bool shouldAbort = false;
};

// The transfer starts on a later run-loop turn, never before this returns.
VeltoWWWConnectionDelegate* ShellWWWStartGet(void* udata, const WWWHeaderDictionary& headers, const char* url);
VeltoWWWConnectionDelegate* ShellWWWStartPost(void* udata, const WWWHeaderDictionary& headers, const char* url,
                                              const void* body, int length);
void ShellWWWDestroy(VeltoWWWConnectionDelegate* delegate);
// Null before the first bytes; valid until the next arrival or the destruction.
const void* ShellWWWGetData(VeltoWWWConnectionDelegate* delegate);
int ShellWWWGetDataLength(VeltoWWWConnectionDelegate* delegate);
const char* ShellWWWGetURL(VeltoWWWConnectionDelegate* delegate);
// Cancels after the next arrival has been reported.
void ShellWWWAbort(VeltoWWWConnectionDelegate* delegate);

// The engine half, called with the delegate's udata.
void EngineWWWOnResponse(void* udata, int status, uint64_t expectedLength, const char* headerBlock);
void EngineWWWOnStatusError(void* udata, int status, const char* reason);
void EngineWWWOnDataReceived(void* udata, int32_t received, int32_t expected);
void EngineWWWOnFinished(void* udata);
void EngineWWWOnFailure(void* udata, const char* description);
void EngineWWWOnBytesSent(void* udata, uint32_t written, uint32_t expected);
