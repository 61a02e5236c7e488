// Script API bindings of VeltoEngine.WWW: the script object's first field holds its reference to
// the download (0 before the start and after disposal).
#include <string>
#include <vector>

#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Shared by GetBytes and GetTexture, which log it and return null without raising.
const char kCachedDataError[] = "WWWCached data can only be accessed using the assetBundle property!";

// Returns the slot itself, so callers can both read and replace the pointer. It works on raw
// memory just past the object header: self must not be null, and the managed class must keep this
// field first.
WebDownload*& DownloadField(ScriptingObjectPtr self)
{
    return *reinterpret_cast<WebDownload**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
}

// A null object and an empty field give the same exception. The dereference at the end relies on
// the raise not returning. DestroyWWW and AcquireYieldedDownload read the field directly because
// an empty one is normal for them.
WebDownload& CheckedDownload(ScriptingObjectPtr self)
{
    WebDownload* download = self ? DownloadField(self) : nullptr;
    if (!download) [[unlikely]]
        RaiseNullException("%s", "WWW class has already been disposed.");
    return *download;
}

// Takes over the caller's reference without a Retain; DestroyWWW later gives it back.
void StoreDownload(ScriptingObjectPtr self, WebDownload* download)
{
    if (!self)
    {
        // Released before raising, since nothing after the raise would run and no object holds the
        // download.
        download->Release();
        RaiseNullException("%s", "(null)");
    }
    // A download already there (a constructor run twice) is given back, not leaked.
    if (WebDownload* old = DownloadField(self))
        old->Release();
    DownloadField(self) = download;
}

void InitWWW(ScriptingObjectPtr self, ManagedStringArg url, ScriptingArrayPtr postData, ScriptingArrayPtr headers)
{
    // Name, value pairs; an odd last element is ignored and a repeated name keeps its last value.
    WebHeaderMap map;
    const uint64_t count = headers ? GetScriptingArrayLength(headers) : 0;
    // Testing i + 1 < count keeps both elements of a pair in range, and avoids count - 1, which
    // would wrap around for an empty array. With five elements, i takes 0 and 2 and stops at 4.
    for (uint64_t i = 0; i + 1 < count; i += 2)
    {
        const std::string name = ScriptingStringToCpp(reinterpret_cast<ScriptingStringPtr>(GetScriptingArrayElementRef(headers, i)));
        std::string value = ScriptingStringToCpp(reinterpret_cast<ScriptingStringPtr>(GetScriptingArrayElementRef(headers, i + 1)));
        // A line break would let script text add headers of its own to the request.
        if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
        {
            // The name is cut at its first line break to keep the message on one line. If only the
            // value holds a break, the search gives npos and the whole name is shown.
            ErrorString("WWW: the header '" + name.substr(0, name.find_first_of("\r\n")) +
                        "' holds a line break and is not sent");
            // Only this pair is dropped; the remaining headers and the request itself still go
            // ahead.
            continue;
        }
        map[name] = std::move(value);
    }
    const uint8_t* post = nullptr;
    // A count of -1 means no post data was given, as distinct from an empty array. Null gives
    // (null, -1), an empty array (null, 0) and three bytes (pointer, 3).
    int postCount = -1;
    if (postData)
    {
        postCount = int(GetScriptingArrayLength(postData));
        // Points into the managed array, no copy being made here; the address of element 0 is not
        // asked for when the array is empty.
        post = postCount ? static_cast<const uint8_t*>(ScriptingArrayElementAddress(postData, 0, 1)) : nullptr;
    }
    StoreDownload(self, CreateWebDownload(url.AsString(), post, postCount, std::move(map)));
}

void InternalCallWWW(ScriptingObjectPtr self, ManagedStringArg url, const Hash128* version, uint32_t crc)
{
    // A null version is replaced by a default-constructed Hash128.
    StoreDownload(self, CreateCachedWebDownload(url.AsString(), version ? *version : Hash128(), crc));
}

void DestroyWWW(ScriptingObjectPtr self, ScriptingBool cancel)
{
    if (!self)
        return;
    WebDownload* download = DownloadField(self);
    // Cleared before the release, so a second call finds nothing to release and later property
    // reads raise the disposed exception.
    DownloadField(self) = nullptr;
    if (!download)
        return;
    // Abort comes first because the Release below may drop the last reference.
    if (cancel)
        download->Abort();
    download->Release();
}

ScriptingBool GetIsDone(ScriptingObjectPtr self) { return CheckedDownload(self).IsDone(); }

ScriptingStringPtr GetError(ScriptingObjectPtr self)
{
    WebDownload& download = CheckedDownload(self);
    // Null tells the script there is no error.
    if (!download.HasError())
        return nullptr;
    const std::string error = download.GetError();
    return ScriptingStringNewFromUTF8(error.data(), error.size());
}

ScriptingArrayPtr NewByteArray(const uint8_t* bytes, size_t count)
{
    // The element size of 1 matches System.Byte. GetBytes passes a null pointer with count 0 to
    // get an empty array.
    return MakeScriptingValueArray(bytes, count, 1, GetScriptingClassFromImage(GetCorlibImage(), "System", "Byte"));
}

ScriptingArrayPtr GetBytes(ScriptingObjectPtr self)
{
    WebDownload& download = CheckedDownload(self);
    if (download.GetKind() == WebDownload::kCached)
    {
        ErrorString(kCachedDataError);
        return nullptr;
    }
    // Tested before completion, so a refused policy raises even while the download is still
    // running.
    if (download.GetSecurityPolicy() != WebDownload::kSecurityPolicyAllowed)
        RaiseSecurityException("%s", "No valid crossdomain policy available to allow access");
    // A running download gives an empty array, not null. One that has failed skips this and
    // returns whatever GetData holds.
    if (!download.HasError() && !download.IsDone())
        return NewByteArray(nullptr, 0);
    const std::vector<uint8_t> data = download.GetData();
    return NewByteArray(data.data(), data.size());
}

ScriptingStringPtr GetResponseHeadersString(ScriptingObjectPtr self)
{
    // Needs only an undisposed download; neither its kind nor its completion is tested here.
    const std::string text = CheckedDownload(self).GetResponseHeaders();
    return ScriptingStringNewFromUTF8(text.data(), text.size());
}

ScriptingObjectPtr GetTexture(ScriptingObjectPtr self, ScriptingBool markNonReadable)
{
    WebDownload& download = CheckedDownload(self);
    if (download.GetKind() == WebDownload::kCached)
    {
        ErrorString(kCachedDataError);
        return nullptr;
    }
    Texture2D* texture = CreateTexture2D(kInstantiateOrCreateFromCodeAwake);
    if (!texture)
        return nullptr;
    // Unlike GetBytes, a refused policy does not raise: the script still gets a texture it can
    // draw, but cannot read its pixels.
    const bool allowed = download.GetSecurityPolicy() == WebDownload::kSecurityPolicyAllowed;
    // Not done: no bytes, so the texture becomes the placeholder picture.
    std::vector<uint8_t> data;
    if (download.IsDone())
        data = download.GetData();
    LoadImageIntoTexture(*texture, data.data(), data.size(), false, markNonReadable || !allowed);
    if (!allowed)
    {
        texture->SetIsReadable(false);
        // This switch is not tied to the one texture: once drawn, its pixels could be read back
        // from the screen. Nothing in these bindings turns it on again.
        SetScreenReadingAllowed(false);
    }
    return GetScriptingObject(texture);
}

// A coroutine that yields a WWW holds its download (a disposed one is not waited on).
void* AcquireYieldedDownload(ScriptingObjectPtr yielded)
{
    WebDownload* download = DownloadField(yielded);
    // The extra reference keeps the download alive if the script disposes the WWW while the
    // coroutine waits; ReleaseYieldedDownload gives it back.
    if (download)
        download->Retain();
    return download;
}

// The hooks pass the download as void*, so this cast must name the same type
// AcquireYieldedDownload returned.
bool IsYieldedDownloadDone(void* download) { return static_cast<WebDownload*>(download)->IsDone(); }
void ReleaseYieldedDownload(void* download) { static_cast<WebDownload*>(download)->Release(); }

ScriptingObjectPtr GetAssetBundle(ScriptingObjectPtr self)
{
    WebDownload& download = CheckedDownload(self);
    // There is no kind test here, so cached downloads are served too; an unfinished one gives
    // null, as does an instance ID of 0.
    if (!download.IsDone())
        return nullptr;
    const int32_t bundle = download.GetAssetBundleInstanceID();
    return bundle ? InstanceIDToScriptingObject(bundle) : nullptr;
}
}

void RegisterBindings_WWW()
{
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.WWW::InitWWW", &InitWWW),
        VELTO_INTERNAL_CALL("VeltoEngine.WWW::INTERNAL_CALL_WWW", &InternalCallWWW),
        VELTO_INTERNAL_CALL("VeltoEngine.WWW::DestroyWWW", &DestroyWWW),
        VELTO_INTERNAL_CALL("VeltoEngine.WWW::get_isDone", &GetIsDone),
        VELTO_INTERNAL_CALL("VeltoEngine.WWW::get_error", &GetError),
        VELTO_INTERNAL_CALL("VeltoEngine.WWW::get_bytes", &GetBytes),
        VELTO_INTERNAL_CALL("VeltoEngine.WWW::get_responseHeadersString", &GetResponseHeadersString),
        VELTO_INTERNAL_CALL("VeltoEngine.WWW::GetTexture", &GetTexture),
        VELTO_INTERNAL_CALL("VeltoEngine.WWW::get_assetBundle", &GetAssetBundle),
    };
    RegisterInternalCallList(kCalls);
    // The three hooks belong together: acquire takes the reference, isDone polls it and release
    // ends it.
    CoroutineWebRequestHooks hooks;
    hooks.acquire = &AcquireYieldedDownload;
    hooks.isDone = &IsYieldedDownloadDone;
    hooks.release = &ReleaseYieldedDownload;
    SetCoroutineWebRequestHooks(hooks);
}
