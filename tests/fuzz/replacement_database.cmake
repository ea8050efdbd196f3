if(TARGET opal_textures)
  zento_add_fuzzer(replacement_database_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/replacement_database.cpp LIBS opal_textures)
endif()
