#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/NamedObject.h"

// Text or bytes kept as an asset for scripts (VortanScript derives from it). m_Script holds arbitrary
// bytes, zero bytes included: its length is stored, never found by a terminator.
class TextAsset : public NamedObject
{
    TAVIX_DECLARE_OBJECT(TextAsset, NamedObject)
    TAVIX_DECLARE_TRANSFER(TextAsset)

public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Loading needs no further step (the base's is not run).
    void OnAfterLoad(unsigned /*modeFlags*/) override {}

    // Stores the text as the contents; the flag is not used. Always succeeds.
    virtual bool SetScriptText(const core::string& text, int flag);
    bool SetScriptText(const core::string& text) { return SetScriptText(text, 0); }
    const core::string& GetScriptText() const { return m_Script; }

    // The process-wide empty string: the stored source path is never handed out.
    virtual const core::string& GetPathName() const;
    const core::string& GetStoredPathName() const { return m_PathName; }
    void SetStoredPathName(const core::string& path) { m_PathName = path; }

protected:
    core::string m_PathName;
    core::string m_Script;
};
