if(TARGET opal_textures)
  zento_add_fuzzer(dds_reader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dds_reader.cpp LIBS opal_textures)
endif()
