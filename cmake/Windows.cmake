# The Windows build, through a toolchain file of cmake/ (`make windows`): the floors base/,
# graphics/, media/, engine/ and saver/ over the system's own API, whose headers the thin ones
# of platform/windows/include/ bring in place of platform/'s; platform/windows/ holds what our
# Linux layer adds beyond Win32, in its Windows form. Every program is one file: the C++
# runtime linked in, only the system's own DLLs imported (scripts/windows-imports.sh checks).

add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
# The thin headers before any other folder, the top of the tree included.
include_directories(BEFORE ${CMAKE_SOURCE_DIR}/platform/windows/include)
add_link_options(-static -static-libgcc -static-libstdc++ -s)

# The system's libraries that the platform calls.
set(PYXLE_WINDOWS_LIBRARIES user32 gdi32 kernel32 advapi32 winmm msvfw32 comctl32)

# The platform: the Windows forms (platform/windows/, its screen-saver library apart) and the
# video compression manager's own decompressors, shared with the Linux build (not its manager,
# which on Windows is the system's).
file(GLOB_RECURSE PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/windows/*.cpp)
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX "/platform/windows/(scrnsave|startup)/")
file(GLOB VFW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/vfw/*.cpp)
list(FILTER VFW_SOURCES EXCLUDE REGEX "/platform/vfw/(manager|avcodec)\\.cpp$")
add_library(pyxle_platform STATIC ${PLATFORM_SOURCES} ${VFW_SOURCES})
pyxle_floor_headers(pyxle_platform platform)
target_link_libraries(pyxle_platform PUBLIC ${PYXLE_WINDOWS_LIBRARIES})

# The screen-saver application's resources and entry are the screen-saver library's
# (platform/windows/scrnsave/).
pyxle_engine_floors()

# What every Windows program gets: the platform's start-up (its decompressors offered to the
# system's video compression manager), and after linking, the check of the DLLs it imports.
set(PYXLE_IMPORTS_CHECK ${CMAKE_SOURCE_DIR}/scripts/windows-imports.sh)
function(pyxle_windows_program target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/windows/startup/startup.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE pyxle_platform)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND sh ${PYXLE_IMPORTS_CHECK} -q ${CMAKE_OBJDUMP} $<TARGET_FILE:${target}>
                     VERBATIM)
endfunction()

# pyxle-media.exe: the media inspector, a console program. Without libpng it writes its PNG
# files itself (tools/media/windows/, uncompressed); its display and sound are the system's.
pyxle_sources(MEDIA_TOOL_SOURCES tools/media tools/media/windows)
list(REMOVE_ITEM MEDIA_TOOL_SOURCES ${CMAKE_SOURCE_DIR}/tools/media/PngFile.cpp)
add_executable(pyxle-media ${MEDIA_TOOL_SOURCES})
target_link_libraries(pyxle-media PRIVATE pyxle_engine)
target_include_directories(pyxle-media PRIVATE ${CMAKE_SOURCE_DIR})
pyxle_windows_program(pyxle-media)

# The checks of the idle wait and the decompressors in their Windows forms, which a test runs
# under Wine (tests/integration/wine_platform_test.sh).
add_executable(pyxle-platform-checks ${CMAKE_SOURCE_DIR}/tests/windows/platform_checks.cpp)
pyxle_windows_program(pyxle-platform-checks)

# The screen-saver library, the resources and Pyxle.scr.
if(EXISTS ${CMAKE_SOURCE_DIR}/platform/windows/scrnsave/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/platform/windows/scrnsave ${CMAKE_BINARY_DIR}/scrnsave)
endif()

# The tests' own Windows program (pyxle-test-window.exe), run by the tests under Wine.
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests-windows)
