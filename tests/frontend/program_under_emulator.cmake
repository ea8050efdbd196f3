# Helpers of the scripts that run the built program, natively or under EMULATOR (a command line:
# for the Windows build, wine through a runner that closes the program's message boxes).
separate_arguments(EMULATOR UNIX_COMMAND "${EMULATOR}")

# No display for the program: natively DISPLAY and WAYLAND_DISPLAY go; wine keeps its X display
# (its own services use it) and the program runs on SDL's dummy video driver all the same.
macro(without_display)
  if(NOT EMULATOR)
    unset(ENV{DISPLAY})
    unset(ENV{WAYLAND_DISPLAY})
  endif()
endmacro()

# The program's output as text: the Windows C runtime ends its lines with "\r\n".
macro(program_text variable)
  string(REPLACE "\r\n" "\n" ${variable} "${${variable}}")
endmacro()

# A folder as the program names it, followed by the end of its line: the path itself natively,
# under wine its form on drive Z: (backslashes; a folder may end with one).
function(shown_folder variable folder)
  if(EMULATOR)
    string(REPLACE "/" "\\" folder "Z:${folder}")
    set(${variable} "${folder}" PARENT_SCOPE)
  else()
    set(${variable} "${folder}\n" PARENT_SCOPE)
  endif()
endfunction()

# Fails with the message (and the text) when the text does not hold expected.
function(expect_found text expected message_text)
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${message_text}:\n${text}")
  endif()
endfunction()
