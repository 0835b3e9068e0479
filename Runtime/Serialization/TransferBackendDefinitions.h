#pragma once

// The complete back-ends named by TAVIX_TRANSFER_BACKENDS, for the sources that instantiate
// transfers (TAVIX_IMPLEMENT_TRANSFER).
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
