/*
 * Turns view IDs into log text and into a compact bit form of 16 or 32 bits, and answers ownership
 * questions through the network manager's allocator. WriteCompact picks the shortest form that
 * holds the ID, and ReadCompact finds the form again from the leading bits. Both must keep the
 * same field order and widths, or every field read after the ID in a message would be misplaced.
 */
#include "Runtime/Networking/NetworkViewID.h"

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Networking/NetworkManager.h"

// Compact form, bits in stream order:
//   scene, id < 1024, prefix <= 15:          0, 0, prefix (4), id (10)           16 bits
//   scene, id <= 16383, prefix <= 32767:      1, 0, 0, prefix (15), id (14)       32 bits
//   allocated, id <= 16383:                   0, 1, id (14)                       16 bits
//   allocated, id <= 536870911:               1, 0, 1, id (29)                    32 bits
//   reserved:                                 1, 1, type bit, 29 bits unread
namespace
{
constexpr unsigned kShortFormBits = 16;
// What is left of the 32 bits once the first two have been read: the type bit and 29 bits of
// payload.
constexpr unsigned kLongFormRestBits = 30;
constexpr unsigned kShortPrefixBits = 4;
constexpr unsigned kShortSceneIdBits = 10;
constexpr unsigned kShortAllocatedBits = 14;
constexpr unsigned kLongPrefixBits = 15;
constexpr unsigned kLongSceneIdBits = 14;
constexpr unsigned kLongAllocatedBits = 29;
} // namespace

core::string NetworkViewID::ToString() const
{
    // Any type other than scene is printed as allocated, without its prefix.
    core::string text = m_Type == ViewIDTypeScene ? Format("SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix)
                                                  : Format("AllocatedID: %u", m_ID);
    if (text.size() > kMaximumTextLength)
        text.resize(kMaximumTextLength);
    return text;
}

bool NetworkViewID::WriteCompact(BitStream& stream) const
{
    if (m_Type == ViewIDTypeScene)
    {
        // Both limits must hold: id 1000 with prefix 3 takes 16 bits, while id 20 with prefix 16
        // needs the long form, since 4 bits end at 15.
        if (m_ID < kShortSceneIdLimit && m_LevelPrefix <= kShortScenePrefixMaximum)
        {
            stream.WriteBit(false);
            stream.WriteBit(false);
            stream.WriteUInt(m_LevelPrefix, kShortPrefixBits);
            stream.WriteUInt(m_ID, kShortSceneIdBits);
            return true;
        }
        // Tested before the first bit is written, so a refused ID such as scene id 20000 leaves
        // the stream as it was.
        if (m_ID > kLongSceneIdMaximum || m_LevelPrefix > kLongScenePrefixMaximum)
            return false;
        stream.WriteBit(true);
        stream.WriteBit(false);
        stream.WriteBit(false);
        stream.WriteUInt(m_LevelPrefix, kLongPrefixBits);
        stream.WriteUInt(m_ID, kLongSceneIdBits);
        return true;
    }
    // The prefix of an allocated ID is not sent and reads back as 0.
    if (m_ID <= kShortAllocatedMaximum)
    {
        stream.WriteBit(false);
        stream.WriteBit(true);
        stream.WriteUInt(m_ID, kShortAllocatedBits);
        return true;
    }
    if (m_ID > kLongAllocatedMaximum)
        return false;
    stream.WriteBit(true);
    stream.WriteBit(false);
    stream.WriteBit(true);
    stream.WriteUInt(m_ID, kLongAllocatedBits);
    return true;
}

bool NetworkViewID::ReadCompact(BitStream& stream)
{
    *this = NetworkViewID();
    // 16 bits is the smallest form, so this one test covers both short forms completely; the long
    // forms are tested again once their first bit is known. On either failure the ID stays all
    // zero.
    if (stream.GetNumberOfUnreadBits() < kShortFormBits)
        return false;
    bool longForm = false;
    stream.ReadBit(longForm);
    bool reserved = false;
    if (longForm)
    {
        stream.ReadBit(reserved);
        if (stream.GetNumberOfUnreadBits() < kLongFormRestBits)
            return false;
    }
    bool allocated = false;
    stream.ReadBit(allocated);
    m_Type = allocated ? ViewIDTypeAllocated : ViewIDTypeScene;
    // Only the type is taken from the reserved form; prefix and id stay 0.
    if (reserved)
        return true;
    uint32_t prefix = 0;
    uint32_t id = 0;
    // The prefix comes before the id, as WriteCompact wrote them.
    if (!longForm && !allocated)
        stream.ReadUInt(prefix, kShortPrefixBits), stream.ReadUInt(id, kShortSceneIdBits);
    else if (!longForm)
        stream.ReadUInt(id, kShortAllocatedBits);
    else if (!allocated)
        stream.ReadUInt(prefix, kLongPrefixBits), stream.ReadUInt(id, kLongSceneIdBits);
    else
        stream.ReadUInt(id, kLongAllocatedBits);
    m_LevelPrefix = prefix;
    m_ID = id;
    return true;
}

int NetworkViewID::GetOwner() const
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetViewIDAllocator().GetOwner(*this) : -1;
}

bool NetworkViewID::IsMine() const
{
    // Without a manager the answer is false, whatever the ID.
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && GetOwner() == manager->GetPlayerID();
}
