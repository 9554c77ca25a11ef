# DejaVu Sans and DejaVu Sans Bold, turned into byte arrays at build time so the program carries its
# fonts on every system. Debian's fonts-dejavu-core installs them; TARN_FONT_DIR points elsewhere.
set(TARN_FONT_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "Folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf")

set(tarn_font_sources)
foreach(font IN ITEMS "DejaVuSans:kDejaVuSans" "DejaVuSans-Bold:kDejaVuSansBold")
  string(REPLACE ":" ";" parts "${font}")
  list(GET parts 0 file)
  list(GET parts 1 symbol)
  set(input "${TARN_FONT_DIR}/${file}.ttf")
  if(NOT EXISTS "${input}")
    message(FATAL_ERROR "${input} is missing: install fonts-dejavu-core (scripts/setup) or set TARN_FONT_DIR")
  endif()
  set(output "${PROJECT_BINARY_DIR}/generated/fonts/${file}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${symbol} -DNAMESPACE=tarn::app::fonts
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS "${input}" ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${file}.ttf"
    VERBATIM)
  list(APPEND tarn_font_sources "${output}")
endforeach()

add_library(tarn_app_fonts STATIC ${tarn_font_sources})
