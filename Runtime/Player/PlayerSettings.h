#pragma once

class PlayerSettings
{
public:
    int GetActiveColorSpace() const { return m_ActiveColorSpace; }

    int m_ActiveColorSpace = 0;
};

PlayerSettings* GetPlayerSettingsFromSlotTable();
