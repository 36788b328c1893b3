# The layer check (tools/check-layers.cmake) on a small tree of its own: a tree that keeps the
# layers passes; each planted include that breaks them fails the check, which names the file,
# the include and the rule.
#   cmake -DCHECK=tools/check-layers.cmake -DWORK_DIR=<scratch folder> -P tests/tools/LayerCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
set(root "${WORK_DIR}/layer-check-tree")
file(REMOVE_RECURSE "${root}")

function(write path)
  set(text "")
  foreach(included IN LISTS ARGN)
    string(APPEND text "#include \"${included}\"\n")
  endforeach()
  file(WRITE "${root}/${path}" "${text}")
endfunction()

function(check expect_pass what)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${root} -P "${CHECK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_pass AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: refused\n${err}")
  elseif(NOT expect_pass)
    if(rc EQUAL 0)
      message(FATAL_ERROR "${what}: not refused")
    endif()
    foreach(part IN LISTS ARGN)
      string(FIND "${err}" "${part}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${what}: the check does not say \"${part}\":\n${err}")
      endif()
    endforeach()
  endif()
endfunction()

# A tree that keeps the layers: each folder on those below it, the game on public headers.
write(platform/core/Object.h platform/core/Math.h)
write(platform/store/Files.cpp platform/core/Log.h platform/store/Files.h)
write(platform/content/Reader.cpp platform/content/detail/Parts.h platform/store/Files.h)
write(platform/ui/Canvas.cpp platform/render/Pictures.h detail/Layout.h)
write(platform/runtime/Runtime.cpp platform/ui/Canvas.h platform/physics/Physics.h
      platform/content/detail/Parts.h)
write(stage/Area.cpp platform/runtime/Runtime.h stage/Area.h player/Player.h)
check(TRUE "a tree that keeps the layers")

# Each plant alone breaks them.
set(plants
  "platform/core/Object.cpp|platform/runtime/Runtime.h|platform/core stands on no other engine folder, not on platform/runtime"
  "platform/render/Sprite.cpp|platform/ui/Canvas.h|platform/render stands on core, store only, not on platform/ui"
  "platform/render/Tiles.cpp|platform/content/detail/Parts.h|platform/render stands on core, store only, not on platform/content"
  "stage/Map.cpp|platform/content/detail/Parts.h|the game includes the engine's internals"
  "platform/audio/Mixer.cpp|player/Player.h|the engine includes the game"
  "platform/sound/Mixer.cpp|platform/core/Log.h|platform/sound/ is no engine folder")
foreach(plant IN LISTS plants)
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 file)
  list(GET parts 1 included)
  list(GET parts 2 rule)
  write(${file} ${included})
  check(FALSE "${file} including ${included}" "${file}" "${rule}")
  file(REMOVE "${root}/${file}")
endforeach()
check(TRUE "the tree with the plants removed")
file(REMOVE_RECURSE "${root}")
