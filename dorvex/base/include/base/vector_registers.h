// The processor's vector registers keep the last bytes code moved through them (a password that was copied or
// hashed) until other code overwrites them; a thread started now inherits them, and the dynamic linker's first
// call of a function saves them on the stack. Wiping them after a secret went through keeps it out of memory.
#pragma once

namespace dorvex {

// Zeroes every vector register the processor has (x86-64: xmm, ymm, zmm 0-31); elsewhere does nothing.
void wipe_vector_registers();

}  // namespace dorvex
