# Run as: cmake -DOBJDUMP=<mingw objdump> -DEXE=<tarn-launcher.exe> -P windows_executable.cmake
# What a player's Windows needs of the program: no DLL beyond Windows' own (no mingw runtime, no
# library of the build), a window program with no console, and the embedded application manifest.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed")
endif()

set(windows_dlls advapi32 bcrypt crypt32 gdi32 imm32 kernel32 msvcrt mswsock ole32 opengl32 secur32
    shell32 user32 userenv version winmm ws2_32)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(SEND_ERROR "no imported DLL found in ${EXE}")
endif()
foreach(import IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: (.+)\\.[dD][lL][lL]$" "\\1" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST windows_dlls)
    message(SEND_ERROR "${EXE} needs ${dll}.dll, which Windows does not bring")
  endif()
endforeach()

if(NOT headers MATCHES "Subsystem[ \t]+0+2[ \t]")
  message(SEND_ERROR "${EXE} is not a window program (Windows GUI subsystem)")
endif()

file(STRINGS ${EXE} manifest REGEX "longPathAware")
if(NOT manifest)
  message(SEND_ERROR "${EXE} carries no manifest declaring it long-path aware")
endif()
