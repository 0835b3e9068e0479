#include "Runtime/Services/ConnectServiceSettings.h"

void TavixAnalyticsSettings::Reset()
{
    const TavixAnalyticsSettings defaults;
    m_Enabled = defaults.m_Enabled;
    m_InitializeOnStartup = defaults.m_InitializeOnStartup;
    m_TestMode = defaults.m_TestMode;
}

void TavixAdsSettings::Reset()
{
    const TavixAdsSettings defaults;
    m_Enabled = defaults.m_Enabled;
    m_EnabledPlatforms = defaults.m_EnabledPlatforms;
    m_InitializeOnStartup = defaults.m_InitializeOnStartup;
    m_TestMode = defaults.m_TestMode;
    m_IosGameId = defaults.m_IosGameId;
    m_AndroidGameId = defaults.m_AndroidGameId;
}
