# The glyph table of dk_raster, generated from GNU Unifont's hex file when the
# program is built: sets DK_GLYPHS_CPP, the generated source.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(DK_UNIFONT_HEX /usr/share/unifont/unifont.hex CACHE FILEPATH
  "GNU Unifont's unifont.hex, the source of the screen glyphs (Debian package unifont)")
if(NOT EXISTS ${DK_UNIFONT_HEX})
  message(FATAL_ERROR "The screen glyphs are built from GNU Unifont, and ${DK_UNIFONT_HEX} "
    "is missing: install Debian's unifont package (scripts/setup.sh does), or set DK_UNIFONT_HEX.")
endif()

set(DK_GLYPHS_CPP ${PROJECT_BINARY_DIR}/generated/raster/glyphs.cpp)
add_custom_command(OUTPUT ${DK_GLYPHS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/raster
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_glyphs.py
    ${PROJECT_SOURCE_DIR}/src/console/cp862.hpp ${DK_UNIFONT_HEX} ${DK_GLYPHS_CPP}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_glyphs.py ${PROJECT_SOURCE_DIR}/src/console/cp862.hpp
    ${DK_UNIFONT_HEX}
  COMMENT "Building the code page 862 glyphs from ${DK_UNIFONT_HEX}"
  VERBATIM)
