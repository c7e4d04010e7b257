# SPDX-License-Identifier: GPL-3.0-or-later
cmake_policy(SET CMP0007 NEW)
# Installs into a scratch prefix and checks what lies where, that the desktop
# files validate, and that the manifest undoes the install completely.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
set(expected games/nifo share/nifo/turn.wav share/nifo/Sound005.wav share/applications/nifo.desktop
    share/metainfo/${APP_ID}.metainfo.xml share/icons/hicolor/scalable/apps/nifo.svg share/man/man6/nifo.6
    share/man/es/man6/nifo.6)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/nifo.png)
endforeach()
foreach(f ${expected})
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
# Debian 12's desktop-file-validate, which says nothing of a clean entry.
execute_process(COMMAND desktop-file-validate ${PREFIX}/share/applications/nifo.desktop
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR out)
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --pedantic --no-net ${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
# The manifest lists every file, and uninstalling leaves nothing behind.
execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${BUILD_DIR}/install_manifest.txt
                        -P ${SOURCE_DIR}/tools/uninstall.cmake OUTPUT_QUIET RESULT_VARIABLE rc)
file(GLOB_RECURSE left RELATIVE ${PREFIX} ${PREFIX}/*)
if(NOT rc EQUAL 0 OR left)
  message(FATAL_ERROR "left after uninstall: ${left}")
endif()
message(STATUS "install tree complete, validated, and removed whole")
