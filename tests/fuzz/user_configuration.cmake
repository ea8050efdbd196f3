if(TARGET opal_app)
  zento_add_fuzzer(user_configuration_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_configuration.cpp LIBS opal_app)
endif()
