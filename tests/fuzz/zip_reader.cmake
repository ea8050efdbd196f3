zento_add_fuzzer(zip_reader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_reader.cpp LIBS platform RUNS 5000)
