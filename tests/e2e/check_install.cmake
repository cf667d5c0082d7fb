# Install check, run as a script: cmake -DBUILD_ROOT=... -DWORK=... -P check_install.cmake
# Installs the build into WORK/prefix, checks the relocatable folder, the launchers, the
# desktop entry and the icon, then moves the prefix elsewhere and runs the installed
# vantorel-cli from there.

foreach(variable BUILD_ROOT WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_install.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_ROOT} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(app lib/vantorel)
set(problems "")
macro(problem text)
  list(APPEND problems "${text}")
endmacro()

# The folder the program runs from: executables beside the data folders, the renderer with
# every Three.js file its page imports.
foreach(program vantorel vantorel-cli)
  if(NOT EXISTS ${prefix}/${app}/${program} OR IS_DIRECTORY ${prefix}/${app}/${program})
    list(APPEND problems "missing ${app}/${program}")
  else()
    file(READ ${prefix}/${app}/${program} elf_magic LIMIT 4 HEX)
    if(NOT elf_magic STREQUAL "7f454c46")
      problem("${app}/${program} is not a program")
    endif()
  endif()
endforeach()
foreach(file
    systems/solar_system.json
    renderer/index.html
    renderer/style.css
    renderer/js/main.js
    renderer/js/bridge.js
    renderer/vendor/three/LICENSE
    renderer/vendor/three/build/three.module.js
    renderer/vendor/three/build/three.core.js
    renderer/vendor/three/examples/jsm/controls/OrbitControls.js
    templates/body_templates.json
    templates/star_templates.json
    templates/black_hole_templates.json
    assets/default.qss
    assets/images/icon.png)
  if(NOT EXISTS ${prefix}/${app}/${file})
    problem("missing ${app}/${file}")
  endif()
endforeach()
foreach(folder saves textures)
  if(NOT IS_DIRECTORY ${prefix}/${app}/${folder})
    problem("missing folder ${app}/${folder}")
  endif()
endforeach()
# Node's test files and packages stay out of the installed page.
foreach(unwanted renderer/test renderer/node_modules)
  if(EXISTS ${prefix}/${app}/${unwanted})
    problem("${app}/${unwanted} installed")
  endif()
endforeach()

# Launchers: relative links, so that the prefix can move.
foreach(program vantorel vantorel-cli)
  set(link ${prefix}/bin/${program})
  if(NOT IS_SYMLINK ${link})
    problem("bin/${program} is not a symbolic link")
  else()
    file(READ_SYMLINK ${link} target)
    if(NOT target STREQUAL "../${app}/${program}")
      problem("bin/${program} links to ${target}, not ../${app}/${program}")
    endif()
  endif()
endforeach()

set(desktop_entry ${prefix}/share/applications/vantorel.desktop)
if(NOT EXISTS ${desktop_entry})
  problem("missing share/applications/vantorel.desktop")
else()
  file(STRINGS ${desktop_entry} entry)
  foreach(line "[Desktop Entry]" "Type=Application" "Exec=vantorel" "Icon=vantorel")
    list(FIND entry "${line}" found)
    if(found EQUAL -1)
      problem("the desktop entry lacks the line ${line}")
    endif()
  endforeach()
endif()
set(icon ${prefix}/share/icons/hicolor/256x256/apps/vantorel.png)
if(NOT EXISTS ${icon})
  problem("missing share/icons/hicolor/256x256/apps/vantorel.png")
else()
  file(READ ${icon} png_signature LIMIT 8 HEX)
  if(NOT png_signature STREQUAL "89504e470d0a1a0a")
    problem("the icon is not a PNG file")
  endif()
endif()

if(problems)
  list(JOIN problems "\n  " listed)
  message(FATAL_ERROR "the installed folder is incomplete:\n  ${listed}")
endif()

# Moved elsewhere, the installed companion still runs through its launcher.
set(moved ${WORK}/moved/elsewhere)
file(MAKE_DIRECTORY ${WORK}/moved)
file(RENAME ${prefix} ${moved})
execute_process(
  COMMAND ${moved}/bin/vantorel-cli describe ${moved}/${app}/systems/solar_system.json earth
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the moved vantorel-cli failed (${result}): ${errors}")
endif()
if(NOT output MATCHES "^Earth  \\[planet\\]\nParent: Sun\n")
  message(FATAL_ERROR "the moved vantorel-cli described Earth as:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "installed folder complete and relocatable")
