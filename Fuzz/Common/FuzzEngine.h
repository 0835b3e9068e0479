#pragma once

// Engine start for fuzz targets: the memory manager, logging and the object registry come up once,
// before the first input. Log output is muted so that the fuzzer's own report stays readable.
void FuzzEngineInitialize();
