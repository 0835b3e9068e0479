#pragma once

// The kit's linker: packages pushed into one handle become one linked graph of the selected outputs.
// Each push adds every graph of the package as an instance of its own; an input or output UID that an
// earlier instance of the handle already uses is given a new one, reported to the collision callback.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProcKitPackage.h"

namespace ProcKit
{
constexpr uint32_t kLinkerVersion = 65537;
enum CollisionKind : int
{
    kCollisionOutput = 0,
    kCollisionInput = 1,
};
using CollisionCallback = void (*)(void* user, int kind, uint32_t previousUid, uint32_t newUid);

// Selection modes.
constexpr int kSelectOne = 1;
constexpr int kSelectClear = 2;

// Where a channel of a reformatted output comes from: a channel (0-3) of an output of the link,
// mapped 0..1 or inverted.
struct LayoutChannel
{
    uint32_t outputUid = 0;
    uint8_t channel = 0;
    bool inverted = false;
};

class Linker
{
public:
    explicit Linker(uint32_t version) : m_Valid(version == kLinkerVersion) {}
    bool IsValid() const { return m_Valid; }
    void SetCollisionCallback(CollisionCallback callback, void* user)
    {
        m_Callback = callback;
        m_CallbackUser = user;
    }

    Status PushAssembly(const uint8_t* bytes, size_t size, std::string& error);
    // Gives the output a format, mip count and channel layout; answers the output's new UID.
    Status SetOutputFormat(uint32_t outputUid, uint8_t format, uint8_t mipCount, const LayoutChannel layout[4], uint32_t& newUid);
    // Fixes an input to four integers: the linked graph keeps it as a constant the engine does not list.
    Status FixInput(uint32_t inputUid, const int32_t values[4]);
    Status SelectOutputs(int mode, uint32_t outputUid);
    // The linked graph of the selected outputs (a package of one graph), valid until the next link or
    // the linker's end.
    Status Link(const uint8_t*& data, size_t& size, std::string& error);

private:
    bool UidInUse(uint32_t uid) const;
    uint32_t FreshUid();
    // The UID itself, or a fresh one reported to the collision callback when the link already uses it.
    uint32_t Unique(uint32_t uid, int kind);

    bool m_Valid;
    CollisionCallback m_Callback = nullptr;
    void* m_CallbackUser = nullptr;
    Graph m_Merged; // every pushed instance, nodes renumbered
    std::vector<uint32_t> m_Selected;
    std::vector<uint8_t> m_Linked;
};
} // namespace ProcKit
