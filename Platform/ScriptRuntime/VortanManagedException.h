#pragma once

#include "Platform/ScriptRuntime/VortanTypes.h"

// The C++ exception that carries a managed exception while the stack unwinds. It keeps its object in
// one traced cell, since the C++ runtime allocates thrown objects in memory the collector does not scan.
class VortanManagedException
{
public:
    explicit VortanManagedException(System::Exception* exception);
    VortanManagedException(const VortanManagedException& other);
    VortanManagedException& operator=(const VortanManagedException&) = delete;
    ~VortanManagedException();

    System::Exception* Object() const { return *m_Root; }

private:
    System::Exception** m_Root;
};
