#pragma once

#include <cstdint>

// A shader property name interned once into a 32-bit id; sheets, layouts and render states hold
// ids, never strings. Id space:
//   -1                 not initialised ("<noninit>")
//   0x00000000 | i     registry id i (names handed out 0, 1, 2 ... in interning order)
//   0x40000000 | i     built-in vector parameter i
//   0x80000000 | i     built-in matrix parameter i
//   0xC0000000 | i     built-in texture parameter i
// An id stays valid until the registry's end; the same name always gives the same id.
struct FastPropertyName
{
    static constexpr uint32_t kTagMask = 0xC0000000u;
    static constexpr uint32_t kIndexMask = 0x3FFFFFFFu;
    static constexpr uint32_t kTagVector = 0x40000000u;
    static constexpr uint32_t kTagMatrix = 0x80000000u;
    static constexpr uint32_t kTagTexture = 0xC0000000u;

    int32_t index = -1;

    constexpr FastPropertyName() = default;
    constexpr explicit FastPropertyName(int32_t id) : index(id) {}

    // Interns the name (any thread once the registry runs). Before the registry starts, the call
    // queues {this, name}: the name must outlive start-up (a literal) and the id is written then.
    void Init(const char* name);
    // The id of the interned name whose NameHash28 equals hash (the last in strcmp order among
    // colliding names), or -1.
    void InitFromNameHash(uint32_t hash);
    // The name of the id; lives as long as the registry (or is static). "<noninit>" for ids that
    // name nothing.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return IsBuiltinId(index); }
    // The tagged (built-in) ids: not -1 and the top two bits not 00.
    static constexpr bool IsBuiltinId(int32_t id) { return id != -1 && static_cast<uint32_t>(id) > kIndexMask; }
    static constexpr bool IsBuiltinVectorId(int32_t id) { return id != -1 && (static_cast<uint32_t>(id) & kTagMask) == kTagVector; }
    static constexpr bool IsBuiltinMatrixId(int32_t id) { return id != -1 && (static_cast<uint32_t>(id) & kTagMask) == kTagMatrix; }
    static constexpr bool IsBuiltinTextureId(int32_t id) { return id != -1 && (static_cast<uint32_t>(id) & kTagMask) == kTagTexture; }
    int32_t BuiltinIndex() const { return static_cast<int32_t>(static_cast<uint32_t>(index) & kIndexMask); }

    friend bool operator==(FastPropertyName a, FastPropertyName b) { return a.index == b.index; }
    friend bool operator!=(FastPropertyName a, FastPropertyName b) { return a.index != b.index; }
    friend bool operator<(FastPropertyName a, FastPropertyName b) { return a.index < b.index; }
};

// The id of a zero-terminated name by value.
FastPropertyName ShaderPropertyID(const char* name);

// CRC-32 (zlib's) of the name's bytes with the top four bits cleared.
uint32_t NameHash28(const char* name);

namespace FastPropertyNameRegistry
{
// Start and end of the process registry, run by the init/cleanup registry (order 0). Start-up
// replays the names queued before it in queue order. Main thread, no other thread interning.
void StaticInitialize();
void StaticDestroy();
bool IsRunning();
// Number of registry ids handed out (tagged ids not counted).
uint32_t GetRegisteredCount();
// Capacity of the queue used before start-up; names beyond it are refused with an error.
constexpr int kPendingCapacity = 500;
} // namespace FastPropertyNameRegistry
