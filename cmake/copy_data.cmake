# Run as a script: mirrors each data folder of SOURCE_ROOT into BUILD_ROOT, except saves/.

# The build folder's saves/ is a link to the repository's saves/, so that what a user saves
# from a build-tree run outlives the build folder (`make clean`). A real saves/ folder left by
# an older build hands its files over first; it stays as it is when a name is taken on both
# sides, so that nothing saved is ever replaced.
function(link_saves_folder)
  set(own ${BUILD_ROOT}/saves)
  set(repository ${SOURCE_ROOT}/saves)
  if(IS_SYMLINK ${own})
    return()
  endif()
  if(IS_DIRECTORY ${own})
    file(GLOB entries RELATIVE ${own} ${own}/*)
    foreach(name IN LISTS entries)
      if(NOT EXISTS ${repository}/${name})
        file(RENAME ${own}/${name} ${repository}/${name})
      endif()
    endforeach()
    file(GLOB left RELATIVE ${own} ${own}/*)
    list(REMOVE_ITEM left README.md)
    if(left)
      message(WARNING "${own} keeps ${left}: saves/ of the repository has files of the same name. "
                      "Move them by hand; the build folder's saves/ becomes a link then.")
      return()
    endif()
    file(REMOVE_RECURSE ${own})
  endif()
  file(CREATE_LINK ${repository} ${own} SYMBOLIC)
endfunction()

foreach(dir IN LISTS DATA_DIRS)
  if(NOT EXISTS ${SOURCE_ROOT}/${dir})
    continue()
  endif()
  if(dir STREQUAL "saves")
    link_saves_folder()
  else()
    file(REMOVE_RECURSE ${BUILD_ROOT}/${dir})
    file(COPY ${SOURCE_ROOT}/${dir} DESTINATION ${BUILD_ROOT}
         PATTERN "test" EXCLUDE PATTERN "node_modules" EXCLUDE)
  endif()
endforeach()
# The Three.js files the page imports, taken from node_modules (never committed).
if(EXISTS ${SOURCE_ROOT}/node_modules/three)
  include(${SOURCE_ROOT}/cmake/vendor_three.cmake OPTIONAL)
endif()
