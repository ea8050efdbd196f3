if(TARGET opal_textures)
  zento_add_fuzzer(low_mip_cache_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/low_mip_cache.cpp LIBS opal_textures)
endif()
