#pragma once

#include <cstdint>

#include "rsp/vector_unit.hpp"

// The vector paths' tables: the vector operations and the audio microcode's block loops, once
// for the scalar path and once per instruction set that simd_paths.cpp compiles them for. Read
// only; each table lives for the whole process.
namespace rsp {

struct VectorOps {
    using Op = void (*)(RspVectorUnit& u, int vd, int vs, int vt, unsigned e);
    Op vmulf, vmacf, vmudl, vmudm, vmudn, vmudh, vmadm, vmadn, vmadh;
    Op vadd, vsub, vsubc, vand, vxor, vge, vcl;
    void (*vsar)(RspVectorUnit& u, int vd, AccSlice slice);
};

struct AudioKernels;  // audio_kernels.hpp

namespace scalar {
const VectorOps& vector_ops();
}  // namespace scalar

// Null where the instruction set is not compiled in (another processor family).
const VectorOps* sse41_vector_ops();
const VectorOps* avx2_vector_ops();
const AudioKernels* sse41_audio_kernels();
const AudioKernels* avx2_audio_kernels();

// The table of the path in use.
const VectorOps& active_vector_ops();

}  // namespace rsp
