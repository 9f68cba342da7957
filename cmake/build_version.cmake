# Writes the build's version text (the project version and `git describe` of the checkout) into
# OUTPUT, only when it changed, so a build after a new commit shows the new version without
# rebuilding more than one file. Run at every build by the target songda_build_version.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DPROJECT_VERSION=... -P build_version.cmake
set(describe "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_PROGRAM}" -C "${SOURCE_DIR}" describe --tags --always --dirty
                  OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(describe "")
  endif()
endif()
set(version "${PROJECT_VERSION}")
if(describe)
  set(version "${PROJECT_VERSION} (${describe})")
endif()
set(text "// Generated at build time: the version of this build.\nconst char* SongdaBuildVersionText() { return \"${version}\"; }\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
