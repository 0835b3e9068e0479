#pragma once

// For module sources only: instantiates a module's Transfer for the six back-ends and JSON.
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

#define TAVIX_INSTANTIATE_MODULE_TRANSFER_FOR(Class, Backend) template void Class::Transfer(Backend& transfer);
#define TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(Class)                       \
    TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_MODULE_TRANSFER_FOR, Class)       \
    template void Class::Transfer(JsonTransferReader& transfer);                \
    template void Class::Transfer(JsonTransferWriter& transfer);
