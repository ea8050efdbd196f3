if(TARGET opal_application_services)
  zento_add_fuzzer(user_configuration_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_configuration.cpp
                   LIBS opal_application_services)
endif()
