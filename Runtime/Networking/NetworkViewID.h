#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

class BitStream;

enum NetworkViewIDType : uint32_t
{
    ViewIDTypeAllocated = 0,
    ViewIDTypeScene = 1,
};

// Names one network view identically on every peer. Scene IDs carry the level prefix of the level the
// view came with (not stored); allocated IDs come from view-ID batches. All zero is unassigned.
struct NetworkViewID
{
    static constexpr unsigned kMaximumTextLength = 127;
    // Bounds of the compact bit form.
    static constexpr uint32_t kShortSceneIdLimit = 1024;  // id below this and prefix <= 15: 16 bits
    static constexpr uint32_t kShortScenePrefixMaximum = 15;
    static constexpr uint32_t kLongSceneIdMaximum = 16383;
    static constexpr uint32_t kLongScenePrefixMaximum = 32767;
    static constexpr uint32_t kShortAllocatedMaximum = 16383;
    static constexpr uint32_t kLongAllocatedMaximum = 536870911;

    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = ViewIDTypeAllocated;

    static NetworkViewID GetUnassigned() { return NetworkViewID(); }
    static NetworkViewID Scene(uint32_t prefix, uint32_t id) { return NetworkViewID{prefix, id, ViewIDTypeScene}; }
    static NetworkViewID Allocated(uint32_t id) { return NetworkViewID{0, id, ViewIDTypeAllocated}; }

    bool operator==(const NetworkViewID& other) const = default;
    bool IsUnassigned() const { return m_LevelPrefix == 0 && m_ID == 0 && m_Type == 0; }

    // The owner's player ID by the allocator of the network manager in slot 13 (-1 without one).
    int GetOwner() const;
    // Owned by this peer's player.
    bool IsMine() const;

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    core::string ToString() const;

    // 16 or 32 bits (see the .cpp); false, with nothing written, for an ID outside the form.
    bool WriteCompact(BitStream& stream) const;
    // Reads the compact form into this (all zero first); false on a stream too short for it.
    bool ReadCompact(BitStream& stream);

    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }
};
