#pragma once

// The raster shader cache: specialised raster pipelines built in the background and found by the
// digest of their RenderParams, with the uber shader that draws until they exist.
//
// Threads and locks:
//   request         the Gfx Thread (the flush); known-set lock, then queue lock (never both)
//   find            the recording threads (workload thread, Gfx Thread); map lock. The shader
//                   returned stays alive until clear() or destruction, which the owner calls only
//                   while nothing records.
//   workers         "Opal Shader" threads owned by the cache, started by the constructor and
//                   joined by the destructor; queue lock while taking work, map lock to store.
//   setupUber, discardQueue, waitForQueue, clear, uber()
//                   the application's set-up thread. setupUber replaces the uber shader and the
//                   parsed modules, which workers read: call it only after discardQueue, as the
//                   sample-count change does (discardQueue, clear, setupUber).
//   abandonUber     any thread (a quit); uber lock, which setupUber takes to replace the shader.
// A build that fails (the compiler's error, or no pipeline) is reported once on standard error,
// stores nothing and keeps its key known, so it is not requested again until clear().

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "opal/raster_pipelines.hpp"
#include "opal/render_params.hpp"
#include "opal/shader_compiler.hpp"
#include "opal/shader_library.hpp"

namespace Opal {

class RasterShaderCache {
public:
    // The worker and uber thread counts the application passes for `hardwareThreads`.
    static std::uint32_t workerCountFor(std::uint32_t hardwareThreads);
    static std::uint32_t uberThreadCountFor(std::uint32_t hardwareThreads);

    RasterShaderCache(std::uint32_t workerCount, std::uint32_t uberThreadCount);
    virtual ~RasterShaderCache();
    RasterShaderCache(const RasterShaderCache&) = delete;
    RasterShaderCache& operator=(const RasterShaderCache&) = delete;

    // Creates the uber shader (its compile threads run until the caller joins it through uber())
    // and, on SPIR-V devices, parses the specialisable modules. False when the modules do not
    // parse (specialised shaders are then never built; the uber shader still draws).
    bool setupUber(rhi::RenderDevice& device, rhi::ShaderFormat format, const ShaderLibrary& library,
                   const Multisampling& multisampling);

    void request(const RenderParams& params);
    // The specialised shader of the parameters, or null while it is not built (or its build
    // failed). With setFindWaitsForBuilds(true), a find of a shader not built yet first waits
    // until every request made before it has been built or has failed (for runs that compare
    // pictures: the uber shader draws only what no specialised shader can). Set it before the
    // first find; the Application sets it at set-up.
    RasterShader* find(const RenderParams& params) const;
    void setFindWaitsForBuilds(bool wait) { findWaitsForBuilds = wait; }
    std::uint32_t shaderCount() const;
    // Requests waiting for a worker.
    std::uint32_t queuedCount() const;
    // Drops the queued requests and returns once every worker is waiting for work.
    void discardQueue();
    // Returns once the queue is empty and every worker is waiting for work (every request made
    // before the call has been built or has failed).
    void waitForQueue() const;
    void clear();

    UberRasterShader* uber() const { return uberShader.get(); }
    // A quit: the uber pipelines not begun are not built, in this uber shader and in any that a
    // later setupUber creates, so that the first frame's wait for them (and the quit behind it)
    // ends once the ones being built are done. The frame then draws nothing with the missing ones.
    void abandonUber();

protected:
    // One build on a worker; null or a thrown std::exception is a failed build.
    virtual std::unique_ptr<RasterShader> buildShader(const RenderParams& params);
    // Stops and joins the workers; a subclass that overrides buildShader calls it first in its
    // destructor.
    void stopWorkers();

private:
    void workerThread(std::uint32_t index);

    rhi::RenderDevice* device = nullptr;
    rhi::ShaderFormat shaderFormat = rhi::ShaderFormat::NONE;
    Multisampling multisampling;
    bool highPrecisionColor = false;
    bool descriptorIndexing = false;
    bool modulesParsed = false;
    bool findWaitsForBuilds = false;
    std::unique_ptr<UberRasterShader> uberShader;  // replaced under uberMutex
    std::mutex uberMutex;
    bool uberAbandoned = false;  // under uberMutex
    std::unique_ptr<RasterSpecializableModules> modules;
    std::unique_ptr<ShaderCompiler> compiler;

    std::mutex knownMutex;
    std::unordered_set<std::uint64_t> known;

    mutable std::mutex queueMutex;
    std::condition_variable queueChanged;
    mutable std::condition_variable workersIdle;
    std::deque<RenderParams> queue;
    int busyCount = 0;  // workers not waiting on the queue

    mutable std::mutex mapMutex;
    std::unordered_map<std::uint64_t, std::unique_ptr<RasterShader>> shaders;

    struct Worker {
        std::atomic<bool> running{false};
        std::thread thread;
    };
    std::vector<std::unique_ptr<Worker>> workers;
    std::uint32_t uberThreadCount = 1;
};

}  // namespace Opal
