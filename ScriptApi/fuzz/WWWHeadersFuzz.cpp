// Fuzz target of a response as WWW gives it to scripts: the bytes before the first zero are the
// header block (as responseHeadersString gives it), the rest the body; the header table and the
// body text are read from them. Neither raises nor crashes, and every key is upper case.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "ScriptApi/ScriptApiUnit.h"
#include "ScriptApi/Web/Web.h"

// Defined by another unit; calling it from the initializer links the script bindings into this
// target.
void LinkBindingUnits();

namespace
{
// Finished from the start and free of errors, so WWW can read the headers and the body at once,
// with no network and no waiting.
struct FuzzDownload : WebDownload
{
    std::string headers, body;
    bool IsDone() const override { return true; }
    void Abort() override {}
    bool HasError() const override { return false; }
    std::string GetError() const override { return ""; }
    std::vector<uint8_t> GetData() const override { return std::vector<uint8_t>(body.begin(), body.end()); }
    std::string GetResponseHeaders() const override { return headers; }
};
// The download for the current input. The creation hook captures nothing, so this global carries
// the download to it and must be set before the WWW is constructed.
FuzzDownload* g_Next = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    QuietFuzzLog();
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    static char folder[] = "/tmp/velto-wwwheaders-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName});
    // The URL and the other arguments are ignored: whatever a WWW asks for, it gets the download
    // prepared for this input.
    GetWebServices().createDownload = [](const std::string&, const uint8_t*, int, const WebHeaderMap&) -> WebDownload* {
        return g_Next;
    };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* zero = static_cast<const uint8_t*>(memchr(data, 0, size));
    // Without a zero the whole input is the header block and the body stays empty. For the four
    // bytes 'A', ':', 0, 'B' the headers are "A:" (headerSize 2) and the body is "B" (4 - 2 - 1 =
    // 1 byte).
    const size_t headerSize = zero ? size_t(zero - data) : size;
    g_Next = new FuzzDownload;
    g_Next->headers.assign(reinterpret_cast<const char*>(data), headerSize);
    if (zero)
        g_Next->body.assign(reinterpret_cast<const char*>(zero + 1), size - headerSize - 1);
    Ref<VeltoEngine::WWW> www = ManagedNew<VeltoEngine::WWW>(ManagedStringNew("file:///fuzz"));
    try
    {
        Ref<VeltoEngine::HeaderDictionary> table = www->get_ResponseHeaderTable();
        table->ForEach([](const Ref<ManagedString>& key, const Ref<ManagedString>&) {
            const EngineString text = ManagedStringToCpp(key.Get());
            // Only the ASCII letters a to z count as lower case here; other bytes of a key pass.
            for (char c : text)
                VELTO_FUZZ_CHECK(!(c >= 'a' && c <= 'z'), "header keys are upper case");
        });
        VELTO_FUZZ_CHECK(www->get_BodyText(), "the body always decodes");
    }
    catch (const ManagedThrownException&)
    {
        // The download reports success, so a script exception of any kind is a failure, not an
        // accepted answer.
        VELTO_FUZZ_CHECK(false, "a finished download's headers and text never raise");
    }
    www->Dispose();
    return 0;
}
