/*
 * Builds specialised raster shaders in the background and keeps them by the hash of their render
 * parameters, beside the uber shader it owns. request() queues a parameter set once, worker
 * threads build it, and find() looks it up. queueMutex covers the queue, the busy count and the
 * run flags; known, the shader map and the uber pointer's replacement have a mutex each.
 * setupUber() has to come before requests, since builds take their device and layout from it.
 */
#include "opal/raster_shader_cache.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "opal/color_conversions.hpp"
#include "opal/raster_pipeline_layout.hpp"
#include "platform/thread.hpp"

namespace Opal {

// Half the hardware threads, but at least one: 8 gives 4, 3 gives 1, and 0, which the standard
// library may report, gives 1.
std::uint32_t RasterShaderCache::workerCountFor(std::uint32_t hardwareThreads) {
    return hardwareThreads < 2 ? 1 : hardwareThreads / 2;
}

std::uint32_t RasterShaderCache::uberThreadCountFor(std::uint32_t hardwareThreads) {
    // Leaves two threads free where it can: 8 gives 6, 4 gives 2, 3 gives 1.
    return hardwareThreads > 3 ? hardwareThreads - 2 : 1;
}

RasterShaderCache::RasterShaderCache(std::uint32_t workerCount, std::uint32_t uberThreads)
    : compiler(std::make_unique<ShaderCompiler>()), uberThreadCount(std::max(1u, uberThreads)) {
    const std::uint32_t count = std::max(1u, workerCount);
    // Workers count as busy until they first reach the queue, where each takes itself off.
    busyCount = static_cast<int>(count);
    workers.reserve(count);
    // All entries exist before a thread starts, because workerThread indexes the vector without a
    // lock.
    for (std::uint32_t i = 0; i < count; i++) {
        workers.push_back(std::make_unique<Worker>());
        workers.back()->running = true;
    }
    try {
        for (std::uint32_t i = 0; i < count; i++) {
            workers[i]->thread = std::thread(&RasterShaderCache::workerThread, this, i);
        }
    } catch (...) {
        stopWorkers();
        throw;
    }
}

RasterShaderCache::~RasterShaderCache() { stopWorkers(); }

void RasterShaderCache::stopWorkers() {
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // Cleared under the queue's mutex so that a worker between its check and its sleep cannot
        // miss the wake-up.
        for (auto& worker : workers) worker->running = false;
    }
    queueChanged.notify_all();
    for (auto& worker : workers) {
        if (worker->thread.joinable()) worker->thread.join();
    }
}

bool RasterShaderCache::setupUber(rhi::RenderDevice& renderDevice, rhi::ShaderFormat format,
                                  const ShaderLibrary& library, const Multisampling& samples) {
    // Workers read these members without a lock, so the queue must be empty and the workers idle
    // during this call.
    device = &renderDevice;
    shaderFormat = format;
    multisampling = samples;
    std::unique_ptr<UberRasterShader> previous;
    {
        std::lock_guard<std::mutex> lock(uberMutex);
        previous = std::move(uberShader);
    }
    previous.reset();  // joins its compile threads, outside the lock that a quit takes
    auto created = std::make_unique<UberRasterShader>(renderDevice, format, samples, library, uberThreadCount);
    {
        std::lock_guard<std::mutex> lock(uberMutex);
        // The flag outlives the object it was raised on: a quit during construction still reaches
        // the new uber shader.
        if (uberAbandoned) created->abandon();
        uberShader = std::move(created);
    }
    highPrecisionColor = library.highPrecisionColor;
    descriptorIndexing = rasterTexturesIndexed(renderDevice.get_capabilities());
    modulesParsed = true;
    if (format == rhi::ShaderFormat::SPIRV) {
        modules = std::make_unique<RasterSpecializableModules>();
        modulesParsed = modules->parse(descriptorIndexing);
    }
    return modulesParsed;
}

void RasterShaderCache::abandonUber() {
    std::lock_guard<std::mutex> lock(uberMutex);
    uberAbandoned = true;
    if (uberShader != nullptr) uberShader->abandon();
}

void RasterShaderCache::request(const RenderParams& params) {
    const std::uint64_t hash = shaderKeyHash(params);
    {
        std::lock_guard<std::mutex> lock(knownMutex);
        // A hash stays known after a failed build too, so that set is not tried again until
        // clear().
        if (!known.insert(hash).second) return;
    }
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        queue.push_back(params);
    }
    queueChanged.notify_all();
}

RasterShader* RasterShaderCache::find(const RenderParams& params) const {
    const std::uint64_t hash = shaderKeyHash(params);
    const auto built = [&]() -> RasterShader* {
        std::lock_guard<std::mutex> lock(mapMutex);
        const auto it = shaders.find(hash);
        return it == shaders.end() ? nullptr : it->second.get();
    };
    RasterShader* shader = built();
    if (shader != nullptr || !findWaitsForBuilds) return shader;
    // Waits for the whole queue, not just this shader; the second lookup can still give null if
    // the build failed or was not requested.
    waitForQueue();
    return built();
}

std::uint32_t RasterShaderCache::shaderCount() const {
    std::lock_guard<std::mutex> lock(mapMutex);
    return static_cast<std::uint32_t>(shaders.size());
}

std::uint32_t RasterShaderCache::queuedCount() const {
    std::lock_guard<std::mutex> lock(queueMutex);
    return static_cast<std::uint32_t>(queue.size());
}

void RasterShaderCache::discardQueue() {
    std::unique_lock<std::mutex> lock(queueMutex);
    // Dropped requests remain in known, so request() ignores them until clear(). Builds already
    // running are waited for, since they would still add to the map.
    queue.clear();
    workersIdle.wait(lock, [this] { return busyCount <= 0; });
}

void RasterShaderCache::waitForQueue() const {
    std::unique_lock<std::mutex> lock(queueMutex);
    workersIdle.wait(lock, [this] { return queue.empty() && busyCount <= 0; });
}

void RasterShaderCache::clear() {
    {
        std::lock_guard<std::mutex> lock(mapMutex);
        // Destroys the shaders, so pointers handed out by find() end here.
        shaders.clear();
    }
    std::lock_guard<std::mutex> lock(knownMutex);
    known.clear();
}

std::unique_ptr<RasterShader> RasterShaderCache::buildShader(const RenderParams& params) {
    if (device == nullptr || uberShader == nullptr || uberShader->layout() == nullptr || !modulesParsed) {
        return nullptr;
    }
    // build() takes a reference; the empty set serves formats other than SPIR-V, whose branches do
    // not read it.
    static const RasterSpecializableModules kNoModules;
    return RasterShader::build(*device, params, *uberShader->layout(), shaderFormat, multisampling, *compiler,
                               modules != nullptr ? *modules : kNoModules, descriptorIndexing);
}

// "Opal Shader" worker `index`: takes requests from the front of the queue until stopped.
void RasterShaderCache::workerThread(std::uint32_t index) {
    platform::set_current_thread_name("Opal Shader");
    Worker& self = *workers[index];
    while (true) {
        RenderParams params;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            // Count and queue change under one lock, and a woken worker is busy again before it
            // pops, so waitForQueue() cannot return while a taken request is still unbuilt.
            busyCount--;
            if (busyCount <= 0) workersIdle.notify_all();
            queueChanged.wait(lock, [&] { return !self.running || !queue.empty(); });
            busyCount++;
            // Stop is checked before the queue, so requests still waiting are left unbuilt.
            if (!self.running) return;
            params = queue.front();
            queue.pop_front();
        }
        const std::uint64_t hash = shaderKeyHash(params);
        std::unique_ptr<RasterShader> shader;
        try {
            shader = buildShader(params);
            if (shader == nullptr) {
                fprintf(stderr, "Opal Shader: no pipeline for the raster shader %016llX.\n",
                        static_cast<unsigned long long>(hash));
            }
        } catch (const std::exception& error) {
            // Caught here so that one failed build does not end the worker; an exception leaving
            // the thread would end the process.
            fprintf(stderr, "Opal Shader: raster shader %016llX failed: %s\n", static_cast<unsigned long long>(hash),
                    error.what());
        }
        if (shader != nullptr) {
            std::lock_guard<std::mutex> lock(mapMutex);
            shaders[hash] = std::move(shader);
        }
    }
}

}  // namespace Opal
