#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

class TavixConnectSettings;

// One online service's switches inside TavixConnectSettings. Each record's Transfer lists its stored
// fields in their stored order.
class BaseConnectSettings
{
public:
    BaseConnectSettings() = default;
    virtual ~BaseConnectSettings() = default;
    virtual void SetOwner(TavixConnectSettings* owner) { m_Owner = owner; }
    virtual void Reset() = 0;
    virtual void Cleanup() {}

    TavixConnectSettings* GetOwner() const { return m_Owner; }

private:
    TavixConnectSettings* m_Owner = nullptr;
};

class CrashReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    // The URL stays.
    void Reset() override { m_Enabled = false; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    core::string m_EventUrl;
};

class TavixPurchasingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "TavixPurchasingSettings"; }
    void Reset() override { m_Enabled = m_TestMode = false; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    bool m_TestMode = false;
};

class TavixAnalyticsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "TavixAnalyticsSettings"; }
    // The three switches to their defaults; the URLs stay.
    void Reset() override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
};

class TavixAdsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "TavixAdsSettings"; }
    static constexpr uint32_t kAllPlatforms = 0xFFFFFFFFu;
    void Reset() override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    uint32_t m_EnabledPlatforms = kAllPlatforms;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_IosGameId;
    core::string m_AndroidGameId;
};
