# The Windows cross-build's libraries: the prefix that tools/windows-libraries.sh builds from
# Debian's source packages (static libraries with their CMake and pkg-config files, and the
# header-only libraries beside them). Every find_package, find_path, find_library and
# pkg_check_modules of the tree then finds the Windows forms there, and nothing of the host.
set(ZENTO_WINDOWS_LIBRARIES ${CMAKE_BINARY_DIR}/windows-libraries CACHE PATH
    "Prefix of the cross-built Windows libraries (made by tools/windows-libraries.sh)")
if(NOT EXISTS ${ZENTO_WINDOWS_LIBRARIES}/.key)
  message(FATAL_ERROR "The Windows libraries are missing from ${ZENTO_WINDOWS_LIBRARIES}; "
                      "'bash tools/windows-libraries.sh ${ZENTO_WINDOWS_LIBRARIES}' builds them.")
endif()
list(PREPEND CMAKE_PREFIX_PATH ${ZENTO_WINDOWS_LIBRARIES})
list(PREPEND CMAKE_FIND_ROOT_PATH ${ZENTO_WINDOWS_LIBRARIES})
# pkg-config reads only the prefix's files, each with its prefix taken from where it lies.
set(ENV{PKG_CONFIG_LIBDIR} ${ZENTO_WINDOWS_LIBRARIES}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --define-prefix)
# The header-only libraries (and xxHash, linked by name) have no targets of their own.
include_directories(SYSTEM ${ZENTO_WINDOWS_LIBRARIES}/include)
link_directories(${ZENTO_WINDOWS_LIBRARIES}/lib)

# SDL2's static library under the name the tree links; found here once so that every folder
# below sees the same imported targets.
find_package(SDL2 REQUIRED CONFIG)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()
