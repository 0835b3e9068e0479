# Sources are picked up by folder so that adding a file needs no edit here; CONFIGURE_DEPENDS
# makes the build notice new files.
function(tavix_glob_sources out_var folder)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  # Process-wide operator new/delete replacement: linked explicitly into executables.
  list(FILTER found EXCLUDE REGEX "/NewDelete\\.cpp$")
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()
