// The tables behind the converting read: conversions between stored and wanted scalar types, and old field names.
#include "Runtime/Serialize/ConvertingReadTables.h"

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Serialize/ConvertingRead.h"

namespace
{
// Constant-initialised, so the counter is ready before any static set-up makes a table and counts
// itself here. Starting at 1 leaves 0 as a number that no lookup gets until the counter wraps.
std::atomic<uint32_t> g_TablesGeneration{1};

void NoteTablesChanged()
{
    // Relaxed order makes the count atomic and nothing more: seeing the new number does not order
    // the table's own writes for another thread.
    g_TablesGeneration.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

uint32_t GetConvertingTablesGeneration()
{
    return g_TablesGeneration.load(std::memory_order_relaxed);
}

ConversionFunctionTable::ConversionFunctionTable()
{
    NoteTablesChanged();
}

ConversionFunctionTable::~ConversionFunctionTable()
{
    // Conversion pointers handed out by FindConversion die with the table; the changed number
    // tells their holders to look them up again.
    NoteTablesChanged();
}

void ConversionFunctionTable::Register(const char* storedType, const char* newType, ConversionFunction function)
{
    // A second registration of the same pair replaces the first, including its scalar form, which
    // goes back to null. The map keeps the name pointers, not copies, so both names must outlive
    // the table.
    m_Functions[SerializeNamePair(storedType, newType)] = Conversion{function, nullptr, 0};
    NoteTablesChanged();
}

void ConversionFunctionTable::RegisterScalar(const char* storedType, const char* newType, ConversionFunction function,
                                             ScalarConversionFunction scalar, uint32_t storedSize)
{
    // A scalar form is kept only for sizes 1, 2, 4 and 8. With a size of 12, for example, the
    // scalar becomes null and the size 0 together, and the conversion still works through its
    // function.
    const bool sized = storedSize == 1 || storedSize == 2 || storedSize == 4 || storedSize == 8;
    m_Functions[SerializeNamePair(storedType, newType)] =
        Conversion{function, sized ? scalar : nullptr, sized ? storedSize : 0};
    NoteTablesChanged();
}

void ConversionFunctionTable::Clear()
{
    m_Functions.clear();
    NoteTablesChanged();
}

ConversionFunction ConversionFunctionTable::Find(const char* storedType, const char* newType) const
{
    const Conversion* found = FindConversion(storedType, newType);
    return found ? found->function : nullptr;
}

const ConversionFunctionTable::Conversion* ConversionFunctionTable::FindConversion(const char* storedType,
                                                                                  const char* newType) const
{
    auto found = m_Functions.find(SerializeNamePair(storedType, newType));
    // Points into the map's node: it survives the growth of the map, but not Clear or the table's
    // destruction, and registering the same pair again changes what it points to.
    return found == m_Functions.end() ? nullptr : &found->second;
}

RenamedFieldTable::RenamedFieldTable(bool copyNames) : m_CopyNames(copyNames)
{
    NoteTablesChanged();
}

RenamedFieldTable::~RenamedFieldTable()
{
    NoteTablesChanged();
}

const char* RenamedFieldTable::Keep(const char* text)
{
    if (!m_CopyNames)
        return text;
    // A list does not move its elements when it grows, so the pointer returned below stays valid
    // while later names are added. In a vector, short strings held inside the string object would
    // move and leave the keys dangling.
    m_Copies.emplace_back(text);
    return m_Copies.back().c_str();
}

void RenamedFieldTable::Register(const char* className, const char* oldName, const char* newName)
{
    // The key is the class with the new name, because a read knows the wanted field and searches
    // for what it used to be called: ("Camera", "orthographic") leads to the set holding "is ortho
    // graphic".
    auto found = m_Names.find(SerializeNamePair(className, newName));
    if (found == m_Names.end())
        found = m_Names.emplace(SerializeNamePair(Keep(className), Keep(newName)), NameSet()).first;
    // Names compare by text, so registering a rename twice neither adds an element nor, in a
    // copying table, stores a second copy.
    if (found->second.count(oldName) == 0)
        found->second.insert(Keep(oldName));
    NoteTablesChanged();
}

const RenamedFieldTable::NameSet* RenamedFieldTable::Find(const char* className, const char* fieldName) const
{
    // Spares hashing both names while no rename is registered.
    if (m_Names.empty())
        return nullptr;
    auto found = m_Names.find(SerializeNamePair(className, fieldName));
    return found == m_Names.end() ? nullptr : &found->second;
}

void RenamedFieldTable::Unregister(const char* className, const char* oldName, const char* newName)
{
    auto found = m_Names.find(SerializeNamePair(className, newName));
    if (found == m_Names.end())
        return;
    // Takes the name out of the set; a copy made by Keep stays in m_Copies until Clear or
    // destruction, since another entry's keys or sets are not tracked against it.
    found->second.erase(oldName);
    // An entry left without old names is removed, so Find answers null for it instead of an empty
    // set.
    if (found->second.empty())
        m_Names.erase(found);
    NoteTablesChanged();
}

void RenamedFieldTable::Clear()
{
    // The keys and sets may point into the copies, so they are cleared before the strings they
    // refer to.
    m_Names.clear();
    m_Copies.clear();
    NoteTablesChanged();
}

namespace
{
StaticSetupObject<ConversionFunctionTable> g_ConversionFunctions;
StaticSetupObjectRegistration<ConversionFunctionTable> g_ConversionFunctionsRegistration(
    g_ConversionFunctions, MemoryLabel::Serialization, 16, "ConversionFunctionTable", "", kStaticSetupCreateAtSetup, 0);

StaticSetupObject<RenamedFieldTable> g_RenamedFields;
StaticSetupObjectRegistration<RenamedFieldTable> g_RenamedFieldsRegistration(
    g_RenamedFields, MemoryLabel::Serialization, 16, "RenamedFieldTable", "", kStaticSetupCreateAtSetup, 0);
} // namespace

ConversionFunctionTable& GetConversionFunctionTable()
{
    // Repeated calls have to leave an existing table as it is: every registration passes through
    // here, and all of them must end up in one table.
    g_ConversionFunctions.Create();
    return *g_ConversionFunctions.Get();
}

void RegisterConversionFunction(const char* storedType, const char* newType, ConversionFunction function)
{
    GetConversionFunctionTable().Register(storedType, newType, function);
}

ConversionFunction FindConversionFunction(const char* storedType, const char* newType)
{
    // A lookup does not create the table. Before it exists the answer is null, the same as for a
    // pair that was not registered.
    const ConversionFunctionTable* table = g_ConversionFunctions.Get();
    return table ? table->Find(storedType, newType) : nullptr;
}

const ConversionFunctionTable::Conversion* FindConversion(const char* storedType, const char* newType)
{
    const ConversionFunctionTable* table = g_ConversionFunctions.Get();
    return table ? table->FindConversion(storedType, newType) : nullptr;
}

void ClearConversionFunctions()
{
    if (ConversionFunctionTable* table = g_ConversionFunctions.Get())
        table->Clear();
}

namespace
{
// Integers widen by their own signedness ("bool" counts as unsigned) and narrow to the low bits.
template<class Stored, class Wanted>
void ConvertStoredScalar(const void* storedBytes, void* destination)
{
    Stored stored;
    // Copying the bytes puts no alignment demand on storedBytes, which may point anywhere in a
    // stored stream.
    memcpy(&stored, storedBytes, sizeof(stored));
    Wanted wanted;
    // The test covers the whole stored value: 256 in a UInt16 becomes true, although its low byte
    // is 0.
    if constexpr (std::is_same<Wanted, bool>::value)
        wanted = stored != 0;
    else
        wanted = static_cast<Wanted>(stored);
    memcpy(destination, &wanted, sizeof(wanted));
}

template<class Stored, class Wanted>
bool ConvertScalar(void* destination, ConvertingRead& transfer)
{
    Stored stored;
    transfer.ReadStoredValue(stored);
    // Sharing this step with the scalar form is what makes both forms of a registered conversion
    // give the same result.
    ConvertStoredScalar<Stored, Wanted>(&stored, destination);
    return true;
}

template<class Stored, class Wanted>
void RegisterScalar(const char* storedName, const char* wantedName)
{
    GetConversionFunctionTable().RegisterScalar(storedName, wantedName, &ConvertScalar<Stored, Wanted>,
                                                &ConvertStoredScalar<Stored, Wanted>, uint32_t(sizeof(Stored)));
}

template<class Stored>
void RegisterFrom(const char* storedName)
{
    // Nine wanted types for each stored one, the stored type itself among them. An SInt8 of -1 is
    // sign-extended, so as UInt64 it has all 64 bits set.
    RegisterScalar<Stored, uint64_t>(storedName, "UInt64");
    RegisterScalar<Stored, int64_t>(storedName, "SInt64");
    RegisterScalar<Stored, int32_t>(storedName, "int");
    RegisterScalar<Stored, uint32_t>(storedName, "unsigned int");
    RegisterScalar<Stored, uint16_t>(storedName, "UInt16");
    RegisterScalar<Stored, int16_t>(storedName, "SInt16");
    RegisterScalar<Stored, uint8_t>(storedName, "UInt8");
    RegisterScalar<Stored, int8_t>(storedName, "SInt8");
    RegisterScalar<Stored, bool>(storedName, "bool");
}
} // namespace

void RegisterBasicConversions()
{
    RegisterScalar<float, double>("float", "double");
    RegisterScalar<double, float>("double", "float");
    // The one pair here that goes from an integer to a floating-point type; no pair goes the other
    // way, so a stored float wanted as an int has no conversion.
    RegisterScalar<int32_t, float>("int", "float");
    RegisterFrom<uint64_t>("UInt64");
    RegisterFrom<int32_t>("int");
    RegisterFrom<uint32_t>("unsigned int");
    RegisterFrom<uint16_t>("UInt16");
    RegisterFrom<int16_t>("SInt16");
    RegisterFrom<uint8_t>("UInt8");
    RegisterFrom<int8_t>("SInt8");
    // A stored "bool" is read as a byte, so 2 is a plain number that converts to true, not an
    // invalid bool. Eight calls of nine pairs and the three above make 75.
    RegisterFrom<uint8_t>("bool");
}

RenamedFieldTable& GetRenamedFieldTable()
{
    g_RenamedFields.Create();
    return *g_RenamedFields.Get();
}

void RegisterRenamedField(const char* className, const char* oldName, const char* newName)
{
    GetRenamedFieldTable().Register(className, oldName, newName);
}

void UnregisterRenamedField(const char* className, const char* oldName, const char* newName)
{
    // Does not create the table: with none there is nothing to take back.
    if (RenamedFieldTable* table = g_RenamedFields.Get())
        table->Unregister(className, oldName, newName);
}

const RenamedFieldTable::NameSet* FindRenamedField(const char* className, const char* fieldName)
{
    const RenamedFieldTable* table = g_RenamedFields.Get();
    return table ? table->Find(className, fieldName) : nullptr;
}

void RegisterEngineRenamedFields()
{
    // Each row is class, old name, new name. The global table keeps these pointers without
    // copying, which string literals allow because they live as long as the program.
    static const char* const kRenames[][3] = {
        {"Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible"},
        {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
        {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
        {"AnimationClip", "m_UseCompression", "m_Compressed"},
        {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
        {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
        {"Camera", "is ortho graphic", "orthographic"},
        {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
        {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
        {"GUISkin", "customStyles", "m_CustomStyles"},
        {"Light", "m_IndirectIntensity", "m_BounceIntensity"},
        {"LineRenderer", "m_WorldSpace", "m_UseWorldSpace"},
        {"MeshFilter", "m_LodMesh", "m_Mesh"},
        {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
        {"PhysicMaterial", "bouncyness", "bounciness"},
        {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
        {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
        {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
        {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
        {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
        {"PlayerSettings", "firstStreamedLevelWithResources", "firstStreamedSceneWithResources"},
        {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
        {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
        {"PolygonCollider2D", "m_Poly", "m_Points"},
        {"RectTransform", "m_Position", "m_AnchoredPosition"},
        {"RenderSettings", "m_Ambient", "m_AmbientLight"},
        {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
        {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
        {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
        {"StateConstant", "m_ID", "m_PathID"},
    };
    // Running this again adds no entries, since Register finds the names by their text, but each
    // call still moves the generation on.
    for (const auto& rename : kRenames)
        RegisterRenamedField(rename[0], rename[1], rename[2]);
}
