#pragma once

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

// The base of every client operation (Client/*.cpp): a command when its flag is set (S serializing,
// T threaded, T|S either), else the same slot of the back-end with the client's objects replaced by
// the back-end's objects they hold.
#define TAVIX_CLIENT_DIRECT_WHEN(direct, command) \
    if (direct)                                   \
    {                                             \
        if (m_Device != nullptr)                  \
            command;                              \
        return;                                   \
    }
#define TAVIX_CLIENT_FORWARD_OR(command) TAVIX_CLIENT_DIRECT_WHEN(!m_Serializing, command)
#define TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(command) TAVIX_CLIENT_DIRECT_WHEN(!m_Threaded, command)
#define TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(command) TAVIX_CLIENT_DIRECT_WHEN(!m_Threaded && !m_Serializing, command)
