# Cross-compiles for LARKSPIRE_TARGET (x86 or x64). The win32 thread model is the one whose
# run-time library imports nothing newer than Windows 2000.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LARKSPIRE_TARGET)

if(LARKSPIRE_TARGET STREQUAL "x86")
    set(MINGW_TRIPLET i686-w64-mingw32)
else()
    set(MINGW_TRIPLET x86_64-w64-mingw32)
endif()

set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-win32)
set(CMAKE_ASM_COMPILER ${MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
