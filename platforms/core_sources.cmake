# Which of the game's sources every build compiles into its modules: included by the top-level CMakeLists.txt, and
# by tests/tree/platform_files_test.cmake, which runs it on trees of its own.
#
# A platform file is named <module>_<platform>.cpp, the platform one of ROOFRUNNER_PLATFORM_ENDINGS, and a
# platform's build file lists it in its ROOFRUNNER_PLATFORM_SOURCES (set(...) or list(APPEND ...)), which go into
# the modules. Every build leaves them all out of the modules but its own list. A file with such an ending that no
# platform's list holds would be left out of every build without a word, so it stops the configure with the fix
# instead; a mention of it anywhere else in a build file, a comment or another target's sources, does not count.
# A platform's file that only its executable takes lives in the platform's folder (platforms/web/play_web.cpp).
set(ROOFRUNNER_PLATFORM_ENDINGS x11 win web posix sdl)

# roofrunner_platform_list(OUT BUILD_FILE): the files BUILD_FILE lists in ROOFRUNNER_PLATFORM_SOURCES, its comments
# left out, so that a file named only in a comment is not listed.
function(roofrunner_platform_list out build_file)
  file(READ ${build_file} text)
  string(REGEX REPLACE "#\\[\\[([^]]|\\][^]])*\\]\\]" "" text "${text}")
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  string(REGEX MATCHALL "(set|list)\\([ \t\n]*(APPEND[ \t\n]+)?ROOFRUNNER_PLATFORM_SOURCES[ \t\n][^)]*\\)" lists
                        "${text}")
  set(files "")
  foreach(item IN LISTS lists)
    string(REGEX REPLACE "^(set|list)\\([ \t\n]*(APPEND[ \t\n]+)?ROOFRUNNER_PLATFORM_SOURCES[ \t\n]+" "" item
                         "${item}")
    string(REGEX REPLACE "[ \t\n]*\\)$" "" item "${item}")
    string(REGEX REPLACE "[ \t\n]+" ";" item "${item}")
    list(APPEND files ${item})
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# roofrunner_core_sources(OUT ERROR FILES PLATFORM BUILD_FILES): FILES are the .cpp files under src/<area>/, PLATFORM
# the platform's own list, BUILD_FILES every platform's build files; OUT gets the files every build compiles, ERROR
# a message naming the fix, or nothing.
function(roofrunner_core_sources out error files platform build_files)
  list(JOIN ROOFRUNNER_PLATFORM_ENDINGS "|" endings)
  set(suffix "_(${endings})\\.cpp$")
  list(JOIN ROOFRUNNER_PLATFORM_ENDINGS ", _" said)
  list(JOIN ROOFRUNNER_PLATFORM_ENDINGS "," braces)
  set(message "")
  set(listed "")
  foreach(build_file IN LISTS build_files)
    roofrunner_platform_list(some ${build_file})
    list(APPEND listed ${some})
  endforeach()
  foreach(file IN LISTS platform)
    if(NOT file MATCHES "${suffix}")
      string(APPEND message "${file}: a platform file is named <module>_{${braces}}.cpp, so that the "
                            "other platforms leave it out.\n")
    elseif(NOT file IN_LIST files)
      string(APPEND message "${file}: named in ROOFRUNNER_PLATFORM_SOURCES but not found under src/<area>/.\n")
    endif()
  endforeach()

  set(core "")
  foreach(file IN LISTS files)
    if(file STREQUAL "src/app/main.cpp")
      continue()
    endif()
    if(file MATCHES "${suffix}")
      if(NOT file IN_LIST listed)
        string(APPEND message "${file}: its name ends as a platform file's does (_${said}), and every build "
                              "leaves such files out of the game, but no platform's ROOFRUNNER_PLATFORM_SOURCES "
                              "(platforms/*/*.cmake) lists it; a mention elsewhere, in a comment or another "
                              "target's sources, does not count. A module of every build needs another name (a "
                              "screen you_win.cpp could be you_won.cpp); a platform's file goes in that "
                              "platform's ROOFRUNNER_PLATFORM_SOURCES, or in its folder under platforms/ if only "
                              "its executable takes it.\n")
      endif()
      continue()
    endif()
    list(APPEND core "${file}")
  endforeach()

  set(${out} "${core}" PARENT_SCOPE)
  set(${error} "${message}" PARENT_SCOPE)
endfunction()
