#pragma once

#include <cstdint>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Networking/NetworkViewID.h"

// Who a script RPC goes to: the low two bits of the 3 mode bits of its parameter header; the third
// bit keeps the call in the server's buffer for players who join later.
enum RPCMode
{
    RPCModeServer = 0,
    RPCModeOthers = 1,
    RPCModeAll = 2,
    RPCModeTarget = 3,
    RPCModeBuffered = 4,
};

constexpr unsigned kRPCModeBits = 3;
constexpr int kRPCModeTargetMask = 3;

// The built-in calls every game peer takes beside the script RPCs.
inline constexpr const char* kNetworkInstantiateRPC = "__RPCNetworkInstantiate";
inline constexpr const char* kNetworkDestroyRPC = "__RPCNetworkDestroy";

// One call kept by a server for the players who connect later, in arrival order.
struct BufferedRPC
{
    core::string name;
    NetworkViewID viewID;
    int senderID = 0;
    int group = 0;
    BitStream stream; // the whole received parameter stream, header included
};

// The parameter header of a script RPC: the target view (compact), the mode bits, and for the target
// mode the forward flag with the player the server must forward the call to.
struct RPCHeader
{
    NetworkViewID viewID;
    int mode = RPCModeServer;
    bool forward = false;
    int targetPlayer = -1;

    // False when the view ID has no compact form.
    bool Write(BitStream& stream) const;
    // False on a stream too short for the header.
    bool Read(BitStream& stream);
};

struct RPCParameters;
// A stream holding exactly the parameter bits of a received call.
BitStream StreamOfRPCParameters(const RPCParameters& parameters);

// Appends the bits of from that are not read yet (from's read position moves to its end).
void CopyUnreadBits(BitStream& from, BitStream& to);
