zento_add_fuzzer(mod_strings_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_strings.cpp LIBS runtime)
