#include "Runtime/Vortan/InternalCalls/NetworkBindings.h"

#include <cstring>

#include "Runtime/Networking/LocalAddresses.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"

namespace
{
// The managed BitStream keeps the packer it is bound to here (an IntPtr after the object header).
constexpr size_t kBitStreamPackerOffset = 16;
// The message of the exception a stream without its engine handle raises.
const char* kUnboundStreamText = "CHECK_PTR";

StatePacker& PackerOf(ScriptingObject* self)
{
    StatePacker* packer = nullptr;
    if (self != nullptr)
        std::memcpy(&packer, reinterpret_cast<const char*>(self) + kBitStreamPackerOffset, sizeof(packer));
    if (packer == nullptr)
        RaiseNullException("%s", kUnboundStreamText);
    return *packer;
}

ScriptingString* NewString(const core::string& text)
{
    return ScriptingStringNewLen(text.c_str(), static_cast<uint32_t>(text.size()));
}

void NetworkViewID_INTERNAL_get_unassigned_Impl(NetworkViewID& value)
{
    value = NetworkViewID::GetUnassigned();
}

bool NetworkViewID_INTERNAL_CALL_Internal_IsMine_Impl(NetworkViewID& value)
{
    return value.IsMine();
}

void NetworkViewID_INTERNAL_CALL_Internal_GetOwner_Impl(NetworkViewID& value, int32_t& player)
{
    player = value.GetOwner();
}

ScriptingString* NetworkViewID_INTERNAL_CALL_Internal_GetString_Impl(NetworkViewID& value)
{
    return NewString(value.ToString());
}

bool NetworkViewID_INTERNAL_CALL_Internal_Compare_Impl(NetworkViewID& a, NetworkViewID& b)
{
    return a == b;
}

ScriptingObject* NetworkView_INTERNAL_CALL_Find_Impl(NetworkViewID& viewID)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return BindingReceivers::WrapperOf(manager != nullptr ? manager->FindView(viewID) : nullptr);
}

void BitStream_Serializeb_Impl(ScriptingObject* self, int32_t& value)
{
    bool flag = value != 0;
    PackerOf(self).Serialize(flag);
    value = flag ? 1 : 0;
}

void BitStream_Serializec_Impl(ScriptingObject* self, uint16_t& value)
{
    char byte = static_cast<char>(value & 0xFF);
    PackerOf(self).Serialize(byte);
    value = static_cast<uint8_t>(byte);
}

void BitStream_Serializes_Impl(ScriptingObject* self, int16_t& value)
{
    PackerOf(self).Serialize(value);
}

void BitStream_Serializei_Impl(ScriptingObject* self, int32_t& value)
{
    PackerOf(self).Serialize(value);
}

void BitStream_Serializef_Impl(ScriptingObject* self, float& value, float maxDelta)
{
    PackerOf(self).Serialize(value, maxDelta);
}

void BitStream_INTERNAL_CALL_Serializeq_Impl(ScriptingObject* self, Quaternionf& value, float maxDelta)
{
    PackerOf(self).Serialize(value, maxDelta);
}

void BitStream_INTERNAL_CALL_Serializev_Impl(ScriptingObject* self, Vector3f& value, float maxDelta)
{
    PackerOf(self).Serialize(value, maxDelta);
}

void BitStream_INTERNAL_CALL_Serializen_Impl(ScriptingObject* self, NetworkViewID& value)
{
    PackerOf(self).Serialize(value);
}

bool BitStream_get_isReading_Impl(ScriptingObject* self)
{
    return PackerOf(self).IsReading();
}

bool BitStream_get_isWriting_Impl(ScriptingObject* self)
{
    return !PackerOf(self).IsReading();
}

void BitStream_Serialize_Impl(ScriptingObject* self, ScriptingString*& value)
{
    StatePacker& packer = PackerOf(self);
    core::string text = packer.IsReading() ? core::string() : ScriptingStringToUtf8(value);
    packer.Serialize(text);
    if (packer.IsReading())
        value = NewString(text);
}

ScriptingString* NetworkPlayer_Internal_GetIPAddress_Impl(int32_t index)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? manager->GetPlayerIPAddress(index) : core::string());
}

int32_t NetworkPlayer_Internal_GetPort_Impl(int32_t index)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerPort(index) : 0;
}

ScriptingString* NetworkPlayer_Internal_GetGUID_Impl(int32_t index)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? manager->GetPlayerGUID(index) : core::string("0"));
}

ScriptingString* NetworkPlayer_Internal_GetExternalIP_Impl()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? manager->GetExternalIP() : core::string());
}

int32_t NetworkPlayer_Internal_GetExternalPort_Impl()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetExternalPort() : 0;
}

ScriptingString* NetworkPlayer_Internal_GetLocalIP_Impl()
{
    return NewString(core::string(GetLocalIP().c_str()));
}

int32_t NetworkPlayer_Internal_GetLocalPort_Impl()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetLocalPort() : 0;
}

int32_t NetworkPlayer_Internal_GetPlayerIndex_Impl()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

ScriptingString* NetworkPlayer_Internal_GetLocalGUID_Impl()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? manager->GetLocalGUID() : core::string());
}
ScriptingObject* NetworkMessageInfo_NullNetworkView_Impl(void* /*self*/)
{
    return nullptr;
}
} // namespace

void RegisterNetworkBindings()
{
    RegisterInternalCall<NetworkMessageInfo_NullNetworkView>(&NetworkMessageInfo_NullNetworkView_Impl);
    RegisterInternalCall<NetworkViewID_INTERNAL_get_unassigned>(&NetworkViewID_INTERNAL_get_unassigned_Impl);
    RegisterInternalCall<NetworkViewID_INTERNAL_CALL_Internal_IsMine>(&NetworkViewID_INTERNAL_CALL_Internal_IsMine_Impl);
    RegisterInternalCall<NetworkViewID_INTERNAL_CALL_Internal_GetOwner>(&NetworkViewID_INTERNAL_CALL_Internal_GetOwner_Impl);
    RegisterInternalCall<NetworkViewID_INTERNAL_CALL_Internal_GetString>(&NetworkViewID_INTERNAL_CALL_Internal_GetString_Impl);
    RegisterInternalCall<NetworkViewID_INTERNAL_CALL_Internal_Compare>(&NetworkViewID_INTERNAL_CALL_Internal_Compare_Impl);
    RegisterInternalCall<NetworkView_INTERNAL_CALL_Find>(&NetworkView_INTERNAL_CALL_Find_Impl);
    RegisterInternalCall<BitStream_Serializeb>(&BitStream_Serializeb_Impl);
    RegisterInternalCall<BitStream_Serializec>(&BitStream_Serializec_Impl);
    RegisterInternalCall<BitStream_Serializes>(&BitStream_Serializes_Impl);
    RegisterInternalCall<BitStream_Serializei>(&BitStream_Serializei_Impl);
    RegisterInternalCall<BitStream_Serializef>(&BitStream_Serializef_Impl);
    RegisterInternalCall<BitStream_INTERNAL_CALL_Serializeq>(&BitStream_INTERNAL_CALL_Serializeq_Impl);
    RegisterInternalCall<BitStream_INTERNAL_CALL_Serializev>(&BitStream_INTERNAL_CALL_Serializev_Impl);
    RegisterInternalCall<BitStream_INTERNAL_CALL_Serializen>(&BitStream_INTERNAL_CALL_Serializen_Impl);
    RegisterInternalCall<BitStream_get_isReading>(&BitStream_get_isReading_Impl);
    RegisterInternalCall<BitStream_get_isWriting>(&BitStream_get_isWriting_Impl);
    RegisterInternalCall<BitStream_Serialize>(&BitStream_Serialize_Impl);
    RegisterInternalCall<NetworkPlayer_Internal_GetIPAddress>(&NetworkPlayer_Internal_GetIPAddress_Impl);
    RegisterInternalCall<NetworkPlayer_Internal_GetPort>(&NetworkPlayer_Internal_GetPort_Impl);
    RegisterInternalCall<NetworkPlayer_Internal_GetGUID>(&NetworkPlayer_Internal_GetGUID_Impl);
    RegisterInternalCall<NetworkPlayer_Internal_GetExternalIP>(&NetworkPlayer_Internal_GetExternalIP_Impl);
    RegisterInternalCall<NetworkPlayer_Internal_GetExternalPort>(&NetworkPlayer_Internal_GetExternalPort_Impl);
    RegisterInternalCall<NetworkPlayer_Internal_GetLocalIP>(&NetworkPlayer_Internal_GetLocalIP_Impl);
    RegisterInternalCall<NetworkPlayer_Internal_GetLocalPort>(&NetworkPlayer_Internal_GetLocalPort_Impl);
    RegisterInternalCall<NetworkPlayer_Internal_GetPlayerIndex>(&NetworkPlayer_Internal_GetPlayerIndex_Impl);
    RegisterInternalCall<NetworkPlayer_Internal_GetLocalGUID>(&NetworkPlayer_Internal_GetLocalGUID_Impl);
}
