#pragma once

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

constexpr int kLoadProbeClassID = 9201;

// Records how it was loaded; when asked to, it dereferences its target while its own data is read.
class LoadProbe : public NamedObject
{
    TAVIX_DECLARE_OBJECT(LoadProbe, NamedObject)
    TAVIX_DECLARE_TRANSFER(LoadProbe)

public:
    LoadProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void OnAfterLoad(unsigned modeFlags) override
    {
        ++m_AfterLoadCalls;
        m_LastAfterLoadMode = static_cast<int>(modeFlags);
    }

    bool m_DereferenceOnRead = false;
    PPtr<Object> m_Target;
    // Not stored.
    bool m_TargetFoundOnRead = false;
    int m_AfterLoadCalls = 0;
    int m_LastAfterLoadMode = -1;
};

void RegisterSerializedFilesTestClasses();
