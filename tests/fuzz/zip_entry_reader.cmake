if(TARGET opal_textures)
  zento_add_fuzzer(zip_entry_reader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_entry_reader.cpp LIBS opal_textures RUNS 5000)
endif()
