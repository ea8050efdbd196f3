zento_add_fuzzer(spirv_specialization_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/spirv_specialization.cpp
                 LIBS opal_spirv_specialization)
