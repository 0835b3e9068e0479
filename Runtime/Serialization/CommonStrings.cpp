/*
 * Holds the constant names in one static block and finds the block's copy of a given text. At
 * startup a registered callback walks the block once and sorts a pointer to each string into hash
 * buckets; the cleanup callback deletes that index. LookupCommonString works on the index its
 * caller passes in, normally the one from GetCommonStringIndex, and its results point into the
 * block, so they can be turned into stored offsets.
 */
#include "Runtime/Serialization/CommonStrings.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"

namespace
{
// Escapes are resolved before the pieces are joined, so "\0" never merges with the next piece. The
// literal's own terminator is the block's final empty string.
const char kCommonStringBuffer[] =
    "AABB\0"
    "AnimationClip\0"
    "AnimationCurve\0"
    "AnimationState\0"
    "Array\0"
    "Base\0"
    "BitField\0"
    "bitset\0"
    "bool\0"
    "char\0"
    "ColorRGBA\0"
    "Component\0"
    "data\0"
    "deque\0"
    "double\0"
    "dynamic_array\0"
    "FastPropertyName\0"
    "first\0"
    "float\0"
    "Font\0"
    "GameObject\0"
    "Generic Type\0"
    "GradientNEW\0"
    "GUID\0"
    "GUIStyle\0"
    "int\0"
    "list\0"
    "long long\0"
    "map\0"
    "Matrix4x4f\0"
    "MdFour\0"
    "VortanBehaviour\0"
    "VortanScript\0"
    "m_ByteSize\0"
    "m_Curve\0"
    "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0"
    "m_Enabled\0"
    "m_ExtensionPtr\0"
    "m_GameObject\0"
    "m_Index\0"
    "m_IsArray\0"
    "m_IsStatic\0"
    "m_MetaFlag\0"
    "m_Name\0"
    "m_ObjectHideFlags\0"
    "m_PrefabInternal\0"
    "m_PrefabParentObject\0"
    "m_Script\0"
    "m_StaticEditorFlags\0"
    "m_Type\0"
    "m_Version\0"
    "Object\0"
    "pair\0"
    "PPtr<Component>\0"
    "PPtr<GameObject>\0"
    "PPtr<Material>\0"
    "PPtr<VortanBehaviour>\0"
    "PPtr<VortanScript>\0"
    "PPtr<Object>\0"
    "PPtr<Prefab>\0"
    "PPtr<Sprite>\0"
    "PPtr<TextAsset>\0"
    "PPtr<Texture>\0"
    "PPtr<Texture2D>\0"
    "PPtr<Transform>\0"
    "Prefab\0"
    "Quaternionf\0"
    "Rectf\0"
    "RectInt\0"
    "RectOffset\0"
    "second\0"
    "set\0"
    "short\0"
    "size\0"
    "SInt16\0"
    "SInt32\0"
    "SInt64\0"
    "SInt8\0"
    "staticvector\0"
    "string\0"
    "TextAsset\0"
    "TextMesh\0"
    "Texture\0"
    "Texture2D\0"
    "Transform\0"
    "TypelessData\0"
    "UInt16\0"
    "UInt32\0"
    "UInt64\0"
    "UInt8\0"
    "unsigned int\0"
    "unsigned long long\0"
    "unsigned short\0"
    "vector\0"
    "Vector2f\0"
    "Vector3f\0"
    "Vector4f\0"
    "m_ScriptingClassIdentifier\0"
    "Gradient\0";

// Checks the total length only, the last terminator included. The order of the strings has to be
// kept by hand, since the offsets depend on it.
static_assert(sizeof(kCommonStringBuffer) == kCommonStringBufferSize, "the common-string block is a stored format");

CommonStringIndex* g_CommonStringIndex = nullptr;

// Every string of the block in order, the final empty one included, goes to bucket hash % 20.
void CreateCommonStringIndex(void*)
{
    // A repeated call keeps the index that readers may already hold.
    if (g_CommonStringIndex != nullptr)
        return;
    CommonStringIndex* index = TAVIX_NEW(CommonStringIndex, MemoryLabel::String);
    if (index == nullptr)
        return; // out of memory was reported; lookups then find nothing and names are copied

    // Each step passes one string and its terminator: "AABB" is at 0, so "AnimationClip" starts at
    // 5. The empty string at 1059 moves the offset to 1060, which ends the loop.
    for (size_t offset = 0; offset < kCommonStringBufferSize;)
    {
        const char* text = kCommonStringBuffer + offset;
        const uint32_t hash = CommonStringHash(text);
        index->buckets[hash % kCommonStringBucketCount].push_back(CommonStringEntry{hash, text});
        offset += std::strlen(text) + 1;
    }
    // Copy construction reserves exactly the size: the bucket's trim.
    for (dynamic_array<CommonStringEntry>& bucket : index->buckets)
        bucket = dynamic_array<CommonStringEntry>(bucket);
    // Published last, once every bucket is filled and trimmed, because the index is only read from
    // here on.
    g_CommonStringIndex = index;
}

void DestroyCommonStringIndex(void*)
{
    TAVIX_DELETE(g_CommonStringIndex, MemoryLabel::String);
    // Lookups find no index from now on, and a later create call can build a new one.
    g_CommonStringIndex = nullptr;
}

InitCleanupRegistrar s_CommonStringIndexRegistrar(CreateCommonStringIndex, DestroyCommonStringIndex, 0);
}

const char* GetCommonStringBuffer()
{
    return kCommonStringBuffer;
}

uint32_t CommonStringHash(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // t = h * 16 + c, the byte taken as a signed char.
        const uint32_t t = h * 16u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        // The top four bits are folded into bits 4 to 7 and cleared, so h stays below 2^28 and the
        // next multiplication by 16 loses nothing. "int" never reaches them: 0x69, 0x6FE, 0x7054,
        // which is bucket 16. A single byte 0xFF counts as -1: t is 0xFFFFFFFF and h becomes
        // 0x0FFFFF0F.
        const uint32_t g = t & 0xF0000000u;
        h = (t & ~g) ^ (g >> 24);
    }
    return h;
}

CommonStringIndex::CommonStringIndex()
{
    // Set while the buckets are still empty, before the first push_back allocates.
    for (dynamic_array<CommonStringEntry>& bucket : buckets)
        bucket.set_label(MemoryLabel::String);
}

const CommonStringIndex* GetCommonStringIndex()
{
    return g_CommonStringIndex;
}

const char* LookupCommonString(const CommonStringIndex* index, const char* text)
{
    if (text == nullptr)
        return nullptr;
    // Tested before the index, so a pointer into the block is answered even when no index exists.
    if (IsInCommonStringBuffer(text))
        return text;
    if (index == nullptr)
        return nullptr;

    const uint32_t hash = CommonStringHash(text);
    for (const CommonStringEntry& entry : index->buckets[hash % kCommonStringBucketCount])
    {
        // Different texts can share a hash, so strcmp decides; comparing the hashes first spares
        // most of those calls.
        if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}
