#pragma once

// The least of the Direct3D 12 interface that the back end needs and the cross toolchain's
// headers do not declare. Windows builds only; empty elsewhere.
#ifdef _WIN32
#include <d3d12.h>

namespace platform {

// The heap type of GPU memory that the CPU writes directly (D3D12_HEAP_TYPE_GPU_UPLOAD).
constexpr D3D12_HEAP_TYPE d3d12_heap_type_gpu_upload = static_cast<D3D12_HEAP_TYPE>(5);

}  // namespace platform
#endif
