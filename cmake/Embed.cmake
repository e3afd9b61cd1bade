# glintmask_embed(<target> NAMESPACE <ns> HEADER <name.h> FILES <name=path>...)
# Builds a static library <target> holding the files as byte arrays; include "<name.h>".
function(glintmask_embed target)
  cmake_parse_arguments(E "" "NAMESPACE;HEADER" "FILES" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_gen)
  set(cpp ${dir}/${target}.cpp)
  set(hdr ${dir}/${E_HEADER})
  set(deps "")
  foreach(entry IN LISTS E_FILES)
    string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
    list(APPEND deps "${path}")
  endforeach()
  add_custom_command(OUTPUT ${cpp} ${hdr}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND glintmask_embed_tool ${cpp} ${hdr} ${E_NAMESPACE} ${E_FILES}
    DEPENDS glintmask_embed_tool ${deps}
    COMMENT "Embedding ${target}" VERBATIM)
  add_library(${target} STATIC ${cpp} ${hdr})
  target_include_directories(${target} PUBLIC ${dir})
endfunction()
