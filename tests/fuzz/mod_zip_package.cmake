zento_add_fuzzer(mod_zip_package_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_zip_package.cpp LIBS runtime RUNS 5000)
