# Read by cpack for every package it makes. The text-recognition helper travels inside the executable and
# runs from a copy written at run time, so the library scan of the installed files misses its libraries:
# scan the built helper here and add what it needs to the package's dependencies.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_OVIX_OCR_TOOL)
  if(NOT EXISTS "${CPACK_OVIX_OCR_TOOL}")
    message(FATAL_ERROR "the text-recognition helper is not built: ${CPACK_OVIX_OCR_TOOL}")
  endif()
  # dpkg-shlibdeps wants to run inside a source package; a minimal one will do.
  set(scan_dir "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/ocr-tool-shlibdeps")
  file(WRITE "${scan_dir}/debian/control" "Source: ovix-im\n\nPackage: ovix-im\nArchitecture: any\n")
  execute_process(COMMAND dpkg-shlibdeps -O "${CPACK_OVIX_OCR_TOOL}"
                  WORKING_DIRECTORY "${scan_dir}" OUTPUT_VARIABLE scanned RESULT_VARIABLE failed ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR NOT scanned MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "dpkg-shlibdeps could not scan ${CPACK_OVIX_OCR_TOOL}")
  endif()
  # The C and C++ run-time libraries come with the executable's own scan; listing them twice helps nobody.
  string(REGEX REPLACE "(^|, )(libc6|libgcc-s1|libstdc\\+\\+6)( \\([^)]*\\))?" "" helper_depends "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^, " "" helper_depends "${helper_depends}")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${helper_depends}")
endif()
