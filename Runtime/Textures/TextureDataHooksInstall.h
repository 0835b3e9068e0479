#pragma once

// Gives the graphics back-ends the textures subsystem's sizes, conversions and decoders
// (Runtime/GfxDevice/TextureDataHooks.h). Idempotent; main thread, before the first upload.
void InstallTextureDataHooks();
