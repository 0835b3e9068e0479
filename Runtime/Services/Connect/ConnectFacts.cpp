/*
 * Keeps one function pointer per kind of facts and calls it anew for every query, so nothing is
 * cached here. The record starts at its defaults, which stand wherever a source sets nothing.
 */
#include "Runtime/Services/Connect/ConnectFacts.h"

#include <atomic>

namespace TavixEngine::Connect
{
namespace
{
std::atomic<PlayerFactsSource> s_PlayerFacts{nullptr};
std::atomic<DeviceFactsSource> s_DeviceFacts{nullptr};
} // namespace

void SetPlayerFactsSource(PlayerFactsSource source)
{
    s_PlayerFacts.store(source);
}

void SetDeviceFactsSource(DeviceFactsSource source)
{
    s_DeviceFacts.store(source);
}

PlayerFacts GetPlayerFacts()
{
    PlayerFacts facts;
    // Loaded once into a local, so a source reset to null after the test cannot turn into a null
    // call.
    if (PlayerFactsSource source = s_PlayerFacts.load())
        source(facts);
    return facts;
}

DeviceFacts GetDeviceFacts()
{
    DeviceFacts facts;
    if (DeviceFactsSource source = s_DeviceFacts.load())
        source(facts);
    return facts;
}
} // namespace TavixEngine::Connect
