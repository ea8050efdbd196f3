# The test cartridge and the program built for its digest, as the native build (tests/cartridge/)
# and the Windows program's build (tests/windows/) make them.

# zento_cartridge_builder(<target> [sources...]): the cartridge's builder (tests/support/cartridge/)
# as objects that each executable links with its own build of the game; the sources given come
# with it (the Windows build has no test_support for the encoder and the audio microcode's data).
function(zento_cartridge_builder target)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/cartridge/*.cpp)
  add_library(${target} OBJECT ${sources} ${ARGN})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/tests
                             $<TARGET_PROPERTY:recompiled_game,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(${target} PUBLIC runtime n64os)
  add_dependencies(${target} game_generated)
  zento_game_code(${target})
endfunction()

# zento_test_cartridge(<builder> <folder> [EMULATOR <command...>]): make_cartridge over the builder,
# run at build time (under the emulator, wine for the Windows build) to write into <folder> the
# cartridge (cartridge.z64), its digest (cartridge_digest.hpp), the save the menu run and the
# program's play start from (starting_save.bin) and the runs' settings file
# (zentorik_pc_settings.json); the target test_cartridge stands for them.
function(zento_test_cartridge builder folder)
  cmake_parse_arguments(ARG "" "" "EMULATOR" ${ARGN})
  add_executable(make_cartridge ${PROJECT_SOURCE_DIR}/tests/cartridge/make_cartridge.cpp)
  target_include_directories(make_cartridge PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(make_cartridge PRIVATE ${builder} recompiled_game runtime)
  zento_target_defaults(make_cartridge)
  add_custom_command(OUTPUT ${folder}/cartridge.z64 ${folder}/cartridge_digest.hpp ${folder}/starting_save.bin
                            ${folder}/zentorik_pc_settings.json
    COMMAND ${ARG_EMULATOR} $<TARGET_FILE:make_cartridge> ${folder} ${folder}/cartridge_digest.hpp
    DEPENDS make_cartridge COMMENT "Writing the test cartridge and its digest" VERBATIM)
  add_custom_target(test_cartridge DEPENDS ${folder}/cartridge.z64)
endfunction()

# zento_cartridge_program(<target> <folder>): the program (src/main.cpp) built for the digest of the
# cartridge in <folder>, with the runs' stand-ins for the functions not built yet
# (tests/cartridge/stand_ins.hpp).
function(zento_cartridge_program target folder)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/main.cpp
                 ${PROJECT_SOURCE_DIR}/tests/cartridge/program/cartridge_stand_ins.cpp ${folder}/cartridge_digest.hpp)
  target_compile_options(${target} PRIVATE -include ${folder}/cartridge_digest.hpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE zentorik_frontend recompiled_game runtime n64os SDL2::SDL2)
  zento_target_defaults(${target})
endfunction()
