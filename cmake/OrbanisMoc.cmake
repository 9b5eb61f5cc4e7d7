# moc preprocesses every header it can reach through the include folders it is given,
# and AUTOMOC gives it the compiler's own folders too (the C++ standard library,
# /usr/include). Reading those cost about a CPU-second per header, most of it file
# look-ups and preprocessing of headers that declare nothing moc needs; the code moc
# generates is the same without them (Qt's own folders stay, so moc still knows Qt's
# types). Every target with AUTOMOC therefore runs moc through a launcher that drops
# the compiler's own folders from moc's command line.

function(orbanis_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    orbanis_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Call once, after every target is defined.
function(orbanis_moc_without_compiler_includes)
  get_target_property(ORBANIS_MOC Qt6::moc LOCATION)
  set(ORBANIS_MOC_DROPPED_INCLUDES "")
  foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    string(APPEND ORBANIS_MOC_DROPPED_INCLUDES " \"-I${dir}\"")
  endforeach()
  set(launcher ${CMAKE_BINARY_DIR}/orbanis_moc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/orbanis_moc.sh.in ${launcher}
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  orbanis_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${launcher})
    endif()
  endforeach()
endfunction()
