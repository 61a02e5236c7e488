// Utilities: new random UUIDs.
#pragma once

#include <cstdint>

// Fills 16 bytes with a random (version 4) UUID from the system's random source. On failure
// the bytes are zero, an error is logged and false is answered.
bool GenerateUUID(uint8_t bytes[16]);
