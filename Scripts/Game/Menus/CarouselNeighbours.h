#pragma once

#include <cstdint>

// The carousel's neighbour fixes, one list for the chapter menu and the level-select menu: items past
// the ends of the level range go invisible, the first locked ones stay faint. The tests run in this
// order, each on its own, later ones overriding earlier ones; the unlocked tests come last.
namespace Game::CarouselNeighbours
{
// Children of the carousel by the level they show (i = the current level).
constexpr int32_t kPreviousItem = 0;       // i - 1
constexpr int32_t kNextItem = 1;           // i + 1
constexpr int32_t kSecondPreviousItem = 2; // i - 2
constexpr int32_t kSecondNextItem = 3;     // i + 2
constexpr int32_t kCentreItem = 4;         // i
constexpr int32_t kItems = 5;
// What the side items show at rest; the fixes then hide or dim some.
constexpr float kNeighbourAlpha = 0.4f;
constexpr float kMissingAlpha = 0.0f;
constexpr float kLockedAlpha = 0.05f;

// setAlpha(child, alpha) for each fix that applies. The chapter menu dims only the next item at the
// unlocked level; the level-select menu dims the second next one too (lockedDimsSecondNext).
template <class SetAlpha>
void Apply(int32_t index, int32_t lastLevel, int32_t unlockedLevel, bool lockedDimsSecondNext, SetAlpha setAlpha)
{
    if (index == 0)
    {
        setAlpha(kPreviousItem, kMissingAlpha);
        setAlpha(kSecondPreviousItem, kMissingAlpha);
    }
    if (index == 1)
        setAlpha(kSecondPreviousItem, kMissingAlpha);
    if (index == lastLevel)
    {
        setAlpha(kNextItem, kMissingAlpha);
        setAlpha(kSecondNextItem, kMissingAlpha);
    }
    if (index == lastLevel - 1)
        setAlpha(kSecondNextItem, kMissingAlpha);
    if (index == unlockedLevel)
    {
        setAlpha(kNextItem, kLockedAlpha);
        if (lockedDimsSecondNext)
            setAlpha(kSecondNextItem, kLockedAlpha);
    }
    if (index == unlockedLevel - 1)
        setAlpha(kSecondNextItem, kLockedAlpha);
}
} // namespace Game::CarouselNeighbours
