# What ships (the plug-in and the headless host) runs on the Linux distributions of the last years, not
# only on the build machine's: its C++ runtime and GLEW are linked in, so that at run time it needs
# nothing but glibc, libGL/libEGL and the kernel, and every glibc symbol is bound to a version no newer
# than GLIBC_2.27 (platform/glibc_floor.cpp; tests/release/linux_binaries_test.sh checks the result).
# Sanitizer builds keep the shared runtime (scripts/sanitize.sh turns this off).
option(GLINTMASK_STATIC_RUNTIME "Link libstdc++ and libgcc into the shipped binaries and keep their glibc floor" ON)

# glibc symbols whose default version is newer than 2.27, each redirected to platform/glibc_floor.cpp.
set(GLINTMASK_GLIBC_WRAPPED
  pthread_create pthread_detach pthread_join pthread_once pthread_key_create __pthread_key_create
  pthread_key_delete pthread_getspecific pthread_setspecific pthread_sigmask pthread_cond_clockwait
  dlopen dlclose dlsym dlerror pow hypotf stat lstat fstat fstat64
  __libc_single_threaded _dl_find_object arc4random)

# glintmask_shipped_binary(<target>): links <target> as a shipped binary (a MODULE or an executable).
function(glintmask_shipped_binary target)
  if(WIN32 OR NOT GLINTMASK_STATIC_RUNTIME)
    return()
  endif()
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/glibc_floor.cpp)
  set(wrapped ${GLINTMASK_GLIBC_WRAPPED})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/glibc_floor_start.cpp)
    list(APPEND wrapped __libc_start_main)
  endif()
  list(TRANSFORM wrapped PREPEND "-Wl,--wrap=")
  # libpthread.so.0 and libdl.so.2 held the thread and dl functions before glibc 2.34.
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL ${wrapped}
    -Wl,--push-state,--no-as-needed -l:libpthread.so.0 -l:libdl.so.2 -Wl,--pop-state)
endfunction()
