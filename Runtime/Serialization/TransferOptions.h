#pragma once

#include <cstdint>

// The options word every transfer back-end carries first; each bit belongs to the code that tests it.
using TransferOptions = uint32_t;
