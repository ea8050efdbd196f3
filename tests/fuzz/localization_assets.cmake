# The localization assets: the manifest, the language's texts with their indexes, and the font
# with its BMP atlas, one target each from one source.
find_package(SDL2 REQUIRED CONFIG)
foreach(reader manifest text font)
  zento_add_fuzzer(localization_${reader}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/localization_assets.cpp
                   LIBS zentorik_frontend SDL2::SDL2 RUNS 5000)
  string(TOUPPER ${reader} upper)
  target_compile_definitions(localization_${reader}_fuzz PRIVATE ZENTO_FUZZ_LOCALIZATION_${upper})
  target_include_directories(localization_${reader}_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endforeach()
