/*
 * Zeroes the vector registers on x86-64, picking at run time the widest register set the processor
 * has; on other targets it does nothing.
 */
#include "base/vector_registers.h"

namespace dorvex {

#if defined(__x86_64__)
namespace {

__attribute__((target("avx512f"))) void wipe_with_avx512() {
  // vzeroall clears registers 0 to 15 in full; registers 16 to 31 exist only with AVX-512 and are
  // cleared below.
  __builtin_ia32_vzeroall();
  // Xoring a register with itself zeroes it; the clobbers stop the compiler from keeping values in
  // these registers across the statement.
  asm volatile(
      "vpxord %%zmm16, %%zmm16, %%zmm16\n vpxord %%zmm17, %%zmm17, %%zmm17\n"
      "vpxord %%zmm18, %%zmm18, %%zmm18\n vpxord %%zmm19, %%zmm19, %%zmm19\n"
      "vpxord %%zmm20, %%zmm20, %%zmm20\n vpxord %%zmm21, %%zmm21, %%zmm21\n"
      "vpxord %%zmm22, %%zmm22, %%zmm22\n vpxord %%zmm23, %%zmm23, %%zmm23\n"
      "vpxord %%zmm24, %%zmm24, %%zmm24\n vpxord %%zmm25, %%zmm25, %%zmm25\n"
      "vpxord %%zmm26, %%zmm26, %%zmm26\n vpxord %%zmm27, %%zmm27, %%zmm27\n"
      "vpxord %%zmm28, %%zmm28, %%zmm28\n vpxord %%zmm29, %%zmm29, %%zmm29\n"
      "vpxord %%zmm30, %%zmm30, %%zmm30\n vpxord %%zmm31, %%zmm31, %%zmm31\n" ::
          : "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24", "xmm25", "xmm26",
            "xmm27", "xmm28", "xmm29", "xmm30", "xmm31");
}

__attribute__((target("avx"))) void wipe_with_avx() { __builtin_ia32_vzeroall(); }

void wipe_with_sse() {
  // Without AVX only the 128-bit xmm0 to xmm15 exist, so pxor reaches all of them.
  asm volatile(
      "pxor %%xmm0, %%xmm0\n pxor %%xmm1, %%xmm1\n pxor %%xmm2, %%xmm2\n pxor %%xmm3, %%xmm3\n"
      "pxor %%xmm4, %%xmm4\n pxor %%xmm5, %%xmm5\n pxor %%xmm6, %%xmm6\n pxor %%xmm7, %%xmm7\n"
      "pxor %%xmm8, %%xmm8\n pxor %%xmm9, %%xmm9\n pxor %%xmm10, %%xmm10\n pxor %%xmm11, %%xmm11\n"
      "pxor %%xmm12, %%xmm12\n pxor %%xmm13, %%xmm13\n pxor %%xmm14, %%xmm14\n pxor %%xmm15, %%xmm15\n" ::
          : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
            "xmm12", "xmm13", "xmm14", "xmm15");
}

}  // namespace

void wipe_vector_registers() {
  // The widest set is tried first, since a narrower wipe leaves upper bits or upper registers
  // untouched.
  if (__builtin_cpu_supports("avx512f")) return wipe_with_avx512();
  if (__builtin_cpu_supports("avx")) return wipe_with_avx();
  wipe_with_sse();
}
#else
void wipe_vector_registers() {}
#endif

}  // namespace dorvex
