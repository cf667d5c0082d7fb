# Included by copy_data.cmake (script mode; SOURCE_ROOT, BUILD_ROOT) when node_modules/three
# exists: copies exactly the Three.js files the renderer page imports, with the licence.
set(_three_src ${SOURCE_ROOT}/node_modules/three)
set(_three_dst ${BUILD_ROOT}/renderer/vendor/three)
set(_three_files
  LICENSE
  build/three.module.js
  build/three.core.js
  examples/jsm/controls/OrbitControls.js)
foreach(_file IN LISTS _three_files)
  if(NOT EXISTS ${_three_src}/${_file})
    message(FATAL_ERROR "node_modules/three lacks ${_file}: run scripts/install-deps")
  endif()
  get_filename_component(_dir ${_three_dst}/${_file} DIRECTORY)
  file(COPY ${_three_src}/${_file} DESTINATION ${_dir})
endforeach()
