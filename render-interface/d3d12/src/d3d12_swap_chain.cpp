// The flip-model swap chain. Used by one thread (the present thread).
#include "d3d12_internal.hpp"

namespace rhi {

namespace {
// The window handle travels as an integer in RenderWindow, so it is widened to pointer size before
// it becomes an HWND.
HWND hwnd_of(const RenderWindow& window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window.window)); }
}  // namespace

// Any failure returns early, before textures are made. When d3d is null, present, resize and
// acquire_texture return false, and while textures is empty get_texture gives null for every
// index.
D3D12SwapChain::D3D12SwapChain(D3D12CommandQueue* commandQueue, const SwapChainDescription& desc)
    : window(desc.window),
      format(desc.format),
      textureCount(desc.textureCount),
      presentWait(desc.presentWait),
      maxFrameLatency(desc.maxFrameLatency),
      commandQueue(commandQueue),
      dxgiFormat(to_dxgi_format(desc.format)),
      swapChainFlags(swap_chain_flags(commandQueue->device->renderInterface->tearingSupported)) {
    read_client_size();
    if (commandQueue->d3d == nullptr) return;
    DXGI_SWAP_CHAIN_DESC1 chain{};
    chain.Width = width;
    chain.Height = height;
    chain.Format = static_cast<DXGI_FORMAT>(dxgiFormat);
    // Flip-model swap chains do not accept multisampled buffers, so the count must stay 1.
    chain.SampleDesc.Count = 1;
    chain.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    chain.BufferCount = textureCount;
    chain.Scaling = DXGI_SCALING_STRETCH;
    chain.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    chain.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    // The same flags go to ResizeBuffers later, because DXGI does not let a resize add or remove
    // the tearing and waitable-object flags.
    chain.Flags = swapChainFlags;
    IDXGIFactory4* factory = commandQueue->device->renderInterface->dxgiFactory;
    IDXGISwapChain1* chain1 = nullptr;
    // For Direct3D 12 the first argument is the command queue, not the device; presents are queued
    // on it.
    HRESULT result = factory->CreateSwapChainForHwnd(commandQueue->d3d, hwnd_of(window), &chain, nullptr, nullptr, &chain1);
    if (FAILED(result)) {
        commandQueue->device->note_failure("CreateSwapChainForHwnd", result);
        return;
    }
    // GetCurrentBackBufferIndex needs the IDXGISwapChain3 interface. The first pointer is released
    // whether or not the query works.
    result = chain1->QueryInterface(__uuidof(IDXGISwapChain3), reinterpret_cast<void**>(&d3d));
    release_com(chain1);
    if (FAILED(result)) {
        commandQueue->device->note_failure("QueryInterface", result);
        d3d = nullptr;
        return;
    }
    result = factory->MakeWindowAssociation(hwnd_of(window), DXGI_MWA_NO_ALT_ENTER);
    if (FAILED(result)) {
        commandQueue->device->note_failure("MakeWindowAssociation", result);
        release_com(d3d);
        return;
    }
    d3d->SetMaximumFrameLatency(maxFrameLatency);
    // The handle belongs to the caller of this method, so the destructor closes it.
    waitableObject = d3d->GetFrameLatencyWaitableObject();
    for (uint32_t i = 0; i < textureCount; i++) {
        auto texture = std::make_unique<D3D12Texture>();
        texture->device = commandQueue->device;
        // The swap chain drops the buffer references itself, in resize and in the destructor. The
        // texture objects are made once and refilled after a resize, so pointers from get_texture
        // last as long as the swap chain.
        texture->ownsResource = false;
        texture->desc.dimension = TextureDimension::TEXTURE_2D;
        texture->desc.format = format;
        texture->desc.depth = texture->desc.mipLevels = texture->desc.arraySize = 1;
        texture->desc.flags = TextureFlag::RENDER_TARGET;
        textures.push_back(std::move(texture));
    }
    take_buffers();
}

D3D12SwapChain::~D3D12SwapChain() {
    for (auto& texture : textures) release_com(texture->d3d);
    release_com(d3d);
    if (waitableObject != nullptr) CloseHandle(waitableObject);
}

// Overwrites width and height even when it returns false; a failed query counts as 0 by 0.
bool D3D12SwapChain::read_client_size() {
    RECT rect{};
    if (!GetClientRect(hwnd_of(window), &rect)) rect = {};
    width = static_cast<uint32_t>(rect.right - rect.left);
    height = static_cast<uint32_t>(rect.bottom - rect.top);
    return width != 0 && height != 0;
}

void D3D12SwapChain::take_buffers() {
    for (uint32_t i = 0; i < textures.size(); i++) {
        D3D12Texture& texture = *textures[i];
        if (FAILED(d3d->GetBuffer(i, __uuidof(ID3D12Resource), reinterpret_cast<void**>(&texture.d3d)))) {
            texture.d3d = nullptr;
        }
        texture.desc.width = width;
        texture.desc.height = height;
        // In Direct3D 12 the common state and the present state have the same value, so fresh
        // buffers start out presentable.
        texture.resourceState = d3d12_value::STATE_COMMON;
        texture.layout = TextureLayout::PRESENT;
    }
}

// The index and the semaphores are ignored: DXGI presents the current back buffer, and order comes
// from the queue.
bool D3D12SwapChain::present(uint32_t, RenderCommandSemaphore* const*, uint32_t) {
    D3D12Device* device = commandQueue->device;
    if (d3d == nullptr || device->is_device_lost()) return false;
    const PresentParameters parameters = present_parameters(vsyncEnabled, presentWait, swapChainFlags);
    const HRESULT result = d3d->Present(parameters.syncInterval, parameters.flags);
    // A failure is said only when it comes from a removal (through the query): a present refused
    // for another reason is not news every frame.
    if (FAILED(result)) device->is_device_lost();
    return SUCCEEDED(result);
}

void D3D12SwapChain::wait() {
    // No present signals the waitable object of a lost device's swap chain any more.
    if (waitableObject != nullptr && !commandQueue->device->is_device_lost()) WaitForSingleObject(waitableObject, INFINITE);
}

bool D3D12SwapChain::resize() {
    if (commandQueue->device->is_device_lost()) return false;
    // The zero size is stored before the return, so needs_resize then compares 0 with 0 and stays
    // false until the window has a size again.
    if (!read_client_size() || d3d == nullptr) return false;  // a minimised window keeps its buffers
    // ResizeBuffers fails while any buffer reference is held, so all are released first. Nothing
    // here waits for the GPU: its work on the buffers must be finished before the call.
    for (auto& texture : textures) release_com(texture->d3d);
    // The zeros and DXGI_FORMAT_UNKNOWN keep the buffer count and format and take the size from
    // the window's client area.
    const HRESULT result = d3d->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, swapChainFlags);
    if (FAILED(result)) {
        commandQueue->device->note_failure("ResizeBuffers", result);
        return false;
    }
    take_buffers();
    return true;
}

bool D3D12SwapChain::needs_resize() const {
    if (d3d == nullptr) return true;
    RECT rect{};
    if (!GetClientRect(hwnd_of(window), &rect)) return true;
    return static_cast<uint32_t>(rect.right - rect.left) != width || static_cast<uint32_t>(rect.bottom - rect.top) != height;
}

RenderTexture* D3D12SwapChain::get_texture(uint32_t textureIndex) {
    return textureIndex < textures.size() ? textures[textureIndex].get() : nullptr;
}

// Neither blocks nor signals the semaphore; pacing is done in wait().
bool D3D12SwapChain::acquire_texture(RenderCommandSemaphore*, uint32_t* textureIndex) {
    if (d3d == nullptr || textureIndex == nullptr || commandQueue->device->is_device_lost()) return false;
    *textureIndex = d3d->GetCurrentBackBufferIndex();
    return true;
}

}  // namespace rhi
