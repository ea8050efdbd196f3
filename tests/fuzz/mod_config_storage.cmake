zento_add_fuzzer(mod_config_storage_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_config_storage.cpp LIBS runtime RUNS 5000)
