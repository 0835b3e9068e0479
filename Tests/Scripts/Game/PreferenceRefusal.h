#pragma once

// While set, the player preferences refuse every integer store, as a full disk would; the game
// suites' environment puts the refusal in front of the engine's store.
namespace GameTests
{
inline bool g_RefusePreferenceStores = false;

// Sets the refusal for the scope.
class RefusedPreferenceStores
{
public:
    RefusedPreferenceStores() { g_RefusePreferenceStores = true; }
    ~RefusedPreferenceStores() { g_RefusePreferenceStores = false; }
    RefusedPreferenceStores(const RefusedPreferenceStores&) = delete;
    RefusedPreferenceStores& operator=(const RefusedPreferenceStores&) = delete;
};
} // namespace GameTests
