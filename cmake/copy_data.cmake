# Run as a script: mirrors each data folder of SOURCE_ROOT into BUILD_ROOT.
# saves/ is only ever added to: what a user saved in the build folder stays.
foreach(dir IN LISTS DATA_DIRS)
  if(EXISTS ${SOURCE_ROOT}/${dir})
    if(NOT dir STREQUAL "saves")
      file(REMOVE_RECURSE ${BUILD_ROOT}/${dir})
    endif()
    file(COPY ${SOURCE_ROOT}/${dir} DESTINATION ${BUILD_ROOT}
         PATTERN "test" EXCLUDE PATTERN "node_modules" EXCLUDE)
  endif()
endforeach()
# The Three.js files the page imports, taken from node_modules (never committed).
if(EXISTS ${SOURCE_ROOT}/node_modules/three)
  include(${SOURCE_ROOT}/cmake/vendor_three.cmake OPTIONAL)
endif()
