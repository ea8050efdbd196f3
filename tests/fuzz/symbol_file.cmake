zento_add_fuzzer(symbol_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/symbol_file.cpp LIBS recompiler)
