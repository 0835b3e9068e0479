#pragma once

#include <cstddef>
#include <new>

#include "Platform/GIKit/GIKitLights.h"
#include "Platform/GIKit/GIKitTypes.h"

// Commands carry every change from the application's thread to the worker. The update manager
// copies each into its command buffer (CopyTo) and runs the copy on the worker.
namespace GIKit
{
class Worker;
class BaseSystem;
class BaseProbeSet;

class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(Worker& worker) const = 0;
    virtual size_t GetSize() const = 0;
    virtual Command* CopyTo(void* memory) const = 0;
};

template <class Derived>
class CopyableCommand : public Command
{
public:
    size_t GetSize() const override { return sizeof(Derived); }
    Command* CopyTo(void* memory) const override { return new (memory) Derived(static_cast<const Derived&>(*this)); }
};

// Finds the target by GUID among the worker's systems or probe sets and calls the setter.
template <class Target, class Value>
class SetParameterCommand : public CopyableCommand<SetParameterCommand<Target, Value>>
{
public:
    using Setter = void (Target::*)(Value);
    SetParameterCommand(GeoGuid guid, Setter setter, Value value) : m_Guid(guid), m_Setter(setter), m_Value(value) {}
    void Execute(Worker& worker) const override;

private:
    GeoGuid m_Guid;
    Setter m_Setter;
    Value m_Value;
};

template <class Light>
class UpdateLightCommandGeneric : public CopyableCommand<UpdateLightCommandGeneric<Light>>
{
public:
    UpdateLightCommandGeneric(GeoGuid guid, const Light& light) : m_Guid(guid), m_Light(light) {}
    void Execute(Worker& worker) const override;

private:
    GeoGuid m_Guid;
    Light m_Light;
};

// Any copyable callable as a command: the manager's own bookkeeping commands.
template <class Function>
class FunctionCommand : public CopyableCommand<FunctionCommand<Function>>
{
public:
    explicit FunctionCommand(Function function) : m_Function(function) {}
    void Execute(Worker& worker) const override { m_Function(worker); }

private:
    Function m_Function;
};
} // namespace GIKit
