zento_add_fuzzer(bps_patch_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/bps_patch.cpp LIBS runtime)
