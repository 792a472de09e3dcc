# Fails when a source folder includes a header of a folder above it.
# Run as a test: cmake -DROOT=<source tree> -P cmake/LayerCheck.cmake
#
# Each layer names the layers it stands on directly; what they stand on is
# allowed too. Folders that are not layers (tests, bench, fuzz) are not checked,
# and no layer may include them.
cmake_minimum_required(VERSION 3.25)

set(deps_platform "")
set(deps_platform/widgets platform)
set(deps_core/texts platform)
set(deps_core/base platform)
set(deps_core/cipher platform)
set(deps_core/dialogs platform)
set(deps_core/records core/base core/texts)
set(deps_core/routes core/records)
set(deps_core/history core/records)
set(deps_core/trip core/routes core/history)
set(deps_core core/trip core/cipher core/dialogs)
set(deps_core/fixtures core/history)
set(deps_core/ui core platform/widgets)
set(deps_app/state core/ui)
set(deps_app/net app/state)
set(deps_app/settings app/net)
set(deps_app/data app/settings)
set(deps_app/forms app/state app/net)
set(deps_app/login app/forms app/data app/settings)
set(deps_app/update app/state app/net)
set(deps_app/report app/forms app/data)
set(deps_app/shell app/login app/update app/report)
set(deps_app app/shell)
set(deps_monitoring/map core)
set(deps_monitoring/host app)
set(deps_monitoring/dashboard monitoring/host)
set(deps_monitoring/visited monitoring/host)
set(deps_monitoring/commands monitoring/host)
set(deps_monitoring/mapview app monitoring/map)
set(deps_monitoring/objectlist monitoring/dashboard monitoring/visited monitoring/commands monitoring/map)
set(deps_monitoring/harness monitoring/objectlist monitoring/mapview)
set(deps_monitoring/web monitoring/harness)
set(deps_monitoring monitoring/web)
set(deps_server/store core)
set(deps_server/seed server/store)
set(deps_server/actions server/store)
set(deps_server/http server/actions)
set(deps_server server/http server/seed)
# Longest first, so a file is given its innermost layer.
set(layers platform/widgets core/ui core/texts core/base core/cipher core/dialogs core/records core/routes
           core/history core/trip core/fixtures app/state app/net app/settings app/data app/forms app/login
           app/update app/report app/shell monitoring/map monitoring/host monitoring/dashboard
           monitoring/visited monitoring/commands monitoring/mapview monitoring/objectlist
           monitoring/harness monitoring/web server/store server/seed server/actions server/http
           platform core app monitoring server)

if(NOT ROOT)
  message(FATAL_ERROR "LayerCheck: ROOT is not set")
endif()

function(layer_of path out)
  set(${out} "" PARENT_SCOPE)
  foreach(layer ${layers})
    string(LENGTH "${layer}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${layer}/")
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# allowed_<layer>: the layer and everything under it.
foreach(layer ${layers})
  set(seen ${layer})
  set(todo ${deps_${layer}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST seen)
      list(APPEND seen ${next})
      list(APPEND todo ${deps_${next}})
    endif()
  endwhile()
  set(allowed_${layer} ${seen})
endforeach()

set(faults "")
file(GLOB_RECURSE sources RELATIVE "${ROOT}"
     "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp" "${ROOT}/core/*.h" "${ROOT}/core/*.cpp"
     "${ROOT}/app/*.h" "${ROOT}/app/*.cpp" "${ROOT}/monitoring/*.h" "${ROOT}/monitoring/*.cpp"
     "${ROOT}/server/*.h" "${ROOT}/server/*.cpp")
foreach(source ${sources})
  layer_of("${source}" from)
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    layer_of("${header}" to)
    if(to STREQUAL "")
      if(header MATCHES "^(tests|bench|fuzz)/")
        list(APPEND faults "${source}: includes ${header}, which is test code")
      endif()
      continue()
    endif()
    if(NOT to IN_LIST allowed_${from})
      list(APPEND faults "${source}: ${from} must not include ${header} (${to})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that run against the layers:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "LayerCheck: ${count} files, every include runs downwards")
