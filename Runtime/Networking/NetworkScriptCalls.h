#pragma once

#include <cstdint>

#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/ScriptingTypes.h"

class BitStream;
class Object;
class StatePacker;
class VortanBehaviour;

// The script side of network views: RPC methods found and run with parameters decoded by their
// declared types, OnSerializeNetworkView with a script BitStream bound to the packer, and
// OnNetworkInstantiate.

enum FindRPCResult
{
    kRPCMethodError = -1,
    kRPCMethodNotHere = 0,
    kRPCMethodFound = 1,
};

// 1 with the method (it carries the RPC attribute), 0 when the script has no method of that name,
// -1 (logged with the view's id) when it has one without the attribute or the script is missing.
int FindRPCMethod(VortanBehaviour& behaviour, const char* name, const NetworkView& view, ScriptingMethod*& method);
// Decodes the parameters by their declared types from stream and runs method; false when they do not
// match (logged with logContext's id) or the method threw (logged with the behaviour's id).
bool InvokeRPCMethod(VortanBehaviour& behaviour, ScriptingMethod* method, BitStream& stream, const NetworkMessageInfo& info,
                     const Object* logContext);
// For a script: true, having run its OnSerializeNetworkView when it has one (active, with its
// instance); false when observed is no script.
bool SerializeScriptState(Object& observed, StatePacker& packer, const NetworkMessageInfo& info);
// The message info of a received call: seconds from the kit's milliseconds (0: none, -1), the
// sender's player ID.
NetworkMessageInfo MakeMessageInfo(const NetAddress& sender, const NetworkViewID& viewID, uint64_t timestamp);
