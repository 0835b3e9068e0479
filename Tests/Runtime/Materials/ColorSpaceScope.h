/*
 * Swaps the player settings slot on construction and puts the earlier pointer back on destruction,
 * so nested scopes must end in reverse order.
 */
#pragma once

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/PlayerSettings.h"

// Installs player settings with the given colour space for the scope's life.
class ColorSpaceScope
{
public:
    explicit ColorSpaceScope(int colorSpace) : m_Previous(GetPlayerSettingsFromSlotTable())
    {
        m_Settings = NewObject<PlayerSettings>();
        m_Settings->m_ActiveColorSpace = colorSpace;
        SetManagerBySlot(kPlayerSettingsSlot, m_Settings);
    }
    ~ColorSpaceScope()
    {
        // Restored before the destroy, so the slot never points at freed settings.
        SetManagerBySlot(kPlayerSettingsSlot, m_Previous);
        DestroyAndFreeObject(m_Settings);
    }
    // A copy would destroy the same settings twice.
    ColorSpaceScope(const ColorSpaceScope&) = delete;
    ColorSpaceScope& operator=(const ColorSpaceScope&) = delete;

private:
    PlayerSettings* m_Previous;
    PlayerSettings* m_Settings;
};
