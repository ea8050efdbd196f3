zento_add_fuzzer(mod_code_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_code.cpp LIBS recompiler)
