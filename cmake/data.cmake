# Copies the data folders beside the executables so that the build folder is a project root.
set(VANTOREL_DATA_DIRS assets systems saves templates textures renderer)
add_custom_target(vantorel_data ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${CMAKE_SOURCE_DIR} -DBUILD_ROOT=${CMAKE_BINARY_DIR}
          "-DDATA_DIRS=${VANTOREL_DATA_DIRS}" -P ${CMAKE_SOURCE_DIR}/cmake/copy_data.cmake
  COMMENT "Copying data folders into the build folder"
  VERBATIM)
