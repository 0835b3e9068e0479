#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Tests/Scripts/Support/SupportUiEnvironment.h"

namespace
{
// With the audio components' handlers, so sources hear their game objects.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(
    new SupportUiEnvironment({&AudioSource::RegisterMessageHandlers, &AudioListener::RegisterMessageHandlers}));
} // namespace
