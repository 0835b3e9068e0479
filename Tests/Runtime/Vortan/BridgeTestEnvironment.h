#pragma once

#include "Runtime/Vortan/VortanManager.h"

namespace BridgeTests
{
// The manager the environment loads: assemblies "BridgeTests.dll" (index 0, the engine exception's
// image), "" (index 1), "TavixEngine.dll" (index 2) and "Missing.dll" (index 3).
VortanManager& TestManager();

// Puts a manager of its own into slot 5 for one test and the environment's back afterwards.
class ScopedVortanManager
{
public:
    ScopedVortanManager();
    ~ScopedVortanManager();
    ScopedVortanManager(const ScopedVortanManager&) = delete;
    ScopedVortanManager& operator=(const ScopedVortanManager&) = delete;

    VortanManager& operator*() const { return *m_Manager; }
    VortanManager* operator->() const { return m_Manager; }

private:
    VortanManager* m_Manager;
};
} // namespace BridgeTests
