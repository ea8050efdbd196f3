// The vector paths of x86 processors: the same lane code compiled once for SSE4.1 and once for
// AVX2, each in a namespace and a target region of its own, so that the program runs on any
// x86-64 processor and vector_path() picks the best one at run time. Every header is included
// before the first region: nothing outside a region is compiled for its instruction set.
#include "simd_paths.hpp"

#include <cstdint>

#include "audio_kernels.hpp"
#include "recomp/rsp_tasks.hpp"
#include "rsp/vector_unit.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse4.1"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse4.1")
#endif
namespace rsp::sse41 {
#include "vector_lanes.inl"
#include "audio_kernels.inl"
}  // namespace rsp::sse41
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace rsp::avx2 {
#include "vector_lanes.inl"
#include "audio_kernels.inl"
}  // namespace rsp::avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace rsp {
const VectorOps* sse41_vector_ops() { return &sse41::vector_ops(); }
const VectorOps* avx2_vector_ops() { return &avx2::vector_ops(); }
const AudioKernels* sse41_audio_kernels() { return &sse41::audio_kernels(); }
const AudioKernels* avx2_audio_kernels() { return &avx2::audio_kernels(); }
}  // namespace rsp

#else

namespace rsp {
const VectorOps* sse41_vector_ops() { return nullptr; }
const VectorOps* avx2_vector_ops() { return nullptr; }
const AudioKernels* sse41_audio_kernels() { return nullptr; }
const AudioKernels* avx2_audio_kernels() { return nullptr; }
}  // namespace rsp

#endif
