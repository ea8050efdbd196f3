// The Vulkan interface (loader, instance, device names).
#include <cstdio>
#include <cstring>

#include "platform/dynamic_library.hpp"
#include "vulkan_internal.hpp"

namespace rhi {

namespace {

#if defined(_WIN32)
const char* const platform_loader_library = "vulkan-1.dll";
#else
// The versioned name is the one a runtime-only install provides; the plain libvulkan.so usually
// comes with development packages.
const char* const platform_loader_library = "libvulkan.so.1";
#endif
const char* const validation_layer_name = "VK_LAYER_KHRONOS_validation";

// Process-wide extension sets, filled during static initialisation.
// Vectors keep a fixed iteration order; lookups are by exact string.
const std::vector<std::string> required_instance_extensions = {VK_KHR_SURFACE_EXTENSION_NAME,
                                                               window_surface_extension};
// Names listed here are enabled when the loader reports them and skipped silently otherwise,
// unlike the required ones, whose absence stops construction.
const std::vector<std::string> optional_instance_extensions = {};

// Receives the messenger's messages, with userData pointing at the owning interface's options
// member. It can run during any Vulkan call, on the thread that made it, so a messageCallback has
// to tolerate that.
VKAPI_ATTR VkBool32 VKAPI_CALL debug_messenger_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                        VkDebugUtilsMessageTypeFlagsEXT,
                                                        const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                        void* userData) {
    const VulkanInterfaceOptions* options = static_cast<const VulkanInterfaceOptions*>(userData);
    VulkanMessageSeverity level = VulkanMessageSeverity::VERBOSE;
    // Tested from most to least severe, so a mask with several bits takes the strongest level;
    // VERBOSE remains when none of the three bits is set.
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
        level = VulkanMessageSeverity::ERROR;
    } else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        level = VulkanMessageSeverity::WARNING;
    } else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT) {
        level = VulkanMessageSeverity::INFO;
    }
    // A null data or pMessage becomes an empty string, so neither the callback nor the %s below is
    // handed a null pointer.
    const char* message = data != nullptr && data->pMessage != nullptr ? data->pMessage : "";
    // A caller's callback gets each message unfiltered and replaces the stderr output. The level
    // threshold applies only to the fallback, and it relies on the enumerators rising with
    // severity.
    if (options != nullptr && options->messageCallback != nullptr) {
        options->messageCallback(level, message, options->messageUserData);
    } else if (level >= VulkanMessageSeverity::WARNING) {
        fprintf(stderr, "Vulkan validation: %s\n", message);
    }
    // VK_FALSE lets the Vulkan call that triggered the message carry on; VK_TRUE would ask the
    // layer to abort it.
    return VK_FALSE;
}

}  // namespace

void print_vulkan_failure(const char* call, VkResult result) {
    // The cast shows negative results as 32-bit two's complement: VK_ERROR_INITIALIZATION_FAILED
    // is -3 and prints as 0xFFFFFFFD.
    fprintf(stderr, "%s failed with error code 0x%X.\n", call, static_cast<uint32_t>(result));
}

void report_unmapped_operation_once(const char* operation, std::atomic<bool>& said) {
#ifndef NDEBUG
    // exchange sets the flag and returns its old value in one atomic step, so when several threads
    // arrive together only the one that read false prints.
    if (!said.exchange(true)) fprintf(stderr, "%s does nothing on the Vulkan back end.\n", operation);
#else
    (void)operation;
    (void)said;
#endif
}

// Failure is signalled through the handle rather than an exception: each early return leaves
// instance null, which is_valid() reports and create_vulkan_interface turns into a null pointer.
// The parameter has its own name so that options in the body means the member copy, whose address
// is handed to the messenger below.
VulkanInterface::VulkanInterface(const VulkanInterfaceOptions& interfaceOptions) : options(interfaceOptions) {
    // 1-2. Open the loader and fetch vkGetInstanceProcAddr; volk fetches the global commands.
    const char* libraryName = options.loaderLibrary != nullptr ? options.loaderLibrary : platform_loader_library;
    // The system's loader comes from the system folder only; a loader named by the caller is
    // opened as named. The library stays open for the process.
    void* library = options.loaderLibrary != nullptr ? platform::open_dynamic_library(libraryName)
                                                     : platform::open_system_library(libraryName);
    PFN_vkGetInstanceProcAddr getInstanceProcAddr =
        library != nullptr
            ? reinterpret_cast<PFN_vkGetInstanceProcAddr>(platform::find_dynamic_symbol(library, "vkGetInstanceProcAddr"))
            : nullptr;
    // A library that did not open and a library without the symbol both arrive here as null.
    if (getInstanceProcAddr == nullptr) {
        print_vulkan_failure("volkInitialize", VK_ERROR_INITIALIZATION_FAILED);
        return;
    }
    // Has to come before the first vk call, because volk's function pointers are null until it has
    // run.
    volkInitializeCustom(getInstanceProcAddr);

    // 3. API version.
    uint32_t loaderVersion = 0;
    // A Vulkan 1.0 loader does not export this command, so the pointer may be null; in that case
    // the version stays 0 and the result VK_SUCCESS.
    const bool enumerateAvailable = vkEnumerateInstanceVersion != nullptr;
    const VkResult versionResult = enumerateAvailable ? vkEnumerateInstanceVersion(&loaderVersion) : VK_SUCCESS;
    uint32_t apiVersion = 0;
    if (!choose_instance_api_version(enumerateAvailable, versionResult, loaderVersion, apiVersion)) return;

    // 4-5. Extension negotiation.
    uint32_t extensionCount = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &extensionCount, nullptr);
    std::vector<VkExtensionProperties> available(extensionCount);
    vkEnumerateInstanceExtensionProperties(nullptr, &extensionCount, available.data());
    // Works as a checklist: names are struck off as the loader reports them, and whatever is left
    // at the end is missing. With two required names and one reported, one remains and
    // construction stops.
    std::vector<std::string> missing = required_instance_extensions;
    std::vector<std::string> enabledOptional;
    bool debugUtilsAvailable = false;
    for (const VkExtensionProperties& extension : available) {
        for (auto it = missing.begin(); it != missing.end(); ++it) {
            if (*it == extension.extensionName) {
                missing.erase(it);
                // erase invalidates the iterator, so the loop has to stop here.
                break;
            }
        }
        if (contains(optional_instance_extensions, extension.extensionName)) {
            enabledOptional.emplace_back(extension.extensionName);
        }
        // Noted whether or not validation was asked for; it is only consulted in the validation
        // block.
        if (strcmp(extension.extensionName, VK_EXT_DEBUG_UTILS_EXTENSION_NAME) == 0) debugUtilsAvailable = true;
    }
    if (!missing.empty()) {
        for (const std::string& name : missing) fprintf(stderr, "Missing required extension: %s.\n", name.c_str());
        fprintf(stderr, "Unable to create instance. Required extensions are missing.\n");
        return;
    }

    // Holds bare pointers into the strings of required_instance_extensions and enabledOptional, so
    // neither vector may change before vkCreateInstance has read them.
    std::vector<const char*> extensionNames;
    for (const std::string& name : required_instance_extensions) extensionNames.push_back(name.c_str());
    for (const std::string& name : enabledOptional) extensionNames.push_back(name.c_str());

    // Validation (tools and tests only): the layer and debug utils.
    std::vector<const char*> layerNames;
    bool validationFeaturesAvailable = false;
    if (options.validation) {
        uint32_t layerCount = 0;
        vkEnumerateInstanceLayerProperties(&layerCount, nullptr);
        std::vector<VkLayerProperties> layers(layerCount);
        vkEnumerateInstanceLayerProperties(&layerCount, layers.data());
        bool layerAvailable = false;
        for (const VkLayerProperties& layer : layers) {
            if (strcmp(layer.layerName, validation_layer_name) == 0) layerAvailable = true;
        }
        // Asking for validation makes it mandatory: construction fails rather than continuing
        // without the checks.
        if (!layerAvailable || !debugUtilsAvailable) {
            fprintf(stderr, "Validation was asked for, but %s or %s is not available.\n", validation_layer_name,
                    VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
            return;
        }
        layerNames.push_back(validation_layer_name);
        extensionNames.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        // Nested in the validation block, so synchronizationValidation has no effect unless
        // validation is set too.
        if (options.synchronizationValidation) {
            uint32_t count = 0;
            // Passing the layer's name lists the extensions the layer itself provides; the earlier
            // query with nullptr does not cover those of a layer that is not implicitly enabled.
            vkEnumerateInstanceExtensionProperties(validation_layer_name, &count, nullptr);
            std::vector<VkExtensionProperties> layerExtensions(count);
            vkEnumerateInstanceExtensionProperties(validation_layer_name, &count, layerExtensions.data());
            for (const VkExtensionProperties& extension : layerExtensions) {
                if (strcmp(extension.extensionName, VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME) == 0) {
                    validationFeaturesAvailable = true;
                }
            }
            if (!validationFeaturesAvailable) {
                fprintf(stderr, "Synchronization validation was asked for, but %s is not available.\n",
                        VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);
                return;
            }
            extensionNames.push_back(VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);
        }
    }

    // 6. The instance.
    appInfo = {VK_STRUCTURE_TYPE_APPLICATION_INFO};
    appInfo.pApplicationName = "rhi";
    appInfo.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
    appInfo.pEngineName = "rhi";
    appInfo.engineVersion = VK_MAKE_VERSION(1, 0, 0);
    appInfo.apiVersion = apiVersion;

    VkDebugUtilsMessengerCreateInfoEXT messengerInfo = {VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messengerInfo.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                    VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messengerInfo.pfnUserCallback = debug_messenger_callback;
    // The driver side keeps this pointer for as long as the messenger exists, so the interface
    // must stay at one address; the factory allocates it on the heap and hands out only the
    // pointer.
    messengerInfo.pUserData = &options;

    VkInstanceCreateInfo createInfo = {VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    createInfo.pApplicationInfo = &appInfo;
    createInfo.enabledExtensionCount = static_cast<uint32_t>(extensionNames.size());
    createInfo.ppEnabledExtensionNames = extensionNames.data();
    createInfo.enabledLayerCount = static_cast<uint32_t>(layerNames.size());
    createInfo.ppEnabledLayerNames = layerNames.empty() ? nullptr : layerNames.data();
    // Chaining the messenger's description here covers messages from vkCreateInstance and
    // vkDestroyInstance, which a separate messenger object cannot report.
    if (options.validation) createInfo.pNext = &messengerInfo;
    const VkValidationFeatureEnableEXT enabledFeatures[] = {VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT};
    VkValidationFeaturesEXT validationFeatures = {VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
    if (validationFeaturesAvailable) {
        validationFeatures.enabledValidationFeatureCount = 1;
        validationFeatures.pEnabledValidationFeatures = enabledFeatures;
        // Extends the chain to createInfo, messengerInfo, validationFeatures. The flag is set only
        // under options.validation, so messengerInfo is then already linked in.
        messengerInfo.pNext = &validationFeatures;
    }

    VkResult result = vkCreateInstance(&createInfo, nullptr, &instance);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateInstance", result);
        // Resets the handle so that is_valid() reports the failure and the destructor destroys
        // nothing.
        instance = VK_NULL_HANDLE;
        return;
    }

    // 7. Every instance- and device-level entry point through this instance.
    volkLoadInstance(instance);

    if (options.validation) {
        // The validation features belong to the instance's creation; the messenger takes no chain.
        messengerInfo.pNext = nullptr;
        // Callable only after volkLoadInstance has fetched it. A failure is printed but not fatal:
        // the interface stays valid without this messenger.
        result = vkCreateDebugUtilsMessengerEXT(instance, &messengerInfo, nullptr, &messenger);
        if (result != VK_SUCCESS) print_vulkan_failure("vkCreateDebugUtilsMessengerEXT", result);
    }

    // 8. Capabilities.
    capabilities.shaderFormat = ShaderFormat::SPIRV;

    // 9. Device names.
    uint32_t deviceCount = 0;
    vkEnumeratePhysicalDevices(instance, &deviceCount, nullptr);
    std::vector<VkPhysicalDevice> physicalDevices(deviceCount);
    vkEnumeratePhysicalDevices(instance, &deviceCount, physicalDevices.data());
    for (VkPhysicalDevice physicalDevice : physicalDevices) {
        VkPhysicalDeviceProperties properties = {};
        vkGetPhysicalDeviceProperties(physicalDevice, &properties);
        // Core device types run from OTHER (0) to CPU (4), so software devices are listed too and
        // only values above 4 are left out.
        if (properties.deviceType <= VK_PHYSICAL_DEVICE_TYPE_CPU) deviceNames.emplace_back(properties.deviceName);
    }
}

VulkanInterface::~VulkanInterface() {
    if (instance != VK_NULL_HANDLE) {
        // The messenger is a child of the instance and has to go first; it is null when validation
        // was off. The options it points to outlive both calls, since members are destroyed after
        // this body.
        if (messenger != VK_NULL_HANDLE) vkDestroyDebugUtilsMessengerEXT(instance, messenger, nullptr);
        vkDestroyInstance(instance, nullptr);
    }
}

// The device is given a pointer to this interface and is created from its instance, so it must be
// destroyed before the interface.
std::unique_ptr<RenderDevice> VulkanInterface::create_device(const std::string& preferredDeviceName) {
    auto device = std::make_unique<VulkanDevice>(this, preferredDeviceName);
    // A device whose constructor left its handle null is destroyed on this return, and the caller
    // sees only the null pointer.
    if (!device->is_valid()) return nullptr;
    return device;
}

std::unique_ptr<RenderInterface> create_vulkan_interface() { return create_vulkan_interface(VulkanInterfaceOptions()); }

void lose_vulkan_device_at_next_submission(RenderDevice& device) {
    // The cast is unchecked, so the device must come from this back end. The flag is atomic and
    // can be set while another thread submits.
    static_cast<VulkanDevice&>(device).loseAtNextSubmit.store(true);
}

std::unique_ptr<RenderInterface> create_vulkan_interface(const VulkanInterfaceOptions& options) {
    auto renderInterface = std::make_unique<VulkanInterface>(options);
    // Returning null also runs the destructor, which does nothing for a null instance.
    if (!renderInterface->is_valid()) return nullptr;
    return renderInterface;
}

}  // namespace rhi
