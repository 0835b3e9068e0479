/*
 * Declares the values and objects that networking scripts handle, with simple accessors inline and
 * the rest defined out of line. NetworkPlayer and NetworkViewID are small values passed by copy;
 * NetworkMessageInfo packs both with a time, and the static assertions pin the layouts shared with
 * the engine. BitStream picks a Serialize overload by argument type and funnels it into one
 * primitive per kind, taking the value by reference so that the same script call serves both
 * sending and receiving. HostData only holds fields behind getters and setters.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Vector3.h"

// The legacy networking's script classes: the RPC attribute, the player and view identifiers, the
// message info of received calls, the bit stream of OnSerializeNetworkView and the master server's
// host record. Almost everything goes through the networking internal calls.
namespace TavixEngine
{
// Marks a script method that other peers may call by name.
class RPC : public System::Attribute
{
    VORTAN_CLASS(RPC, System::Attribute)
};

// A peer by its player index; -1 is unassigned.
struct NetworkPlayer
{
    VORTAN_STRUCT(NetworkPlayer)

    NetworkPlayer() = default;
    // Explicit, so a plain integer does not turn into a player by implicit conversion; callers
    // have to write NetworkPlayer(2).
    explicit NetworkPlayer(int32_t index) : m_Index(index) {}
    // Not supported: logs an error and names player 0.
    NetworkPlayer(System::String* ip, int32_t port);

    static bool Equal(NetworkPlayer a, NetworkPlayer b) { return a.m_Index == b.m_Index; }
    static bool NotEqual(NetworkPlayer a, NetworkPlayer b) { return a.m_Index != b.m_Index; }
    // The index is its own hash, which agrees with Equal: players with the same index hash alike,
    // and the unassigned player hashes to -1.
    int32_t GetHashCode() const { return m_Index; }
    bool EqualsObject(System::Object* other) const;
    System::String* ToString() const;

    System::String* get_ipAddress() const;
    int32_t get_port() const;
    System::String* get_guid() const;
    static System::String* get_externalIP();
    static int32_t get_externalPort();
    static NetworkPlayer get_unassigned() { return NetworkPlayer(-1); }

    // Starts at 0, so a default-constructed NetworkPlayer names player 0 and does not equal
    // get_unassigned(), whose index is -1.
    int32_t m_Index = 0;
};
static_assert(sizeof(NetworkPlayer) == 4, "NetworkPlayer is its 32-bit index");

// A view identifier: the engine's three words, compared and hashed by value.
struct NetworkViewID
{
    VORTAN_STRUCT(NetworkViewID)

    ::NetworkViewID ToEngine() const { return ::NetworkViewID{a, b, c}; }
    // The leading :: picks the engine's struct over this one of the same name. The conversion is
    // positional: a takes m_LevelPrefix, b takes m_ID and c takes m_Type, and ToEngine passes a, b
    // and c in that same order. Reordering the fields here would mix up the words.
    static NetworkViewID FromEngine(const ::NetworkViewID& id) { return NetworkViewID{id.m_LevelPrefix, id.m_ID, id.m_Type}; }

    static NetworkViewID get_unassigned();
    static bool Internal_IsMine(NetworkViewID value);
    static void Internal_GetOwner(NetworkViewID value, NetworkPlayer& player);
    static System::String* Internal_GetString(NetworkViewID value);
    static bool Internal_Compare(NetworkViewID lhs, NetworkViewID rhs);

    static bool Equal(NetworkViewID lhs, NetworkViewID rhs) { return Internal_Compare(lhs, rhs); }
    static bool NotEqual(NetworkViewID lhs, NetworkViewID rhs) { return !Internal_Compare(lhs, rhs); }
    // XOR ignores the order of the words: {1, 2, 0} and {2, 1, 0} both hash to 3. Such collisions
    // are allowed, because a matching hash still has to be confirmed by an equality test.
    int32_t GetHashCode() const { return static_cast<int32_t>(a ^ b ^ c); }
    bool EqualsObject(System::Object* other) const;
    bool get_isMine() const { return Internal_IsMine(*this); }
    NetworkPlayer get_owner() const;
    System::String* ToString() const { return Internal_GetString(*this); }

    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
};
// Three 32-bit words make 12 bytes. Only the size is checked here, so the order of the words rests
// on ToEngine and FromEngine.
static_assert(sizeof(NetworkViewID) == sizeof(::NetworkViewID), "NetworkViewID has the engine's three words");

// Declared ahead because NetworkMessageInfo returns pointers to it, while the class itself comes
// further down.
class NetworkView;

// Who sent a received message, when (seconds), and for which view.
struct NetworkMessageInfo
{
    VORTAN_STRUCT(NetworkMessageInfo)

    double get_timestamp() const { return m_TimeStamp; }
    NetworkPlayer get_sender() const { return m_Sender; }
    // None, with an error, for a message without a view.
    NetworkView* get_networkView() const;
    NetworkView* NullNetworkView() const;

    double m_TimeStamp = 0.0;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;
};
// The time fills bytes 0 to 7, the sender 8 to 11 and the view identifier 12 to 23, which gives 24
// bytes without padding. Adding, resizing or reordering a field breaks the match with the engine's
// record and stops the build here.
static_assert(sizeof(NetworkMessageInfo) == 24 && offsetof(NetworkMessageInfo, m_Sender) == 8 &&
                  offsetof(NetworkMessageInfo, m_ViewID) == 12,
              "NetworkMessageInfo is the engine's message record");

// The network view component; scripts look views up by ID.
class NetworkView : public Behaviour
{
    VORTAN_CLASS(NetworkView, Behaviour)

public:
    static NetworkView* Find(NetworkViewID viewID);
};

// The stream OnSerializeNetworkView reads or writes in place; bound by the engine for one call.
class BitStream : public System::Object
{
    VORTAN_CLASS(BitStream, System::Object)

public:
    // Used by the float, Quaternion and Vector3 overloads that take no maxDelta, so
    // Serialize(value) does the same as Serialize(value, 1e-05f).
    static constexpr float kDefaultMaxDelta = 1e-05f;

    void Serializeb(int32_t& value);
    void Serializec(char16_t& value);
    void Serializes(int16_t& value);
    void Serializei(int32_t& value);
    void Serializef(float& value, float maxDelta);
    // Static, with the stream passed explicitly as self; the member functions Serializeq,
    // Serializev and Serializen supply this for it.
    static void INTERNAL_CALL_Serializeq(BitStream* self, Quaternion& value, float maxDelta);
    static void INTERNAL_CALL_Serializev(BitStream* self, Vector3& value, float maxDelta);
    static void INTERNAL_CALL_Serializen(BitStream* self, NetworkViewID& value);
    bool get_isReading();
    bool get_isWriting();
    void SerializeString(System::String*& value);

    void Serializeq(Quaternion& value, float maxDelta) { INTERNAL_CALL_Serializeq(this, value, maxDelta); }
    void Serializev(Vector3& value, float maxDelta) { INTERNAL_CALL_Serializev(this, value, maxDelta); }
    void Serializen(NetworkViewID& value) { INTERNAL_CALL_Serializen(this, value); }

    // Not a one-line forward like most of its neighbours: Serializeb takes an int32_t reference,
    // and a bool cannot bind to that.
    void Serialize(bool& value);
    void Serialize(char16_t& value) { Serializec(value); }
    void Serialize(int16_t& value) { Serializes(value); }
    void Serialize(int32_t& value) { Serializei(value); }
    void Serialize(float& value) { Serializef(value, kDefaultMaxDelta); }
    void Serialize(float& value, float maxDelta) { Serializef(value, maxDelta); }
    void Serialize(Quaternion& value) { Serializeq(value, kDefaultMaxDelta); }
    void Serialize(Quaternion& value, float maxDelta) { Serializeq(value, maxDelta); }
    void Serialize(Vector3& value) { Serializev(value, kDefaultMaxDelta); }
    void Serialize(Vector3& value, float maxDelta) { Serializev(value, maxDelta); }
    void Serialize(NetworkPlayer& value);
    void Serialize(NetworkViewID& value) { Serializen(value); }
    // The parameter is a reference to the pointer, so the caller's variable itself can be pointed
    // at another string when the stream is reading.
    void Serialize(System::String*& value) { SerializeString(value); }

    void* m_Ptr = nullptr;
};

// One entry of the master server's host list. Refuses marshalling (its address list).
class HostData : public System::Object
{
    VORTAN_CLASS(HostData, System::Object)

public:
    // The flag is kept as a 32-bit integer and any non-zero value reads as true, so 1 and 2 give
    // the same answer. get_passwordProtected follows the same rule.
    bool get_useNat() const { return m_Nat != 0; }
    void set_useNat(bool value);
    System::String* get_gameType() const { return m_GameType; }
    void set_gameType(System::String* value) { m_GameType = value; }
    System::String* get_gameName() const { return m_GameName; }
    void set_gameName(System::String* value) { m_GameName = value; }
    int32_t get_connectedPlayers() const { return m_ConnectedPlayers; }
    void set_connectedPlayers(int32_t value) { m_ConnectedPlayers = value; }
    int32_t get_playerLimit() const { return m_PlayerLimit; }
    void set_playerLimit(int32_t value) { m_PlayerLimit = value; }
    // Hands out the stored array itself, and set_ip keeps the array it is given without copying
    // it. Changing an element through either reference therefore changes this entry too. Null
    // until an array has been set.
    System::ArrayOf<System::String*>* get_ip() const { return m_IP; }
    void set_ip(System::ArrayOf<System::String*>* value) { m_IP = value; }
    int32_t get_port() const { return m_Port; }
    void set_port(int32_t value) { m_Port = value; }
    bool get_passwordProtected() const { return m_PasswordProtected != 0; }
    void set_passwordProtected(bool value);
    System::String* get_comment() const { return m_Comment; }
    void set_comment(System::String* value) { m_Comment = value; }
    System::String* get_guid() const { return m_GUID; }
    void set_guid(System::String* value) { m_GUID = value; }

    int32_t m_Nat = 0;
    System::String* m_GameType = nullptr;
    System::String* m_GameName = nullptr;
    int32_t m_ConnectedPlayers = 0;
    int32_t m_PlayerLimit = 0;
    System::ArrayOf<System::String*>* m_IP = nullptr;
    int32_t m_Port = 0;
    int32_t m_PasswordProtected = 0;
    System::String* m_Comment = nullptr;
    System::String* m_GUID = nullptr;
};
} // namespace TavixEngine
