# SPDX-License-Identifier: GPL-3.0-or-later
# Runs lupdate over the program's sources into a copy of each translation and
# fails if a text is missing from it (unfinished) or stands there for a text
# the program no longer has (vanished or obsolete). Then touches STAMP.
#   cmake -DLUPDATE=... -DSOURCE_DIR=... -DWORK_DIR=... -DSTAMP=... -P check_translations.cmake
file(GLOB translations "${SOURCE_DIR}/translations/*.ts")
set(dirs app game ranking runtime ui widgets)
list(TRANSFORM dirs PREPEND "${SOURCE_DIR}/")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(faults "")
foreach(ts IN LISTS translations)
  get_filename_component(name "${ts}" NAME)
  configure_file("${ts}" "${WORK_DIR}/${name}" COPYONLY)
  execute_process(COMMAND "${LUPDATE}" ${dirs} -extensions cpp,h -locations none -silent -ts "${WORK_DIR}/${name}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lupdate failed on ${name}: ${err}")
  endif()
  file(READ "${WORK_DIR}/${name}" updated)
  string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"(unfinished|vanished|obsolete)\"" found "${updated}")
  foreach(entry IN LISTS found)
    string(REGEX REPLACE "<source>([^<]*)</source>[ \n]*<translation type=\"([a-z]+)\"" "  \\2: \\1" line "${entry}")
    string(APPEND faults "${name}${line}\n")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "The translations do not match the program's texts; run lupdate and translate:\n${faults}")
endif()
file(TOUCH "${STAMP}")
