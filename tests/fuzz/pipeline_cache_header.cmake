# The decision is pure: only it and the common layer are built, not the whole back end.
zento_add_fuzzer(pipeline_cache_header_fuzz
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipeline_cache_header.cpp
                         ${PROJECT_SOURCE_DIR}/render-interface/vulkan/src/vulkan_logic.cpp
                 LIBS rhi rhi_backend)
target_include_directories(pipeline_cache_header_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/render-interface/vulkan/src)
target_compile_definitions(pipeline_cache_header_fuzz PRIVATE VK_ENABLE_BETA_EXTENSIONS)
target_compile_options(pipeline_cache_header_fuzz PRIVATE -Wno-missing-field-initializers)
