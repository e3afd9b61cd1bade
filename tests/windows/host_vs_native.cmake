# Runs the Windows headless host under Wine and the native one with the same arguments.
# MODE list: the parameter listings must be the same text. MODE render: every frame rendered from
# INPUT with LOGO in a corner, with GL state checks on, must match the native frame (same size,
# small differences).
cmake_minimum_required(VERSION 3.25)
set(ENV{FX_DEMO_CLOCK} 1)  # frames depend on the host's frame times only, not on the wall clock
set(ENV{FX_FACE_SYNC} 1)   # detection on the render thread: the same faces in the same frame
file(REMOVE_RECURSE ${OUT}/${MODE})
file(MAKE_DIRECTORY "${OUT}/${MODE}/windows Å" ${OUT}/${MODE}/native)

function(run_both)
  execute_process(COMMAND ${WINE} ${WINDOWS_HOST} ${WINDOWS_PLUGIN} ${ARGN} ${windows_extra}
    RESULT_VARIABLE windows_rc OUTPUT_VARIABLE windows_out ERROR_VARIABLE windows_err)
  execute_process(COMMAND ${NATIVE_BUILD}/runner/glintmask-run ${NATIVE_BUILD}/host/glintmask.so ${ARGN} ${native_extra}
    RESULT_VARIABLE native_rc OUTPUT_VARIABLE native_out ERROR_VARIABLE native_err)
  if(NOT windows_rc EQUAL 0)
    message(FATAL_ERROR "Windows host failed (${windows_rc}):\n${windows_out}\n${windows_err}")
  endif()
  if(NOT native_rc EQUAL 0)
    message(FATAL_ERROR "native host failed (${native_rc}):\n${native_out}\n${native_err}")
  endif()
  string(REPLACE "\r\n" "\n" windows_out "${windows_out}")
  set(windows_out "${windows_out}" PARENT_SCOPE)
  set(native_out "${native_out}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "list")
  # One installed font under a non-ASCII folder and file name in the Windows fonts folder.
  set(font_folder "$ENV{WINEPREFIX}/drive_c/windows/Fonts/Glintmask Å日")
  file(MAKE_DIRECTORY "${font_folder}")
  file(COPY_FILE ${FONT} "${font_folder}/Ånton 日本.ttf")
  run_both(--list-params)
  file(REMOVE_RECURSE "${font_folder}")
  # Installed fonts differ between the two systems: the Font option's entries are compared apart.
  set(font_line "\n[0-9]+  Font  [^\n]*")
  string(REGEX MATCH "${font_line}" windows_fonts "${windows_out}")
  string(REGEX MATCH "${font_line}" native_fonts "${native_out}")
  string(REGEX REPLACE "${font_line}" "" windows_rest "${windows_out}")
  string(REGEX REPLACE "${font_line}" "" native_rest "${native_out}")
  if(NOT windows_rest STREQUAL native_rest OR windows_rest STREQUAL "")
    message(FATAL_ERROR "parameter listings differ:\n--- Windows\n${windows_out}\n--- native\n${native_out}")
  endif()
  # Built-in fonts first on both, then the one installed font on Windows.
  string(REGEX MATCH "^.*\"Press Start 2P \\(Orvel\\)\"=8" built_in "${native_fonts}")
  if(built_in STREQUAL "" OR NOT windows_fonts STREQUAL "${built_in}, 9:\"Anton\"=9]  group=\"\"")
    message(FATAL_ERROR "Font entries on Windows:${windows_fonts}\nexpected the built-in ones as on Linux, then Anton")
  endif()
  string(REGEX MATCHALL "\n" lines "${windows_out}")
  list(LENGTH lines count)
  message(STATUS "same listing of ${count} lines; Windows fonts:${windows_fonts}")
elseif(MODE STREQUAL "render")
  # A logo and the Windows frames under non-ASCII folder and file names: paths travel as UTF-8 from
  # the command line through the host's file parameter to the file functions, and a logo the Windows
  # build could not open would be missing from its frames.
  set(logo "${OUT}/${MODE}/Logo Å日/lögo 日本.jpg")
  file(MAKE_DIRECTORY "${OUT}/${MODE}/Logo Å日")
  file(COPY_FILE ${LOGO} "${logo}")
  set(windows_extra --output "${OUT}/${MODE}/windows Å/frame_%04d.png")
  set(native_extra --output ${OUT}/${MODE}/native/frame_%04d.png)
  run_both(--input ${INPUT} --size 640x360 --frames 3 --fps 30 --set "Style=Crowd Color" --set "Detection=Crowd (640)" --set "Logo=${logo}"
    --set "Logo_Place=Top Right" --set Logo_Size=2 --check-state)
  foreach(n 0001 0002 0003)
    execute_process(COMMAND ${NATIVE_BUILD}/tools/glintmask_image_compare
      ${OUT}/${MODE}/native/frame_${n}.png "${OUT}/${MODE}/windows Å/frame_${n}.png" 1.0 0.005 RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "frame ${n}: the Windows render differs from the native one")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "MODE must be list or render")
endif()
