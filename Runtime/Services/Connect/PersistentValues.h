#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

class JsonTransferReader;
class JsonTransferWriter;

namespace TavixEngine::CloudWebService
{
class CloudServiceHandler;
}

namespace TavixEngine::Connect
{
// What the connect client keeps across runs: the last configuration's entity tag, the versions and
// device fingerprint last reported, whether the install event went out. Loaded on the scheduler's
// worker before the client runs, changed and stored on the main thread afterwards; no lock.
class BasePersistentValues
{
public:
    BasePersistentValues() = default;
    virtual ~BasePersistentValues() = default;

    // Everything but the two versions.
    virtual void Reset();
    // A member missing from the text leaves its field as it is.
    virtual void Read(JsonTransferReader& reader);
    virtual void Write(JsonTransferWriter& writer);

    core::string configEntityTag;
    core::string engineVersion;
    core::string applicationVersion;
    uint32_t appInfoHash = 0;
    bool appInstalled = false;

protected:
    template <class TransferFunction>
    void TransferBase(TransferFunction& transfer);
};

// The values the connect client uses: the base and the custom-event rate window.
class PersistentValues : public BasePersistentValues
{
public:
    // The file in the service folder, or the player preference without a persistent data folder.
    static constexpr const char* kFileName = "values";
    static constexpr const char* kPreferenceKey = "tavix.analytics_values";

    void Reset() override;
    void Read(JsonTransferReader& reader) override;
    void Write(JsonTransferWriter& writer) override;

    // Compact JSON of Write.
    core::string ToJson();
    // False for empty text; otherwise reads what parses (text that does not parse changes nothing).
    bool FromJson(const core::string& text);

    // With a persistent data directory the values live in the handler's file "values", else in the
    // player preference. A failed write is not reported: the next storage point writes them again.
    void Store(CloudWebService::CloudServiceHandler& handler, bool persistentDirectory);
    // A missing file or preference leaves the values as they are.
    void Load(CloudWebService::CloudServiceHandler& handler, bool persistentDirectory);

    int64_t customEventTimeMs = 0; // since the epoch: start of the one-hour window
    uint32_t customEventCount = 0;

private:
    template <class TransferFunction>
    void TransferOwn(TransferFunction& transfer);
};
} // namespace TavixEngine::Connect
