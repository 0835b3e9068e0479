#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Objects/ScriptingTypes.h"

// The legacy networking's script calls: view identifiers, the bit stream of OnSerializeNetworkView
// (the managed BitStream holds its StatePacker at +16; unbound it raises NullReferenceException) and
// the player queries by player ID, on the network manager in slot 13 (without one: empty answers).
VORTAN_DECLARE_INTERNAL_CALL(NetworkViewID_INTERNAL_get_unassigned,
                             "TavixEngine.NetworkViewID::INTERNAL_get_unassigned(TavixEngine.NetworkViewID&)",
                             void(NetworkViewID& value))
VORTAN_DECLARE_INTERNAL_CALL(NetworkViewID_INTERNAL_CALL_Internal_IsMine,
                             "TavixEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine(TavixEngine.NetworkViewID&)",
                             bool(NetworkViewID& value))
VORTAN_DECLARE_INTERNAL_CALL(NetworkViewID_INTERNAL_CALL_Internal_GetOwner,
                             "TavixEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner(TavixEngine.NetworkViewID&,TavixEngine.NetworkPlayer&)",
                             void(NetworkViewID& value, int32_t& player))
VORTAN_DECLARE_INTERNAL_CALL(NetworkViewID_INTERNAL_CALL_Internal_GetString,
                             "TavixEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString(TavixEngine.NetworkViewID&)",
                             ScriptingString*(NetworkViewID& value))
VORTAN_DECLARE_INTERNAL_CALL(NetworkViewID_INTERNAL_CALL_Internal_Compare,
                             "TavixEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare(TavixEngine.NetworkViewID&,TavixEngine.NetworkViewID&)",
                             bool(NetworkViewID& a, NetworkViewID& b))

VORTAN_DECLARE_INTERNAL_CALL(NetworkView_INTERNAL_CALL_Find, "TavixEngine.NetworkView::INTERNAL_CALL_Find(TavixEngine.NetworkViewID&)",
                             ScriptingObject*(NetworkViewID& viewID))

VORTAN_DECLARE_INTERNAL_CALL(NetworkMessageInfo_NullNetworkView, "TavixEngine.NetworkMessageInfo::NullNetworkView()",
                             ScriptingObject*(void* self))

VORTAN_DECLARE_INTERNAL_CALL(BitStream_Serializeb, "TavixEngine.BitStream::Serializeb(System.Int32&)",
                             void(ScriptingObject* self, int32_t& value))
VORTAN_DECLARE_INTERNAL_CALL(BitStream_Serializec, "TavixEngine.BitStream::Serializec(System.Char&)",
                             void(ScriptingObject* self, uint16_t& value))
VORTAN_DECLARE_INTERNAL_CALL(BitStream_Serializes, "TavixEngine.BitStream::Serializes(System.Int16&)",
                             void(ScriptingObject* self, int16_t& value))
VORTAN_DECLARE_INTERNAL_CALL(BitStream_Serializei, "TavixEngine.BitStream::Serializei(System.Int32&)",
                             void(ScriptingObject* self, int32_t& value))
VORTAN_DECLARE_INTERNAL_CALL(BitStream_Serializef, "TavixEngine.BitStream::Serializef(System.Single&,System.Single)",
                             void(ScriptingObject* self, float& value, float maxDelta))
VORTAN_DECLARE_INTERNAL_CALL(BitStream_INTERNAL_CALL_Serializeq,
                             "TavixEngine.BitStream::INTERNAL_CALL_Serializeq(TavixEngine.BitStream,TavixEngine.Quaternion&,System.Single)",
                             void(ScriptingObject* self, Quaternionf& value, float maxDelta))
VORTAN_DECLARE_INTERNAL_CALL(BitStream_INTERNAL_CALL_Serializev,
                             "TavixEngine.BitStream::INTERNAL_CALL_Serializev(TavixEngine.BitStream,TavixEngine.Vector3&,System.Single)",
                             void(ScriptingObject* self, Vector3f& value, float maxDelta))
VORTAN_DECLARE_INTERNAL_CALL(BitStream_INTERNAL_CALL_Serializen,
                             "TavixEngine.BitStream::INTERNAL_CALL_Serializen(TavixEngine.BitStream,TavixEngine.NetworkViewID&)",
                             void(ScriptingObject* self, NetworkViewID& value))
VORTAN_DECLARE_INTERNAL_CALL(BitStream_get_isReading, "TavixEngine.BitStream::get_isReading()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(BitStream_get_isWriting, "TavixEngine.BitStream::get_isWriting()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(BitStream_Serialize, "TavixEngine.BitStream::Serialize(System.String&)",
                             void(ScriptingObject* self, ScriptingString*& value))

VORTAN_DECLARE_INTERNAL_CALL(NetworkPlayer_Internal_GetIPAddress, "TavixEngine.NetworkPlayer::Internal_GetIPAddress(System.Int32)",
                             ScriptingString*(int32_t index))
VORTAN_DECLARE_INTERNAL_CALL(NetworkPlayer_Internal_GetPort, "TavixEngine.NetworkPlayer::Internal_GetPort(System.Int32)",
                             int32_t(int32_t index))
VORTAN_DECLARE_INTERNAL_CALL(NetworkPlayer_Internal_GetGUID, "TavixEngine.NetworkPlayer::Internal_GetGUID(System.Int32)",
                             ScriptingString*(int32_t index))
VORTAN_DECLARE_INTERNAL_CALL(NetworkPlayer_Internal_GetExternalIP, "TavixEngine.NetworkPlayer::Internal_GetExternalIP()",
                             ScriptingString*())
VORTAN_DECLARE_INTERNAL_CALL(NetworkPlayer_Internal_GetExternalPort, "TavixEngine.NetworkPlayer::Internal_GetExternalPort()",
                             int32_t())
VORTAN_DECLARE_INTERNAL_CALL(NetworkPlayer_Internal_GetLocalIP, "TavixEngine.NetworkPlayer::Internal_GetLocalIP()",
                             ScriptingString*())
VORTAN_DECLARE_INTERNAL_CALL(NetworkPlayer_Internal_GetLocalPort, "TavixEngine.NetworkPlayer::Internal_GetLocalPort()",
                             int32_t())
VORTAN_DECLARE_INTERNAL_CALL(NetworkPlayer_Internal_GetPlayerIndex, "TavixEngine.NetworkPlayer::Internal_GetPlayerIndex()",
                             int32_t())
VORTAN_DECLARE_INTERNAL_CALL(NetworkPlayer_Internal_GetLocalGUID, "TavixEngine.NetworkPlayer::Internal_GetLocalGUID()",
                             ScriptingString*())
