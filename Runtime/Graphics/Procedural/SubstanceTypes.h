// Procedural materials: the stored records of inputs, values, enumeration items and baked texture
// parameters, and the work records the procedural-texture system passes between its threads.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"

class Texture2D;
class ProceduralMaterial;
class ProceduralTexture;

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputChanged = 0x2,
    kSubstanceInputRead = 0x4,
    kSubstanceInputResend = 0x8,
    kSubstanceInputClamp = 0x10,
};

struct SubstanceInput
{
    std::string name;
    std::string label;
    std::string group;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    std::vector<std::string> componentLabels;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    float step = 0.0f;
    uint32_t flags = kSubstanceInputResend;
    std::set<uint32_t> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;
    // The identifier after linking (not stored): starts as internalIdentifier, renamed on collisions.
    uint32_t linkedIdentifier = 0;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        if (transfer.IsReading())
            flags = (flags & ~uint32_t(kSubstanceInputRead)) | kSubstanceInputResend;
        // Stored as a "set": the count and the elements in ascending order.
        std::vector<uint32_t> altered(alteredTexturesUID.begin(), alteredTexturesUID.end());
        transfer.TransferWithTypeString(altered, "alteredTexturesUID", "set");
        if (transfer.IsReading() && transfer.DidReadLastField())
            alteredTexturesUID = std::set<uint32_t>(altered.begin(), altered.end());
        transfer.Transfer(enumValues, "enumValues");
    }
};

struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 60;

    static const char* GetTypeString() { return "TextureParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// The material's stored hash: sixteen bytes, kept and copied only.
struct SubstanceHash
{
    uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// One generated texture as the worker hands it over.
struct SubstanceTextureOutput
{
    uint8_t* pixels = nullptr; // every level, level 0 first; "Substance" label, owned by the record
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t kitBytes = 0;
    uint8_t mipCount = 0; // 0: the full chain
    // The pixels' format when it is not the texture's device format (a block format nothing here
    // encodes is generated uncompressed); -1: the device format.
    int32_t format = -1;
};
static_assert(offsetof(SubstanceTextureOutput, width) == 8 && offsetof(SubstanceTextureOutput, mipCount) == 14,
              "the output record's layout");

struct SubstanceRecord
{
    ProceduralMaterial* material = nullptr;
    std::map<std::string, SubstanceValue> inputValues;
    std::map<ProceduralTexture*, SubstanceTextureOutput> outputs;
};

namespace ProceduralKit
{
struct EngineHandle;
}

// Linked package data shared by the materials linked together.
struct SubstanceLinkedData
{
    const uint8_t* data = nullptr;
    bool ownsData = false;
    ProceduralKit::EngineHandle* handle = nullptr;
    int32_t shares = 0;
};

// Frees the pixel buffers of a record's outputs, then the record.
void DeleteSubstanceRecord(SubstanceRecord* record);
