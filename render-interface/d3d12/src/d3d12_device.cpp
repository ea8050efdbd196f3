// The interface, the device, the descriptor-heap allocators and the device's create_* forwarders.
#include <cstdio>

#include "d3d12_internal.hpp"
#include "platform/d3d12_declarations.hpp"
#include "platform/dynamic_library.hpp"
#include "platform/text_conversion.hpp"
#include "rhi/d3d12/d3d12_interface.hpp"

namespace rhi {

// HRESULT is a signed long, so the cast matches the unsigned type that %lX expects; E_FAIL prints
// as 0x80004005.
void print_d3d12_failure(const char* call, HRESULT result) {
    fprintf(stderr, "%s failed with error code 0x%lX.\n", call, static_cast<unsigned long>(result));
}

// wchar_t is 16 bits wide on Windows, which is what allows the reinterpretation as char16_t. The
// size is passed along, so the length does not depend on a terminating zero.
std::string utf16_to_utf8(const std::wstring& text) {
    return platform::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::wstring utf8_to_utf16(const std::string& text) {
    const std::u16string wide = platform::utf8_to_utf16(text);
    return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

// The function-local static runs the lambda once, on the first call, even when several threads
// arrive together. A failed load is not retried: later calls get the same entry, so its state has
// to be tested with loaded() before the pointers are used.
const D3D12Entry& d3d12_entry() {
    // The libraries stay open for the process; loaded from the system folder only.
    static const D3D12Entry entry = [] {
        D3D12Entry e;
        void* d3d12 = platform::open_system_library("d3d12.dll");
        void* dxgi = platform::open_system_library("dxgi.dll");
        e.createDevice =
            reinterpret_cast<decltype(&D3D12CreateDevice)>(platform::find_dynamic_symbol(d3d12, "D3D12CreateDevice"));
        e.serializeRootSignature = reinterpret_cast<decltype(&D3D12SerializeRootSignature)>(
            platform::find_dynamic_symbol(d3d12, "D3D12SerializeRootSignature"));
        e.createDXGIFactory2 = reinterpret_cast<HRESULT(WINAPI*)(UINT, REFIID, void**)>(
            platform::find_dynamic_symbol(dxgi, "CreateDXGIFactory2"));
        return e;
    }();
    return entry;
}

// ---------------------------------------------------------------------------------------------
// Interface.

namespace {
// Description is a fixed-size array; building the wstring from it stops at the first zero, so the
// unused tail does not get into the name. Both the listed names and the comparison with a
// preferred name go through here, which keeps them comparable.
std::string adapter_name(const DXGI_ADAPTER_DESC1& desc) { return utf16_to_utf8(std::wstring(desc.Description)); }
}  // namespace

// A constructor cannot return an error, so each early return leaves dxgiFactory null and
// create_d3d12_interface turns that into a null result.
D3D12Interface::D3D12Interface() {
    const D3D12Entry& entry = d3d12_entry();
    if (!entry.loaded()) {
        fprintf(stderr, "The Direct3D 12 and DXGI libraries could not be loaded from the system folder.\n");
        return;
    }
    HRESULT result = entry.createDXGIFactory2(0, __uuidof(IDXGIFactory4), reinterpret_cast<void**>(&dxgiFactory));
    if (FAILED(result)) {
        print_d3d12_failure("CreateDXGIFactory2", result);
        dxgiFactory = nullptr;
        return;
    }
    // IDXGIFactory5 is only needed for this one question. Where it is missing the interface still
    // works, and tearingSupported keeps its initial value. Both the call and the returned flag
    // must be positive, because a successful call may still answer FALSE.
    IDXGIFactory5* factory5 = nullptr;
    if (SUCCEEDED(dxgiFactory->QueryInterface(__uuidof(IDXGIFactory5), reinterpret_cast<void**>(&factory5)))) {
        BOOL allowTearing = FALSE;
        tearingSupported = SUCCEEDED(factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowTearing,
                                                                   sizeof(allowTearing))) &&
                           allowTearing;
        factory5->Release();
    }
    capabilities.shaderFormat = ShaderFormat::DXIL;
    IDXGIAdapter1* adapter = nullptr;
    // Names are listed without creating a device, so a listed adapter can still be turned down
    // later by probe_adapter. EnumAdapters1 hands out a reference on each round, which is released
    // whether or not the name was kept.
    for (UINT i = 0; dxgiFactory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; i++) {
        DXGI_ADAPTER_DESC1 desc{};
        if (SUCCEEDED(adapter->GetDesc1(&desc)) && !adapter_is_skipped(desc.Flags)) {
            deviceNames.push_back(adapter_name(desc));
        }
        release_com(adapter);
    }
}

D3D12Interface::~D3D12Interface() { release_com(dxgiFactory); }

// The device constructor signals failure by leaving d3d null; the half-built object is then
// destroyed here and the caller sees only null. An unknown or unusable preferred name is not a
// failure in itself, since the constructor falls back to its memory rule.
std::unique_ptr<RenderDevice> D3D12Interface::create_device(const std::string& preferredDeviceName) {
    auto device = std::make_unique<D3D12Device>(this, preferredDeviceName);
    if (device->d3d == nullptr) return nullptr;
    return device;
}

std::unique_ptr<RenderInterface> create_d3d12_interface() {
    auto renderInterface = std::make_unique<D3D12Interface>();
    if (renderInterface->dxgiFactory == nullptr) return nullptr;
    return renderInterface;
}

// ---------------------------------------------------------------------------------------------
// Descriptor-heap allocators.

D3D12DescriptorHeapAllocator::D3D12DescriptorHeapAllocator(D3D12Device* device, uint32_t capacity,
                                                           D3D12_DESCRIPTOR_HEAP_TYPE type)
    : capacity(capacity), device(device), ranges_(capacity) {
    // Shaders can only reach view and sampler heaps. Direct3D 12 does not accept the
    // shader-visible flag for render-target and depth-stencil heaps, so those are created without
    // it.
    const bool shaderVisible = type == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV || type == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER;
    D3D12_DESCRIPTOR_HEAP_DESC desc{};
    desc.Type = type;
    desc.NumDescriptors = capacity;
    desc.Flags = shaderVisible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
    const HRESULT result =
        device->d3d->CreateDescriptorHeap(&desc, __uuidof(ID3D12DescriptorHeap), reinterpret_cast<void**>(&heap));
    if (FAILED(result)) {
        device->note_failure("CreateDescriptorHeap", result);
        heap = nullptr;
        return;  // every allocation fails
    }
    // The distance between two descriptors depends on the heap type and the device, so it is asked
    // for here and not assumed.
    descriptorIncrement = device->d3d->GetDescriptorHandleIncrementSize(type);
    cpuStart = heap_cpu_start(heap);
    // A GPU start address exists only for shader-visible heaps, so get_gpu_handle_at is meaningful
    // only for the view and sampler allocators.
    if (shaderVisible) gpuStart = heap_gpu_start(heap);
}

D3D12DescriptorHeapAllocator::~D3D12DescriptorHeapAllocator() { release_com(heap); }

// Returns the index of the first descriptor of a range, not a handle. The heap pointer is set
// during construction, so it is tested before taking the lock; the mutex guards the range
// bookkeeping shared with free.
uint32_t D3D12DescriptorHeapAllocator::allocate(uint32_t count) {
    if (heap == nullptr) return kNoDescriptor;
    std::lock_guard lock(mutex_);
    return ranges_.allocate(count);
}

// Accepts the kNoDescriptor of a failed allocation and a zero count, so owners can release without
// checking. Otherwise offset and count should be those of the earlier allocate call.
void D3D12DescriptorHeapAllocator::free(uint32_t offset, uint32_t count) {
    if (offset == kNoDescriptor || count == 0) return;
    std::lock_guard lock(mutex_);
    ranges_.free(offset, count);
}

// The index is widened before the multiplication so that the product is not computed in 32 bits.
// With an increment of 32, index 3 lies 96 bytes after cpuStart. The index is not checked against
// capacity.
D3D12_CPU_DESCRIPTOR_HANDLE D3D12DescriptorHeapAllocator::get_cpu_handle_at(uint32_t index) const {
    return {cpuStart.ptr + SIZE_T{index} * descriptorIncrement};
}

D3D12_GPU_DESCRIPTOR_HANDLE D3D12DescriptorHeapAllocator::get_gpu_handle_at(uint32_t index) const {
    return {gpuStart.ptr + UINT64{index} * descriptorIncrement};
}

// ---------------------------------------------------------------------------------------------
// Device.

namespace {
// The zeroed fields matter: the standard heap types require the page property and memory pool to
// be UNKNOWN, which is zero.
D3D12_HEAP_PROPERTIES heap_properties(D3D12_HEAP_TYPE type) {
    D3D12_HEAP_PROPERTIES properties{};
    properties.Type = type;
    return properties;
}

// Holds the device as a plain pointer, with no destructor. Copying a probe therefore moves
// responsibility for one reference without counting it, and whoever drops a probe must release its
// device.
struct AdapterProbe {
    ID3D12Device* device = nullptr;
    uint32_t shaderModel = 0;
    bool samplePositions = false, regionResolve = false, raytracing = false, stateUpdate = false, uma = false;
};

// Creates the device of an adapter and reads its features; false (nothing held) when unusable.
bool probe_adapter(IDXGIAdapter1* adapter, const std::string& name, AdapterProbe& probe) {
    if (FAILED(d3d12_entry().createDevice(adapter, D3D_FEATURE_LEVEL_11_0, __uuidof(ID3D12Device),
                                          reinterpret_cast<void**>(&probe.device)))) {
        probe.device = nullptr;
        return false;
    }
    // The field is both input and output: it goes in as the highest model asked about and comes
    // back lowered to what the device supports. A device limited to 6.0 returns 6.0, one beyond
    // 6.3 still returns 6.3.
    D3D12_FEATURE_DATA_SHADER_MODEL model{D3D_SHADER_MODEL_6_3};
    const HRESULT modelResult = probe.device->CheckFeatureSupport(D3D12_FEATURE_SHADER_MODEL, &model, sizeof(model));
    if (!shader_model_is_usable(name, static_cast<uint32_t>(modelResult), model.HighestShaderModel)) {
        release_com(probe.device);
        return false;
    }
    // Zero records that the query itself failed, although shader_model_is_usable accepted the
    // adapter.
    probe.shaderModel = SUCCEEDED(modelResult) ? model.HighestShaderModel : 0;
    D3D12_FEATURE_DATA_D3D12_OPTIONS2 options2{};
    probe.regionResolve =
        SUCCEEDED(probe.device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS2, &options2, sizeof(options2)));
    // The tier is read only if the OPTIONS2 query succeeded, so regionResolve has to be set first.
    probe.samplePositions =
        probe.regionResolve && options2.ProgrammableSamplePositionsTier >= D3D12_PROGRAMMABLE_SAMPLE_POSITIONS_TIER_1;
    D3D12_FEATURE_DATA_D3D12_OPTIONS5 options5{};
    if (SUCCEEDED(probe.device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS5, &options5, sizeof(options5)))) {
        // Tiers are ordered, so a tier 1.1 device sets both flags and a tier 1.0 device sets only
        // raytracing.
        probe.raytracing = options5.RaytracingTier >= D3D12_RAYTRACING_TIER_1_0;
        probe.stateUpdate = options5.RaytracingTier >= D3D12_RAYTRACING_TIER_1_1;
    }
    D3D12_FEATURE_DATA_ARCHITECTURE1 architecture{};
    probe.uma = SUCCEEDED(probe.device->CheckFeatureSupport(D3D12_FEATURE_ARCHITECTURE1, &architecture,
                                                            sizeof(architecture))) &&
                architecture.UMA;
    return true;
}
}  // namespace

D3D12Device::D3D12Device(D3D12Interface* renderInterface, const std::string& preferredName)
    : renderInterface(renderInterface) {
    // 1. Adapter choice, in enumeration order, by the rule of choose_adapter.
    IDXGIFactory4* factory = renderInterface->dxgiFactory;
    AdapterProbe taken;
    uint64_t takenMemory = 0;
    IDXGIAdapter1* candidate = nullptr;
    for (UINT i = 0; factory->EnumAdapters1(i, &candidate) != DXGI_ERROR_NOT_FOUND; i++) {
        DXGI_ADAPTER_DESC1 desc{};
        AdapterProbe probe;
        const std::string name = SUCCEEDED(candidate->GetDesc1(&desc)) ? adapter_name(desc) : std::string();
        // The skip test comes first so that no device is created for an adapter that is ruled out
        // by its flags. When the probe fails it holds nothing, leaving only the candidate to
        // release.
        if (adapter_is_skipped(desc.Flags) || !probe_adapter(candidate, name, probe)) {
            release_com(candidate);
            continue;
        }
        // An empty preferred name matches nothing, not even an adapter whose description could not
        // be read and whose name is therefore empty too.
        const bool preferred = !preferredName.empty() && name == preferredName;
        // The first usable adapter is taken whatever its memory; later ones must have strictly
        // more, or be the preferred one. With 2 GB, 8 GB and 8 GB, the first is taken, the second
        // replaces it, and the third is released because a tie keeps the earlier adapter.
        if (adapter != nullptr && !preferred && desc.DedicatedVideoMemory <= takenMemory) {
            release_com(probe.device);
            release_com(candidate);
            continue;
        }
        release_com(taken.device);
        release_com(adapter);
        // The references held by probe and candidate pass to taken and adapter, after the previous
        // choice was released above. Clearing candidate marks that this loop no longer owns it.
        taken = probe;
        adapter = candidate;
        candidate = nullptr;
        takenMemory = desc.DedicatedVideoMemory;
        description.name = name;
        description.vendor = desc.VendorId;
        description.dedicatedVideoMemory = desc.DedicatedVideoMemory;
        LARGE_INTEGER version{};
        if (SUCCEEDED(adapter->CheckInterfaceSupport(__uuidof(IDXGIDevice), &version))) {
            description.driverVersion = static_cast<uint64_t>(version.QuadPart);
        }
        // A name match ends the search, so a later adapter with more memory cannot displace it. Of
        // several usable adapters with the same name, the first wins.
        if (preferred) break;
    }
    // Leaves d3d null, which create_device checks. Nothing below this point may run without a
    // device.
    if (adapter == nullptr) {
        fprintf(stderr, "Unable to create a D3D12 device with the required features.\n");
        return;
    }
    // Takes over the reference held by taken; the destructor releases it.
    d3d = taken.device;
    shaderModel = taken.shaderModel;
    capabilities.geometryShader = true;
    capabilities.sampleLocations = taken.samplePositions;
    capabilities.regionResolve = taken.regionResolve;
    capabilities.uma = capabilities.gpuUploadHeap = taken.uma;
    // Ray tracing needs both the reported tier and the ID3D12Device5 interface. State updates
    // additionally need tier 1.1 and ID3D12Device7. Each successful QueryInterface adds a
    // reference that the destructor gives back.
    if (taken.raytracing &&
        SUCCEEDED(d3d->QueryInterface(__uuidof(ID3D12Device5), reinterpret_cast<void**>(&d3d5)))) {
        capabilities.raytracing = true;
        capabilities.raytracingStateUpdate =
            taken.stateUpdate && SUCCEEDED(d3d->QueryInterface(__uuidof(ID3D12Device7), reinterpret_cast<void**>(&d3d7)));
    }
    gpuUploadHeapFallback = taken.uma;

    // 3. Memory placement of our own (default pools are not zeroed, multisampled textures
    //    are committed).
    defaultMemory = std::make_unique<D3D12MemoryAllocator>(d3d, heap_properties(D3D12_HEAP_TYPE_DEFAULT),
                                                           D3D12_HEAP_FLAG_NONE, 0, 0);
    uploadMemory = std::make_unique<D3D12MemoryAllocator>(d3d, heap_properties(D3D12_HEAP_TYPE_UPLOAD),
                                                          D3D12_HEAP_FLAG_NONE, 0, 0);
    readbackMemory = std::make_unique<D3D12MemoryAllocator>(d3d, heap_properties(D3D12_HEAP_TYPE_READBACK),
                                                            D3D12_HEAP_FLAG_NONE, 0, 0);
    gpuUploadMemory = std::make_unique<D3D12MemoryAllocator>(
        d3d, heap_properties(platform::d3d12_heap_type_gpu_upload), D3D12_HEAP_FLAG_NONE, 0, 0);

    // 4. The empty ray-tracing layouts.
    if (capabilities.raytracing) {
        // One description serves both layouts: it is switched to local only after the global one
        // has been built.
        PipelineLayoutDescription empty;
        rtDummyGlobalPipelineLayout = std::make_unique<D3D12PipelineLayout>(this, empty);
        empty.isLocal = true;
        rtDummyLocalPipelineLayout = std::make_unique<D3D12PipelineLayout>(this, empty);
    }

    // 5. Fixed capabilities and the four heaps.
    capabilities.descriptorIndexing = capabilities.scalarBlockLayout = capabilities.bufferDeviceAddress = true;
    capabilities.samplerMirrorClampToEdge = capabilities.presentWait = true;
    capabilities.displayTiming = false;
    capabilities.maxTextureSize = 16384;
    // The threshold is 512 MiB and is exclusive: an adapter with exactly 536870912 bytes of
    // dedicated memory does not prefer HDR.
    capabilities.preferHDR = description.dedicatedVideoMemory > 0x20000000;
    // The allocators use d3d in their constructors and report through note_failure, so they can
    // only be built once the device is set. A failed heap does not stop construction; its
    // allocator then returns kNoDescriptor.
    viewHeapAllocator =
        std::make_unique<D3D12DescriptorHeapAllocator>(this, 0x10000, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    samplerHeapAllocator = std::make_unique<D3D12DescriptorHeapAllocator>(this, 1024, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    colorTargetHeapAllocator =
        std::make_unique<D3D12DescriptorHeapAllocator>(this, 16384, D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    depthTargetHeapAllocator =
        std::make_unique<D3D12DescriptorHeapAllocator>(this, 16384, D3D12_DESCRIPTOR_HEAP_TYPE_DSV);

    // 6. The custom upload pool of UMA devices.
    if (gpuUploadHeapFallback) {
        PoolDescription pool;
        pool.heapType = HeapType::GPU_UPLOAD;
        customUploadPool = std::make_unique<D3D12Pool>(this, pool, true);
    }

    // 7. Timestamp frequency.
    D3D12CommandQueue queue(this, CommandListType::DIRECT);
    UINT64 frequency = 0;
    const HRESULT result = queue.d3d != nullptr ? queue.d3d->GetTimestampFrequency(&frequency) : E_FAIL;
    if (SUCCEEDED(result) && frequency != 0) {
        timestampFrequency = frequency;
    } else {
        fprintf(stderr, "GetTimestampFrequency failed with error code 0x%lX. Timestamps will be inaccurate.\n",
                static_cast<unsigned long>(result));
    }
}

// Members would otherwise be destroyed after this body, when the device has already been released.
// The explicit resets let everything built on the device go first, the upload pool ahead of the
// memory allocators. It also runs for a device whose constructor returned early, where the owning
// pointers are still empty.
D3D12Device::~D3D12Device() {
    viewHeapAllocator.reset();
    samplerHeapAllocator.reset();
    rtDummyGlobalPipelineLayout.reset();
    rtDummyLocalPipelineLayout.reset();
    customUploadPool.reset();
    colorTargetHeapAllocator.reset();
    depthTargetHeapAllocator.reset();
    defaultMemory.reset();
    uploadMemory.reset();
    readbackMemory.reset();
    gpuUploadMemory.reset();
    release_com(d3d7);
    release_com(d3d5);
    release_com(d3d);
    release_com(adapter);
}

// Heap types without a case of their own share the default memory. The allocators exist only if
// construction got past the adapter choice.
D3D12MemoryAllocator& D3D12Device::memory_for(HeapType heapType) {
    switch (heapType) {
        case HeapType::UPLOAD: return *uploadMemory;
        case HeapType::READBACK: return *readbackMemory;
        case HeapType::GPU_UPLOAD: return *gpuUploadMemory;
        default: return *defaultMemory;
    }
}

// An imitated removal takes precedence over the real state, so the rest of the code sees it as an
// ordinary loss. The acquire load pairs with the release store in imitate_removal. Without a
// device there is nothing to lose, hence S_OK.
HRESULT D3D12Device::removal_reason() const {
    if (imitatedRemoval.load(std::memory_order_acquire)) return DXGI_ERROR_DEVICE_REMOVED;
    return d3d != nullptr ? d3d->GetDeviceRemovedReason() : S_OK;
}

// The exchange makes one caller the first: if two threads notice the loss together, one gets true
// and prints, the other gets false and stays quiet.
bool D3D12Device::record_loss() const { return !lost.exchange(true, std::memory_order_acq_rel); }

namespace {
void print_loss(HRESULT reason) {
    fprintf(stderr, "The graphics device was lost (removal reason 0x%lX): nothing more is submitted to it.\n",
            static_cast<unsigned long>(reason));
}
}  // namespace

// Once recorded, a loss is permanent and is answered without asking the driver again. Until then
// each call queries the removal reason, so a loss can be discovered here even if no call has
// failed.
bool D3D12Device::is_device_lost() const {
    if (lost.load(std::memory_order_acquire)) return true;
    const HRESULT reason = removal_reason();
    if (reason == S_OK) return false;
    if (record_loss()) print_loss(reason);
    return true;
}

// Separates ordinary errors from the consequences of a lost device. With the device still present,
// each failure is printed. The first failure that reveals a loss prints the call and the removal
// reason; failures after that print nothing, since a lost device makes many calls fail.
void D3D12Device::note_failure(const char* call, HRESULT result) const {
    if (lost.load(std::memory_order_acquire)) return;
    const HRESULT reason = removal_reason();
    if (reason == S_OK) {
        print_d3d12_failure(call, result);
    } else if (record_loss()) {
        print_d3d12_failure(call, result);
        print_loss(reason);
    }
}

// Waits for the queue to finish before raising the flag, so work already submitted is complete
// when the device starts to count as removed. This blocks the calling thread. If the fence or the
// signal fails, the flag is raised without waiting. The loss itself is recorded later, by
// is_device_lost or note_failure.
void D3D12Device::imitate_removal(ID3D12CommandQueue* queue) {
    ID3D12Fence* idle = nullptr;
    if (SUCCEEDED(d3d->CreateFence(0, D3D12_FENCE_FLAG_NONE, __uuidof(ID3D12Fence), reinterpret_cast<void**>(&idle)))) {
        // A null event: the call returns once the queue has reached the value.
        if (SUCCEEDED(queue->Signal(idle, 1))) idle->SetEventOnCompletion(1, nullptr);
        release_com(idle);
    }
    imitatedRemoval.store(true, std::memory_order_release);
}

// Only leaves a request; the device is not lost until a submission acts on it. The cast is
// unchecked, so the device must come from this backend.
void lose_d3d12_device_at_next_submission(RenderDevice& device) {
    static_cast<D3D12Device&>(device).loseAtNextSubmit.store(true);
}

uint32_t D3D12Device::get_sample_counts(PixelFormat format) const {
    return sample_count_mask([this, format](uint32_t count) -> uint32_t {
        D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels{};
        levels.Format = static_cast<DXGI_FORMAT>(to_dxgi_format(format));
        levels.SampleCount = count;
        // A failed query and an unsupported sample count both end up as 0 quality levels, so the
        // mask does not need to tell them apart.
        if (FAILED(d3d->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels)))) {
            return 0;
        }
        return levels.NumQualityLevels;
    });
}

// This and the create functions below return an object even when the Direct3D call inside its
// constructor failed, so null is not their error signal. A queue, for example, shows it by a null
// d3d, as tested in the device constructor.
std::unique_ptr<RenderDescriptorSet> D3D12Device::create_descriptor_set(const DescriptorSetDescription& desc) {
    return std::make_unique<D3D12DescriptorSet>(this, desc);
}
std::unique_ptr<RenderShader> D3D12Device::create_shader(const void* data, uint64_t size, const char* entryPointName,
                                                         ShaderFormat format) {
    return std::make_unique<D3D12Shader>(this, data, size, entryPointName, format);
}
// The sampler gets no device pointer: it is built from the description alone.
std::unique_ptr<RenderSampler> D3D12Device::create_sampler(const SamplerDescription& desc) {
    return std::make_unique<D3D12Sampler>(desc);
}
std::unique_ptr<RenderPipeline> D3D12Device::create_compute_pipeline(const ComputePipelineDescription& desc) {
    return std::make_unique<D3D12ComputePipeline>(this, desc);
}
std::unique_ptr<RenderPipeline> D3D12Device::create_graphics_pipeline(const GraphicsPipelineDescription& desc) {
    return std::make_unique<D3D12GraphicsPipeline>(this, desc);
}
std::unique_ptr<RenderPipeline> D3D12Device::create_raytracing_pipeline(const RaytracingPipelineDescription& desc,
                                                                        const RenderPipeline* previousPipeline) {
    return std::make_unique<D3D12RaytracingPipeline>(this, desc, previousPipeline);
}
std::unique_ptr<RenderCommandQueue> D3D12Device::create_command_queue(CommandListType type) {
    return std::make_unique<D3D12CommandQueue>(this, type);
}
std::unique_ptr<RenderBuffer> D3D12Device::create_buffer(const BufferDescription& desc) {
    // Only GPU_UPLOAD buffers on a device with the fallback are placed in customUploadPool, which
    // exists under that same condition. Other buffers are given no pool.
    const bool custom = desc.heapType == HeapType::GPU_UPLOAD && gpuUploadHeapFallback;
    return std::make_unique<D3D12Buffer>(this, custom ? customUploadPool.get() : nullptr, desc);
}
std::unique_ptr<RenderTexture> D3D12Device::create_texture(const TextureDescription& desc) {
    return std::make_unique<D3D12Texture>(this, nullptr, desc);
}
// Records a range of an existing buffer and allocates no GPU memory; offset and size are taken as
// given, without a check against the buffer.
std::unique_ptr<RenderAccelerationStructure> D3D12Device::create_acceleration_structure(
    const AccelerationStructureDescription& desc) {
    auto structure = std::make_unique<D3D12AccelerationStructure>();
    structure->device = this;
    structure->buffer = desc.buffer.ref;
    structure->offset = desc.buffer.offset;
    structure->size = desc.size;
    structure->type = desc.type;
    return structure;
}
// Passes the same fallback flag that decided whether customUploadPool was created, so pools made
// by callers follow the same rule on UMA devices.
std::unique_ptr<RenderPool> D3D12Device::create_pool(const PoolDescription& desc) {
    return std::make_unique<D3D12Pool>(this, desc, gpuUploadHeapFallback);
}
std::unique_ptr<RenderPipelineLayout> D3D12Device::create_pipeline_layout(const PipelineLayoutDescription& desc) {
    return std::make_unique<D3D12PipelineLayout>(this, desc);
}
std::unique_ptr<RenderCommandFence> D3D12Device::create_command_fence() {
    return std::make_unique<D3D12CommandFence>(this);
}
std::unique_ptr<RenderCommandSemaphore> D3D12Device::create_command_semaphore() {
    return std::make_unique<D3D12CommandSemaphore>(this);
}
std::unique_ptr<RenderFramebuffer> D3D12Device::create_framebuffer(const FramebufferDescription& desc) {
    return std::make_unique<D3D12Framebuffer>(this, desc);
}
std::unique_ptr<RenderQueryPool> D3D12Device::create_query_pool(uint32_t queryCount) {
    return std::make_unique<D3D12QueryPool>(this, queryCount);
}

}  // namespace rhi
