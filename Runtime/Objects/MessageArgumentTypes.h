#pragma once

#include <cstdint>

#include "Runtime/Objects/TypeRecord.h"

// The pseudo types that name the argument types of engine messages. They have no base, no factory
// and no size; numbering makes each a root of its own after Object's tree.
enum MessageArgumentClassID : int32_t
{
    kMessageArgumentInt = 100000,
    kMessageArgumentBool = 100001,
    kMessageArgumentFloat = 100002,
    kMessageArgumentVortanObject = 100003,
    kMessageArgumentCollision = 100004,
    kMessageArgumentVector3f = 100005,
    kMessageArgumentRootMotionData = 100006,
    kMessageArgumentCollision2D = 100007,
    kMessageArgumentAudioMixerLiveUpdateFloat = 100008,
    kMessageArgumentAudioMixerLiveUpdateBool = 100009,
    kMessageArgumentPolygon2D = 100010,
    kMessageArgumentVoid = 100011,
};

constexpr int kMessageArgumentTypeCount = 12;

// The record of a pseudo type (static storage; filled once RegisterMessageArgumentTypes ran). Null for
// any other id.
const TypeRecord* MessageArgumentType(int32_t classID);

// Registers the twelve pseudo types with the process registry; first entry of the class
// registration list.
void RegisterMessageArgumentTypes();
