#pragma once

// The Windows, Direct3D 12 and DXGI headers of the back end, included first and in one place.
// Windows headers define macros over names the render interface uses (wingdi.h's TRANSPARENT,
// winspool.h's DeviceCapabilities): they are undefined here, before any render-interface header
// (the back end neither draws through GDI nor prints).
#include <windows.h>

#include <d3d12.h>
#include <dxgi1_6.h>
#include <dxguids.h>

#undef TRANSPARENT
#undef DeviceCapabilities

// Methods that return a record: the headers declare them returning it for MSVC and through an
// out-argument for other Windows compilers (the ABI differs). The back end calls them only here.
namespace rhi {

#if defined(_MSC_VER)
inline D3D12_CPU_DESCRIPTOR_HANDLE heap_cpu_start(ID3D12DescriptorHeap* heap) {
    return heap->GetCPUDescriptorHandleForHeapStart();
}
inline D3D12_GPU_DESCRIPTOR_HANDLE heap_gpu_start(ID3D12DescriptorHeap* heap) {
    return heap->GetGPUDescriptorHandleForHeapStart();
}
inline D3D12_RESOURCE_ALLOCATION_INFO allocation_info(ID3D12Device* device, const D3D12_RESOURCE_DESC& desc) {
    return device->GetResourceAllocationInfo(0, 1, &desc);
}
inline D3D12_HEAP_PROPERTIES custom_heap_properties(ID3D12Device* device, D3D12_HEAP_TYPE type) {
    return device->GetCustomHeapProperties(0, type);
}
#else
inline D3D12_CPU_DESCRIPTOR_HANDLE heap_cpu_start(ID3D12DescriptorHeap* heap) {
    D3D12_CPU_DESCRIPTOR_HANDLE handle{};
    heap->GetCPUDescriptorHandleForHeapStart(&handle);
    return handle;
}
inline D3D12_GPU_DESCRIPTOR_HANDLE heap_gpu_start(ID3D12DescriptorHeap* heap) {
    D3D12_GPU_DESCRIPTOR_HANDLE handle{};
    heap->GetGPUDescriptorHandleForHeapStart(&handle);
    return handle;
}
inline D3D12_RESOURCE_ALLOCATION_INFO allocation_info(ID3D12Device* device, const D3D12_RESOURCE_DESC& desc) {
    D3D12_RESOURCE_ALLOCATION_INFO info{};
    device->GetResourceAllocationInfo(&info, 0, 1, &desc);
    return info;
}
inline D3D12_HEAP_PROPERTIES custom_heap_properties(ID3D12Device* device, D3D12_HEAP_TYPE type) {
    D3D12_HEAP_PROPERTIES properties{};
    device->GetCustomHeapProperties(&properties, 0, type);
    return properties;
}
#endif

}  // namespace rhi
