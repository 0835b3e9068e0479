/*
 * Maps built-in shader parameter names to indices into the device's value tables and back, tells
 * how many elements an array starting at an index has, and offers a few text helpers for names and
 * shader source. The constant tables define the indices by position. A single registry, built on
 * first use, adds alternative spellings and array base names and sorts them all for bisection.
 * Lookups by name and array sizes go through that registry, while lookups by index read the
 * constant tables directly. Several names can therefore lead to one index, but an index leads back
 * only to its table name.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Returned for an index outside a table, so the index-to-name functions never give null for a bad
// index.
const char* const kNoName = "<noninit>";

// Positions 2 and 3 are repeated as plain numbers in kMatrixInstanceAliases, so reordering this
// table means changing those too.
const char* const kMatrixInstanceNames[kBuiltinMatrixInstanceCount] = {
    "glstate_matrix_mvp",          "glstate_matrix_modelview0",           "tavix_ObjectToWorld",
    "tavix_WorldToObject",         "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0"};

// A name's position is its index. Numbered names must stay together and in order, since
// kVectorAliases and kVectorArrays point into the runs by number: the light colours start at 0,
// the light positions at 8, the shadow offsets at 45 and the clip planes at 85. Inserting a name
// early in the table shifts every later index.
const char* const kVectorNames[kBuiltinVectorNameCount] = {
    "tavix_LightColor0", "tavix_LightColor1", "tavix_LightColor2", "tavix_LightColor3", "tavix_LightColor4",
    "tavix_LightColor5", "tavix_LightColor6", "tavix_LightColor7", "tavix_LightPosition0", "tavix_LightPosition1",
    "tavix_LightPosition2", "tavix_LightPosition3", "tavix_LightPosition4", "tavix_LightPosition5",
    "tavix_LightPosition6", "tavix_LightPosition7", "tavix_SpotDirection0", "tavix_SpotDirection1",
    "tavix_SpotDirection2", "tavix_SpotDirection3", "tavix_SpotDirection4", "tavix_SpotDirection5",
    "tavix_SpotDirection6", "tavix_SpotDirection7", "tavix_LightAtten0", "tavix_LightAtten1", "tavix_LightAtten2",
    "tavix_LightAtten3", "tavix_LightAtten4", "tavix_LightAtten5", "tavix_LightAtten6", "tavix_LightAtten7",
    "tavix_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "tavix_WorldTransformParams", "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
    "tavix_OrthoParams", "_LightPositionRange", "tavix_Ambient", "tavix_LightmapFade", "_ShadowOffsets0",
    "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData", "tavix_LightShadowBias",
    "_LightSplitsNear", "_LightSplitsFar", "tavix_ShadowSplitSpheres0", "tavix_ShadowSplitSpheres1",
    "tavix_ShadowSplitSpheres2", "tavix_ShadowSplitSpheres3", "tavix_ShadowSplitSqRadii",
    "tavix_ShadowCascadeScales", "tavix_ShadowFadeCenterAndType", "tavix_LODFade", "tavix_LightmapST",
    "tavix_DynamicLightmapST", "tavix_SHAr", "tavix_SHAg", "tavix_SHAb", "tavix_SHBr", "tavix_SHBg", "tavix_SHBb",
    "tavix_SHC", "_Time", "_SinTime", "_CosTime", "_PiTime", "tavix_DeltaTime", "tavix_4LightPosX0",
    "tavix_4LightPosY0", "tavix_4LightPosZ0", "tavix_4LightAtten0", "tavix_FogStart", "tavix_FogEnd",
    "tavix_FogDensity", "tavix_FogColor", "tavix_FogParams", "tavix_NPOTScale", "tavix_CameraWorldClipPlanes0",
    "tavix_CameraWorldClipPlanes1", "tavix_CameraWorldClipPlanes2", "tavix_CameraWorldClipPlanes3",
    "tavix_CameraWorldClipPlanes4", "tavix_CameraWorldClipPlanes5", "tavix_AmbientSky", "tavix_AmbientEquator",
    "tavix_AmbientGround", "tavix_IndirectSpecColor", "tavix_SpecCube0_HDR", "tavix_SpecCube0_BoxMax",
    "tavix_SpecCube0_BoxMin", "tavix_SpecCube0_ProbePosition", "tavix_SpecCube1_HDR", "tavix_SpecCube1_BoxMax",
    "tavix_SpecCube1_BoxMin", "tavix_SpecCube1_ProbePosition", "tavix_BillboardNormal", "tavix_BillboardTangent",
    "tavix_BillboardCameraParams", "tavix_ProbeVolumeMin", "tavix_ProbeVolumeSizeInv", "tavix_ProbeVolumeParams",
    "tavix_StereoEyeIndex"};

// The same rule holds here: the four tavix_WorldToShadow entries occupy 6 to 9, and the matrix
// aliases and array entries refer to these positions by number.
const char* const kMatrixNames[kBuiltinMatrixNameCount] = {
    "glstate_matrix_projection", "tavix_MatrixV", "tavix_MatrixInvV", "tavix_MatrixVP", "tavix_WorldToCamera",
    "tavix_CameraToWorld", "tavix_WorldToShadow0", "tavix_WorldToShadow1", "tavix_WorldToShadow2",
    "tavix_WorldToShadow3", "tavix_LightmapMatrix", "tavix_Projector", "tavix_ProjectorDistance",
    "tavix_ProjectorClip", "tavix_GUIClipTextureMatrix", "tavix_WorldToLight", "tavix_CameraProjection",
    "tavix_CameraInvProjection", "tavix_ProbeVolumeWorldToObject"};

const char* const kTextureNames[kBuiltinTextureNameCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube", "lightmap",
    "tavix_Lightmap", "tavix_LightmapInd", "tavix_DynamicLightmap", "tavix_DynamicDirectionality",
    "tavix_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D", "tavix_RandomRotation16", "tavix_NHxRoughness",
    "tavix_SpecCube0", "tavix_SpecCube1", "tavix_ProbeVolumeSH"};

// Only the counts are compared, so two swapped names still compile. Too few strings in a table
// would also compile, leaving null pointers at its end for strcmp to read during sorting.
static_assert(kBuiltinVectorNameCount == kBuiltinVectorCount && kBuiltinMatrixNameCount == kBuiltinMatrixCount &&
                  kBuiltinTextureNameCount == kBuiltinTextureCount,
              "the name tables index the device's built-in value tables");

struct NamedIndex
{
    const char* name;
    int index;
};

const NamedIndex kMatrixInstanceAliases[] = {{"_Object2World", 2}, {"_World2Object", 3}};
// These spellings cover the first four of the eight lights. Each group starts where its run starts
// in kVectorNames (0, 8, 16 or 24), so the position of light 2 is 8 + 2 = 10.
const NamedIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},        {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},        {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},      {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25},   {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17}, {"glstate_light2_spotDirection", 18},
    {"glstate_light3_spotDirection", 19}};
// Array base names without a digit, each mapped to the index of its element 0. Asking for
// "tavix_LightAtten" gives 24, the same as "tavix_LightAtten0".
const NamedIndex kVectorArrays[] = {{"tavix_LightColor", 0},         {"tavix_LightPosition", 8},
                                    {"tavix_SpotDirection", 16},     {"tavix_LightAtten", 24},
                                    {"_ShadowOffsets", 45},          {"tavix_ShadowSplitSpheres", 53},
                                    {"tavix_CameraWorldClipPlanes", 85}};
// Runs parallel to kVectorArrays: entry i here is the element count of entry i there, so both must
// be extended together. The fifth pair, for example, makes _ShadowOffsets cover indices 45 to 48.
const uint16_t kVectorArraySizes[] = {8, 8, 8, 8, 4, 4, 6};
// Spellings with and without the digit 0 both lead to the first shadow matrix at 6. The undigited
// ones need no size of their own, because array sizes are looked up by index.
const NamedIndex kMatrixAliases[] = {
    {"_World2Shadow", 6},       {"_World2Shadow0", 6},      {"_World2Shadow1", 7},        {"_World2Shadow2", 8},
    {"_World2Shadow3", 9},      {"tavix_World2Shadow", 6},  {"tavix_World2Shadow0", 6},   {"tavix_World2Shadow1", 7},
    {"tavix_World2Shadow2", 8}, {"tavix_World2Shadow3", 9}, {"_WorldToCamera", 4},        {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15},   {"_Projector", 11},           {"_ProjectorDistance", 12},
    {"_ProjectorClip", 13}};
const NamedIndex kMatrixArrays[] = {{"tavix_WorldToShadow", 6}};
const uint16_t kMatrixArraySizes[] = {4};

// One table's bisection index: names and aliases sorted by strcmp.
class SortedNames
{
public:
    // Copies the entries but not the characters, so the strings must outlive the object while the
    // alias array need not. Names must be unique across both inputs: std::sort gives equal names
    // no fixed order, and Find could then return either index.
    SortedNames(const char* const* names, int count, const NamedIndex* aliases, size_t aliasCount)
    {
        m_Entries.reserve(static_cast<size_t>(count) + aliasCount);
        for (int i = 0; i < count; ++i)
            m_Entries.push_back({names[i], i});
        m_Entries.insert(m_Entries.end(), aliases, aliases + aliasCount);
        std::sort(m_Entries.begin(), m_Entries.end(),
                  [](const NamedIndex& a, const NamedIndex& b) { return std::strcmp(a.name, b.name) < 0; });
    }

    // Exact, case-sensitive match. The comparison must stay the same strcmp order the constructor
    // sorted by, or the bisection would miss names. On failure *index is left untouched, and a
    // null index turns the call into a plain test for existence.
    bool Find(const char* name, int* index) const
    {
        if (name == nullptr)
            return false;
        auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                                   [](const NamedIndex& e, const char* n) { return std::strcmp(e.name, n) < 0; });
        if (it == m_Entries.end() || std::strcmp(it->name, name) != 0)
            return false;
        if (index != nullptr)
            *index = it->index;
        return true;
    }

private:
    std::vector<NamedIndex> m_Entries;
};

std::vector<NamedIndex> Concat(const NamedIndex* a, size_t aCount, const NamedIndex* b, size_t bCount)
{
    std::vector<NamedIndex> result(a, a + aCount);
    result.insert(result.end(), b, b + bCount);
    return result;
}

// Members are initialised in declaration order, so vectorExtras and matrixExtras must stay above
// the SortedNames that read them. They are kept after construction because
// EnumerateBuiltinParamNames walks them as well.
struct BuiltinNameRegistry
{
    SortedNames matrixInstances{kMatrixInstanceNames, kBuiltinMatrixInstanceCount, kMatrixInstanceAliases,
                                std::size(kMatrixInstanceAliases)};
    std::vector<NamedIndex> vectorExtras = Concat(kVectorAliases, std::size(kVectorAliases), kVectorArrays,
                                                  std::size(kVectorArrays));
    SortedNames vectors{kVectorNames, kBuiltinVectorNameCount, vectorExtras.data(), vectorExtras.size()};
    std::vector<NamedIndex> matrixExtras = Concat(kMatrixAliases, std::size(kMatrixAliases), kMatrixArrays,
                                                  std::size(kMatrixArrays));
    SortedNames matrices{kMatrixNames, kBuiltinMatrixNameCount, matrixExtras.data(), matrixExtras.size()};
    SortedNames textures{kTextureNames, kBuiltinTextureNameCount, nullptr, 0};
    uint16_t vectorArraySizes[kBuiltinVectorNameCount];
    uint16_t matrixArraySizes[kBuiltinMatrixNameCount];

    BuiltinNameRegistry()
    {
        // Every index starts as a single value, then only the first index of each array gets the
        // real count. Vector index 8 ends up with 8, while 9 to 15 keep 1.
        std::fill(std::begin(vectorArraySizes), std::end(vectorArraySizes), uint16_t(1));
        std::fill(std::begin(matrixArraySizes), std::end(matrixArraySizes), uint16_t(1));
        for (size_t i = 0; i < std::size(kVectorArrays); ++i)
            vectorArraySizes[kVectorArrays[i].index] = kVectorArraySizes[i];
        for (size_t i = 0; i < std::size(kMatrixArrays); ++i)
            matrixArraySizes[kMatrixArrays[i].index] = kMatrixArraySizes[i];
    }
};

// The local static is constructed by the first call, and the language makes that construction
// happen once even when threads race. The registry is const afterwards, so later lookups only read
// it.
const BuiltinNameRegistry& Registry()
{
    static const BuiltinNameRegistry registry;
    return registry;
}

const char* NameAt(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : kNoName;
}
} // namespace

// Calling this early moves the cost of building and sorting away from the first lookup. It is
// optional for correctness, and repeated calls do nothing more.
void CreateBuiltinNameRegistry()
{
    Registry();
}

bool FindBuiltinMatrixInstance(const char* name, int* index)
{
    return Registry().matrixInstances.Find(name, index);
}

bool FindBuiltinVector(const char* name, int* index)
{
    return Registry().vectors.Find(name, index);
}

bool FindBuiltinMatrix(const char* name, int* index)
{
    return Registry().matrices.Find(name, index);
}

bool FindBuiltinTexture(const char* name, int* index)
{
    return Registry().textures.Find(name, index);
}

const char* GetBuiltinMatrixInstanceName(int index)
{
    return NameAt(kMatrixInstanceNames, kBuiltinMatrixInstanceCount, index);
}

// An alias does not survive the round trip: "glstate_light0_diffuse" is found at 0, and 0 gives
// back "tavix_LightColor0".
const char* GetBuiltinVectorName(int index)
{
    return NameAt(kVectorNames, kBuiltinVectorNameCount, index);
}

const char* GetBuiltinMatrixParamName(int index)
{
    return NameAt(kMatrixNames, kBuiltinMatrixNameCount, index);
}

const char* GetBuiltinTextureName(int index)
{
    return NameAt(kTextureNames, kBuiltinTextureNameCount, index);
}

// Passes table 0 for vectors, 1 for matrices and 2 for textures; the per-instance matrices are not
// visited. Within a table the names come in index order, followed by aliases and array base names,
// so an index can be reported repeatedly. Matrix index 6 comes up six times, first as
// "tavix_WorldToShadow0" and last as "tavix_WorldToShadow".
void EnumerateBuiltinParamNames(BuiltinNameVisitor visitor, void* userData)
{
    auto visitTable = [&](int table, const char* const* names, int count, const NamedIndex* extras, size_t extraCount) {
        for (int i = 0; i < count; ++i)
            visitor(userData, names[i], table, i);
        for (size_t i = 0; i < extraCount; ++i)
            visitor(userData, extras[i].name, table, extras[i].index);
    };
    const BuiltinNameRegistry& registry = Registry();
    visitTable(0, kVectorNames, kBuiltinVectorNameCount, registry.vectorExtras.data(), registry.vectorExtras.size());
    visitTable(1, kMatrixNames, kBuiltinMatrixNameCount, registry.matrixExtras.data(), registry.matrixExtras.size());
    visitTable(2, kTextureNames, kBuiltinTextureNameCount, nullptr, 0);
}

// The size belongs to the index, not to the name used to find it, so "tavix_LightColor0" and
// "tavix_LightColor" both report 8. An index out of range reports 1, like a plain vector.
uint16_t GetBuiltinVectorArraySize(int index)
{
    return index >= 0 && index < kBuiltinVectorNameCount ? Registry().vectorArraySizes[index] : uint16_t(1);
}

uint16_t GetBuiltinMatrixArraySize(int index)
{
    return index >= 0 && index < kBuiltinMatrixNameCount ? Registry().matrixArraySizes[index] : uint16_t(1);
}

// The name needs no terminator, since only the last three of its length characters are compared.
// At least one character must precede the suffix: "a[0]" counts as indexed, "[0]" does not. "a[1]"
// is an array only if arraySize is above 1, and endsWithIndex is then false.
bool IsArrayParameterName(const char* name, int length, int arraySize, bool* endsWithIndex)
{
    const bool indexed = name != nullptr && length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    if (endsWithIndex != nullptr)
        *endsWithIndex = indexed;
    return indexed || arraySize > 1;
}

// Returns the bodies of all "#ifdef define" blocks joined without a separator, and puts the text
// outside them into remainder. With define "X", the source "a #ifdef X b #endif c" gives " b " and
// the remainder "a c". The remainder must not be the source string itself, as it is cleared before
// the search begins.
core::string ExtractDefineBlocks(const core::string& define, const core::string& source, core::string* remainder)
{
    const core::string pattern = "#ifdef " + define;
    if (remainder != nullptr)
        remainder->clear();
    core::string result;
    size_t cursor = 0;
    size_t previousEnd = core::string::npos; // position of the last block's "#endif"
    for (;;)
    {
        const size_t start = source.find(pattern, cursor);
        if (start == core::string::npos)
            break;
        const size_t body = start + pattern.size();
        // Whitespace must follow the name, so that a search for FOO does not accept "#ifdef
        // FOOBAR". The separate zero test is needed because strchr also finds the terminator of
        // its own string. A rejected match stays in the remainder, since previousEnd does not
        // move.
        if (body >= source.size() || std::strchr("\t\n\v\f\r ", source[body]) == nullptr || source[body] == '\0')
        {
            cursor = body;
            continue;
        }
        int depth = 1;
        size_t q = body;
        size_t end = core::string::npos;
        while (depth > 0)
        {
            const size_t e = source.find("#endif", q);
            if (e == core::string::npos)
                break;
            // "#if" also matches "#ifdef" and "#ifndef", but not "#endif", so whichever comes
            // first decides the depth. For "#ifdef X #if B #endif #endif" the depth goes 1, 2, 1,
            // 0, and end stays at the outer "#endif". Advancing by one character is enough to step
            // past the match.
            const size_t i = source.find("#if", q);
            if (i != core::string::npos && i < e)
            {
                ++depth;
                q = i + 1;
            }
            else
            {
                --depth;
                q = e + 1;
                end = e;
            }
        }
        // The unfinished block adds nothing to the result. Its text reaches the remainder below,
        // together with everything after the last complete block.
        if (depth > 0)
            break; // unterminated block: stop here
        result.append(source, body, end - body);
        if (remainder != nullptr)
        {
            // The 7 skips the six characters of "#endif" and the one after it, usually a line
            // break. When the next block follows directly, start can lie before from, and the test
            // below keeps the unsigned length from wrapping around.
            const size_t from = previousEnd == core::string::npos ? 0 : std::min(source.size(), previousEnd + 7);
            if (start > from)
                remainder->append(source, from, start - from);
        }
        previousEnd = end;
        cursor = end + 1;
    }
    if (remainder != nullptr)
    {
        // Without a complete block the whole source is the remainder. Otherwise the tail is added
        // only if something is left beyond the skipped character, which keeps the append position
        // inside the source.
        if (previousEnd == core::string::npos)
            *remainder = source;
        else if (previousEnd + 7 < source.size())
            remainder->append(source, previousEnd + 7, core::string::npos);
    }
    return result;
}

core::string ToUpperCopy(const core::string& text)
{
    core::string copy = text;
    for (char& c : copy)
    {
        // Only ASCII letters change, whatever the locale, and other bytes, including those of
        // UTF-8 sequences, are kept. For 'f' the sum is 102 - 97 + 65 = 70, which is 'F'.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return copy;
}
