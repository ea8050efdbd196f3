# The validator of SPIR-V Tools checks that a valid module stays valid.
find_package(SPIRV-Tools REQUIRED CONFIG)
zento_add_fuzzer(spirv_specialization_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/spirv_specialization.cpp
                 LIBS opal_spirv_specialization SPIRV-Tools-static)
