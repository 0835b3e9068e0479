/*
 * Registers the networking types for scripts and forwards their members to the engine's internal
 * calls, mostly by reinterpreting script values as the engine's types in place. A NetworkPlayer
 * carries an index, a NetworkViewID is compared and resolved by the engine, and NetworkMessageInfo
 * uses its view ID to find the NetworkView. BitStream passes each value by reference, so one
 * Serialize call can either send the value or replace it. HostData differs from the rest in that
 * its setters here store into its own fields, after testing the receiver.
 */
#include "Scripts/EngineApi/Network.h"

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Runtime/Vortan/InternalCalls/NetworkBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/ValueTypeSupport.h"

using namespace TavixEngine;

namespace
{
// For getters that scripts reach through the type, without an instance.
constexpr uint32_t kStaticProperty = kVortanMethodProperty | kVortanMethodAttrStatic;
constexpr uint32_t kOperator = kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName;
// Names the field and the class for the marshalling refusal that HostData registers below. It has
// to be a constant because it is used as a template argument.
constexpr VortanMarshalRefusalText kHostDataRefusal{"m_IP", "HostData", false};

const char* kPlayerFromAddressText = "Creating a NetworkPlayer from an IP address and port is not supported; it names player 0.";
const char* kNoViewText = "The message info has no network view: its view ID is unassigned.";

::NetworkViewID& EngineID(TavixEngine::NetworkViewID& value)
{
    // Nothing is converted: the engine reads and writes the script value's own bytes. Both
    // NetworkViewID types must therefore keep the same size and field order, and the reference is
    // valid only as long as the value it was made from.
    return *reinterpret_cast<::NetworkViewID*>(&value);
}
} // namespace

// Registered without members, so scripts can name the type but find nothing to call on it here.
VORTAN_CLASS_BEGIN(TavixEngine::RPC, kImage, "TavixEngine", "RPC", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::NetworkPlayer, kImage, "TavixEngine", "NetworkPlayer", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Index, kVortanFieldAttrPrivate);
    // Operators are registered under the names the .NET metadata convention gives them,
    // op_Equality and op_Inequality, while the C++ functions have ordinary names.
    VORTAN_METHOD_NAMED(Equal, "op_Equality", kOperator);
    VORTAN_METHOD_NAMED(NotEqual, "op_Inequality", kOperator);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    // The C++ name differs from the registered one, so that the comparison with an arbitrary
    // object stays apart from the typed Equal.
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(get_ipAddress, kVortanMethodProperty);
    VORTAN_METHOD(get_port, kVortanMethodProperty);
    VORTAN_METHOD(get_guid, kVortanMethodProperty);
    VORTAN_METHOD(get_externalIP, kStaticProperty);
    VORTAN_METHOD(get_externalPort, kStaticProperty);
    VORTAN_METHOD(get_unassigned, kStaticProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::NetworkViewID, kImage, "TavixEngine", "NetworkViewID", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(a, kVortanFieldAttrPrivate);
    VORTAN_FIELD(b, kVortanFieldAttrPrivate);
    VORTAN_FIELD(c, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_unassigned, kStaticProperty);
    VORTAN_METHOD(Internal_IsMine, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(Internal_GetOwner, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(Internal_GetString, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(Internal_Compare, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD_NAMED(Equal, "op_Equality", kOperator);
    VORTAN_METHOD_NAMED(NotEqual, "op_Inequality", kOperator);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
    VORTAN_METHOD(get_isMine, kVortanMethodProperty);
    VORTAN_METHOD(get_owner, kVortanMethodProperty);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::NetworkMessageInfo, kImage, "TavixEngine", "NetworkMessageInfo",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_TimeStamp, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Sender, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ViewID, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_timestamp, kVortanMethodProperty);
    VORTAN_METHOD(get_sender, kVortanMethodProperty);
    VORTAN_METHOD(get_networkView, kVortanMethodProperty);
    VORTAN_METHOD(NullNetworkView, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::NetworkView, kImage, "TavixEngine", "NetworkView", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Find, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::BitStream, kImage, "TavixEngine", "BitStream", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Ptr, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Serializeb, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Serializec, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Serializes, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Serializei, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Serializef, kVortanMethodAttrPrivate);
    VORTAN_METHOD(INTERNAL_CALL_Serializeq, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(INTERNAL_CALL_Serializev, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(INTERNAL_CALL_Serializen, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(get_isReading, kVortanMethodProperty);
    VORTAN_METHOD(get_isWriting, kVortanMethodProperty);
    VORTAN_METHOD_NAMED(SerializeString, "Serialize", kVortanMethodAttrPrivate);
    // All these members share one name, so each entry states the full signature that picks its
    // overload. The forms with a second float let the caller give the maximum delta.
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(bool&), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(char16_t&), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(int16_t&), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(int32_t&), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(float&), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(float&, float), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(Quaternion&), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(Quaternion&, float), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(Vector3&), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(Vector3&, float), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(NetworkPlayer&), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(TavixEngine::NetworkViewID&), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Serialize, void (ThisClass::*)(System::String*&), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::HostData, kImage, "TavixEngine", "HostData", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Nat, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_GameType, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_GameName, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ConnectedPlayers, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_PlayerLimit, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_IP, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Port, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_PasswordProtected, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Comment, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_GUID, kVortanFieldAttrPrivate);
    // Makes an attempt to marshal a HostData end in the refusal described by kHostDataRefusal
    // instead of a field-by-field conversion.
    VORTAN_MARSHALLING(kVortanMarshalRefused<kHostDataRefusal>);
    VORTAN_METHOD(get_useNat, kVortanMethodProperty);
    VORTAN_METHOD(set_useNat, kVortanMethodProperty);
    VORTAN_METHOD(get_gameType, kVortanMethodProperty);
    VORTAN_METHOD(set_gameType, kVortanMethodProperty);
    VORTAN_METHOD(get_gameName, kVortanMethodProperty);
    VORTAN_METHOD(set_gameName, kVortanMethodProperty);
    VORTAN_METHOD(get_connectedPlayers, kVortanMethodProperty);
    VORTAN_METHOD(set_connectedPlayers, kVortanMethodProperty);
    VORTAN_METHOD(get_playerLimit, kVortanMethodProperty);
    VORTAN_METHOD(set_playerLimit, kVortanMethodProperty);
    VORTAN_METHOD(get_ip, kVortanMethodProperty);
    VORTAN_METHOD(set_ip, kVortanMethodProperty);
    VORTAN_METHOD(get_port, kVortanMethodProperty);
    VORTAN_METHOD(set_port, kVortanMethodProperty);
    VORTAN_METHOD(get_passwordProtected, kVortanMethodProperty);
    VORTAN_METHOD(set_passwordProtected, kVortanMethodProperty);
    VORTAN_METHOD(get_comment, kVortanMethodProperty);
    VORTAN_METHOD(set_comment, kVortanMethodProperty);
    VORTAN_METHOD(get_guid, kVortanMethodProperty);
    VORTAN_METHOD(set_guid, kVortanMethodProperty);
VORTAN_CLASS_END()

namespace TavixEngine
{
// --- NetworkPlayer -------------------------------------------------------------------------------------

NetworkPlayer::NetworkPlayer(System::String* /*ip*/, int32_t /*port*/)
{
    // The address and port are ignored and no exception is raised. The object is still complete
    // afterwards and compares equal to any other player with index 0.
    Debug::LogError(System::String::New(kPlayerFromAddressText));
    m_Index = 0;
}

bool NetworkPlayer::EqualsObject(System::Object* other) const
{
    // Only a target for the unboxing. Its index is read after UnboxExact has succeeded, which the
    // order around && guarantees; an object that cannot be unboxed compares as unequal.
    NetworkPlayer player;
    return UnboxExact(other, player) && player.m_Index == m_Index;
}

System::String* NetworkPlayer::ToString() const
{
    // Gives the plain decimal index, so player 3 prints as 3. The temporary std::string lives
    // until the end of the full expression, long enough for String::New to read it.
    return System::String::New(std::to_string(m_Index).c_str());
}

System::String* NetworkPlayer::get_ipAddress() const
{
    // The local player has its own engine call, so the index is compared first and only other
    // players are looked up by index. The local index is asked for on every call and not cached,
    // so a change in it takes effect at once.
    if (m_Index == VortanCallInternal<NetworkPlayer_Internal_GetPlayerIndex>())
        return reinterpret_cast<System::String*>(VortanCallInternal<NetworkPlayer_Internal_GetLocalIP>());
    return reinterpret_cast<System::String*>(VortanCallInternal<NetworkPlayer_Internal_GetIPAddress>(m_Index));
}

int32_t NetworkPlayer::get_port() const
{
    // The same split as in get_ipAddress; the two must agree, or an address and a port could
    // describe different ends of a connection.
    if (m_Index == VortanCallInternal<NetworkPlayer_Internal_GetPlayerIndex>())
        return VortanCallInternal<NetworkPlayer_Internal_GetLocalPort>();
    return VortanCallInternal<NetworkPlayer_Internal_GetPort>(m_Index);
}

System::String* NetworkPlayer::get_guid() const
{
    // Again local first: the lookup by index is used only when this is not the local player.
    if (m_Index == VortanCallInternal<NetworkPlayer_Internal_GetPlayerIndex>())
        return reinterpret_cast<System::String*>(VortanCallInternal<NetworkPlayer_Internal_GetLocalGUID>());
    return reinterpret_cast<System::String*>(VortanCallInternal<NetworkPlayer_Internal_GetGUID>(m_Index));
}

System::String* NetworkPlayer::get_externalIP()
{
    // Takes no player index, which is why the external address and port are static.
    return reinterpret_cast<System::String*>(VortanCallInternal<NetworkPlayer_Internal_GetExternalIP>());
}

int32_t NetworkPlayer::get_externalPort()
{
    return VortanCallInternal<NetworkPlayer_Internal_GetExternalPort>();
}

// --- NetworkViewID -------------------------------------------------------------------------------------

NetworkViewID NetworkViewID::get_unassigned()
{
    NetworkViewID value;
    // The engine fills the local variable through the reinterpreted reference, so the value is
    // complete only after this call.
    VortanCallInternal<NetworkViewID_INTERNAL_get_unassigned>(EngineID(value));
    return value;
}

bool NetworkViewID::Internal_IsMine(NetworkViewID value)
{
    // The parameter is a copy, which gives EngineID the non-const reference it needs while the
    // caller's ID stays out of the engine's reach.
    return VortanCallInternal<NetworkViewID_INTERNAL_CALL_Internal_IsMine>(EngineID(value));
}

void NetworkViewID::Internal_GetOwner(NetworkViewID value, NetworkPlayer& player)
{
    // The engine receives a reference to the index itself and writes the owner there, so no
    // NetworkPlayer has to be built or converted.
    VortanCallInternal<NetworkViewID_INTERNAL_CALL_Internal_GetOwner>(EngineID(value), player.m_Index);
}

System::String* NetworkViewID::Internal_GetString(NetworkViewID value)
{
    return reinterpret_cast<System::String*>(VortanCallInternal<NetworkViewID_INTERNAL_CALL_Internal_GetString>(EngineID(value)));
}

bool NetworkViewID::Internal_Compare(NetworkViewID lhs, NetworkViewID rhs)
{
    // Equality is decided by the engine and not by comparing fields here; EqualsObject and
    // get_networkView both depend on this one rule.
    return VortanCallInternal<NetworkViewID_INTERNAL_CALL_Internal_Compare>(EngineID(lhs), EngineID(rhs));
}

bool NetworkViewID::EqualsObject(System::Object* other) const
{
    NetworkViewID id;
    // The engine is asked only if the object really unboxed to a view ID; otherwise id would hold
    // nothing worth comparing.
    return UnboxExact(other, id) && Internal_Compare(*this, id);
}

NetworkPlayer NetworkViewID::get_owner() const
{
    // An output variable for the call below, which fills in its index.
    NetworkPlayer player;
    Internal_GetOwner(*this, player);
    return player;
}

// --- NetworkMessageInfo, NetworkView -----------------------------------------------------------------

NetworkView* NetworkMessageInfo::get_networkView() const
{
    // An unassigned ID is caught before the lookup, so the mistake is logged and Find runs only
    // for IDs that have been assigned.
    if (NetworkViewID::Internal_Compare(m_ViewID, NetworkViewID::get_unassigned()))
    {
        Debug::LogError(System::String::New(kNoViewText));
        // The error does not end the call: scripts still receive whatever the engine supplies as
        // its null view.
        return NullNetworkView();
    }
    return NetworkView::Find(m_ViewID);
}

NetworkView* NetworkMessageInfo::NullNetworkView() const
{
    // The engine takes the address of this value as an untyped, non-const pointer. The inner cast
    // drops the type and the outer one drops const, which this member has because it is a const
    // method.
    return reinterpret_cast<NetworkView*>(
        VortanCallInternal<NetworkMessageInfo_NullNetworkView>(const_cast<void*>(static_cast<const void*>(this))));
}

NetworkView* NetworkView::Find(NetworkViewID viewID)
{
    // Works on the by-value copy of the ID, so the lookup cannot alter the one the caller holds.
    return reinterpret_cast<NetworkView*>(VortanCallInternal<NetworkView_INTERNAL_CALL_Find>(EngineID(viewID)));
}

// --- BitStream -----------------------------------------------------------------------------------------

void BitStream::Serializeb(int32_t& value)
{
    // The stream is passed as the engine's ScriptingObject pointer to the same object; the cast
    // changes the type and not the address. The other BitStream members do the same.
    VortanCallInternal<BitStream_Serializeb>(reinterpret_cast<ScriptingObject*>(this), value);
}

void BitStream::Serializec(char16_t& value)
{
    // char16_t and uint16_t have the same width but are distinct types, so a reference to one does
    // not bind to the other without the cast. The engine writes directly into the caller's
    // character.
    VortanCallInternal<BitStream_Serializec>(reinterpret_cast<ScriptingObject*>(this), reinterpret_cast<uint16_t&>(value));
}

void BitStream::Serializes(int16_t& value)
{
    VortanCallInternal<BitStream_Serializes>(reinterpret_cast<ScriptingObject*>(this), value);
}

void BitStream::Serializei(int32_t& value)
{
    VortanCallInternal<BitStream_Serializei>(reinterpret_cast<ScriptingObject*>(this), value);
}

void BitStream::Serializef(float& value, float maxDelta)
{
    VortanCallInternal<BitStream_Serializef>(reinterpret_cast<ScriptingObject*>(this), value, maxDelta);
}

void BitStream::INTERNAL_CALL_Serializeq(BitStream* self, Quaternion& value, float maxDelta)
{
    // Relies on Quaternion and Quaternionf having the same layout, since the engine may store its
    // result through this reference. Vector3 and Vector3f are paired in the same way below.
    VortanCallInternal<BitStream_INTERNAL_CALL_Serializeq>(reinterpret_cast<ScriptingObject*>(self),
                                                          reinterpret_cast<Quaternionf&>(value), maxDelta);
}

void BitStream::INTERNAL_CALL_Serializev(BitStream* self, Vector3& value, float maxDelta)
{
    VortanCallInternal<BitStream_INTERNAL_CALL_Serializev>(reinterpret_cast<ScriptingObject*>(self),
                                                          reinterpret_cast<Vector3f&>(value), maxDelta);
}

void BitStream::INTERNAL_CALL_Serializen(BitStream* self, NetworkViewID& value)
{
    // No delta is passed for a view ID, unlike for the quaternion and vector calls above.
    VortanCallInternal<BitStream_INTERNAL_CALL_Serializen>(reinterpret_cast<ScriptingObject*>(self), EngineID(value));
}

bool BitStream::get_isReading()
{
    return VortanCallInternal<BitStream_get_isReading>(reinterpret_cast<ScriptingObject*>(this));
}

bool BitStream::get_isWriting()
{
    return VortanCallInternal<BitStream_get_isWriting>(reinterpret_cast<ScriptingObject*>(this));
}

void BitStream::SerializeString(System::String*& value)
{
    // What is reinterpreted is a reference to the pointer, so the engine can put a different
    // string into the caller's variable and not merely look at the current one.
    VortanCallInternal<BitStream_Serialize>(reinterpret_cast<ScriptingObject*>(this), reinterpret_cast<ScriptingString*&>(value));
}

void BitStream::Serialize(bool& value)
{
    // The internal call works on 32 bits, and a bool is smaller, so referring to it directly would
    // let the engine write past it. The local carries 1 for true and 0 for false.
    int32_t carried = value ? 1 : 0;
    Serializeb(carried);
    // Needed for a stream that is being read, where the engine has replaced the carried number.
    // Any non-zero result becomes true, so a 2 would still give a valid bool.
    value = carried != 0;
}

void BitStream::Serialize(NetworkPlayer& value)
{
    // A player is serialized as its index alone, by the same route as an ordinary integer.
    int32_t index = value.m_Index;
    Serializei(index);
    // Without this copy back, an index received from the stream would stay in the local variable
    // and be lost.
    value.m_Index = index;
}

// --- HostData ------------------------------------------------------------------------------------------

namespace
{
// The two flag setters test their receiver themselves. The compiler takes a member's receiver as
// never null, so the pointer goes through an empty asm it cannot see into.
void RequireReceiver(const HostData* receiver)
{
    const void* self = receiver;
    // The empty text adds no instruction of its own, but "+r" declares that self is both read and
    // possibly changed. The compiler must then forget what it assumed about the pointer and keep
    // the comparison below.
    asm("" : "+r"(self));
    if (self == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
}
} // namespace

void HostData::set_useNat(bool value)
{
    // Must come before the store, so that a null receiver raises a script exception instead of a
    // write near address zero.
    RequireReceiver(this);
    // The flag is held as a number, so true is stored as exactly 1 and false as 0.
    m_Nat = value ? 1 : 0;
}

void HostData::set_passwordProtected(bool value)
{
    // The same order as in set_useNat: the receiver is tested first, then the field is written.
    RequireReceiver(this);
    m_PasswordProtected = value ? 1 : 0;
}
} // namespace TavixEngine
