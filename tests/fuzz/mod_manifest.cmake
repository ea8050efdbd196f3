zento_add_fuzzer(mod_manifest_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_manifest.cpp LIBS runtime)
