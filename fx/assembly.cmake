# Shader text assembly (pure string work over the embedded GLSL libraries); included by fx/.
add_library(glintmask_fx_assembly STATIC
  ${CMAKE_CURRENT_LIST_DIR}/shader_assembly.h ${CMAKE_CURRENT_LIST_DIR}/shader_assembly.cpp)
target_include_directories(glintmask_fx_assembly PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(glintmask_fx_assembly PUBLIC glintmask_shaders)
