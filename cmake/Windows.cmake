# The Windows build (cross-built with cmake/mingw-w64.cmake): a self-contained DLL and host program,
# statically linked so that they import only system DLLs, with our own GL entry points.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
# GCC cannot align the stack beyond 16 bytes on 64-bit Windows, so 32- and 64-byte vectors spilled
# to the stack would be misaligned: the assembler turns aligned vector moves into unaligned ones.
add_compile_options(-Wa,-muse-unaligned-vector-move)
add_link_options(-static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)  # stripped for release

include(${CMAKE_CURRENT_LIST_DIR}/GlEntryPoints.cmake)
glintmask_gl_entry_points(${CMAKE_BINARY_DIR}/generated/gl_entry_points.h)
add_library(glintmask_gl STATIC ${CMAKE_SOURCE_DIR}/sdk/gl_windows.h ${CMAKE_SOURCE_DIR}/sdk/gl_windows.cpp)
target_include_directories(glintmask_gl PUBLIC ${CMAKE_BINARY_DIR}/generated ${CMAKE_SOURCE_DIR})
target_link_libraries(glintmask_gl PUBLIC opengl32)

# stb is header-only: its Debian folder is used as it is (only that folder, not the host's includes).
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# A native (Linux) build of the same sources: its tools run at build time, and its headless host is
# the reference the Windows host is checked against (scripts/build-windows.sh builds what is needed).
set(GLINTMASK_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH "Native build folder")
find_program(GLINTMASK_EMBED_TOOL glintmask_embed_tool PATHS ${GLINTMASK_NATIVE_BUILD}/tools NO_DEFAULT_PATH REQUIRED)
add_executable(glintmask_embed_tool IMPORTED)
set_target_properties(glintmask_embed_tool PROPERTIES IMPORTED_LOCATION ${GLINTMASK_EMBED_TOOL})
