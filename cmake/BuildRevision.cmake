# Writes OUTPUT, a header naming the commit the build comes from and whether the tree held changes
# beside it ("unknown" outside a git work tree). Run at every build; the file changes only when
# the answer does, so only what includes it is rebuilt.
find_package(Git QUIET)
set(TAVIX_BUILD_COMMIT "unknown")
set(TAVIX_BUILD_CHANGED false)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND commit)
    set(TAVIX_BUILD_COMMIT "${commit}")
    # Build folders are ignored by .gitignore, so only sources count (new ones too).
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain
                    OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND NOT changes STREQUAL "")
      set(TAVIX_BUILD_CHANGED true)
    endif()
  endif()
endif()
set(text "#pragma once\n\n// Written by cmake/BuildRevision.cmake at build time.\ninline constexpr const char* kTavixBuildCommit = \"${TAVIX_BUILD_COMMIT}\";\ninline constexpr bool kTavixBuildTreeChanged = ${TAVIX_BUILD_CHANGED};\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
endif()
if(NOT previous STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
