#pragma once

// The native class registration list: the message-argument pseudo types, then every engine class of
// the ClassID table (Runtime/Objects/ClassIDs.h), in the table's order. Bases need not come first: numbering (TypeRegistry::InitializeAllTypes)
// runs after the whole list. Runs once, at engine start, after the runtime's init callbacks created
// the registry (which registered Object) and before the types are numbered.
void RegisterAllNativeClasses();
