// Fuzz target of the form encoders' decoders: arbitrary text through the URL and quoted-printable
// decoders, and arbitrary bytes through each encoder and back, which must give them unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "ScriptApi/Networking/WWWForm.h"

using VeltoEngine::WWWTranscoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> url, qp;
    WWWTranscoder::Decode(data, size, '%', '+', false, url);
    WWWTranscoder::Decode(data, size, '=', '_', true, qp);
    VELTO_FUZZ_CHECK(url.size() <= size && qp.size() <= size, "decoding never grows the text");

    std::vector<uint8_t> encoded, decoded;
    WWWTranscoder::Encode(data, size, '%', '+', WWWTranscoder::UrlTable(), false, encoded);
    WWWTranscoder::Decode(encoded.data(), encoded.size(), '%', '+', false, decoded);
    VELTO_FUZZ_CHECK(decoded == std::vector<uint8_t>(data, data + size), "URL encoding comes back unchanged");
    for (uint8_t b : encoded)
        VELTO_FUZZ_CHECK(b > 32 && b < 127, "URL encoding is printable without spaces");

    encoded.clear();
    decoded.clear();
    WWWTranscoder::Encode(data, size, '=', '_', WWWTranscoder::QpTable(), true, encoded);
    WWWTranscoder::Decode(encoded.data(), encoded.size(), '=', '_', true, decoded);
    VELTO_FUZZ_CHECK(decoded == std::vector<uint8_t>(data, data + size), "Q encoding comes back unchanged");
    return 0;
}
