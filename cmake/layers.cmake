# The rules of the layers, read off the sources themselves. The include views of the libraries
# already make a header of a higher layer a missing file; this check catches what a view
# cannot: a relative path that climbs out of its folder, and the backends' own system headers
# (SDL, GL, EGL, emscripten), which sit on the compiler's default path, named above the
# backends.
#
#   include(cmake/layers.cmake)  nimbo_check_layers(<source root>)   at configure time
#   cmake -DNIMBO_LAYERS_ROOT=<root> -P cmake/layers.cmake            the same, as a script

function(nimbo_layer_violations root out)
  set(found "")
  file(GLOB_RECURSE sources RELATIVE ${root} ${root}/src/*.h ${root}/src/*.cpp)
  foreach(rel ${sources})
    if(rel MATCHES "^src/engine/")
      # The engine knows nothing of the game, the scene's assets, the app or a backend.
      set(banned "^(game|scene|app|platform)/")
      set(system_banned TRUE)
    elseif(rel MATCHES "^src/(game|scene)/")
      set(banned "^(app|platform)/")
      set(system_banned TRUE)
    elseif(rel MATCHES "^src/platform/")
      # A backend is reached only through the engine's interfaces: it never names the game.
      set(banned "^(game|scene|app)/")
      set(system_banned FALSE)
    else()
      continue()
    endif()
    file(STRINGS ${root}/${rel} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
        set(header ${CMAKE_MATCH_1})
        if(header MATCHES "\\.\\./" OR header MATCHES "${banned}")
          list(APPEND found "${rel}: ${header}")
        elseif(system_banned AND header MATCHES "^(SDL|SDL2/|GLES|GLES2/|GLES3/|EGL/|GL/|KHR/|emscripten)")
          list(APPEND found "${rel}: ${header}")
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(nimbo_check_layers root)
  nimbo_layer_violations(${root} violations)
  if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "An include runs against the layers (engine < backends, engine < game):\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND NIMBO_LAYERS_ROOT)
  nimbo_check_layers(${NIMBO_LAYERS_ROOT})
endif()
