# cmake -DSOURCE_DIR=<repo> -DSTAMP=<file> -P check_module_boundaries.cmake
# cmake -DSOURCE_DIR=<repo> -DMEASURE=ON -P check_module_boundaries.cmake
cmake_minimum_required(VERSION 3.25)
# Fails when a file under src/ includes a folder its module line does not
# name, and when the DEPENDS lines form a cycle. With MEASURE it prints the
# folder graph of the #include lines (mutual pairs, largest cycle) and the
# violations without failing.
include("${SOURCE_DIR}/cmake/ModuleBoundaries.cmake")
include("${SOURCE_DIR}/cmake/ModuleGraph.cmake")

# A folder's *_commands files form their own node above the folder.
function(node_of out module base)
  if(base MATCHES "_commands$" AND module IN_LIST VANTORINE_COMMAND_LAYER_MODULES)
    set(${out} "${module}/*_commands" PARENT_SCOPE)
  else()
    set(${out} "${module}" PARENT_SCOPE)
  endif()
endfunction()

# The module of a path under src/ is its longest declared folder prefix.
function(module_of out path)
  set(module "")
  foreach(candidate IN LISTS VANTORINE_MODULES)
    string(LENGTH "${candidate}" len)
    string(SUBSTRING "${path}" 0 ${len} prefix)
    string(LENGTH "${module}" best)
    if(prefix STREQUAL candidate AND len GREATER best)
      string(SUBSTRING "${path}" ${len} 1 next)
      if(next STREQUAL "/")
        set(module "${candidate}")
      endif()
    endif()
  endforeach()
  set(${out} "${module}" PARENT_SCOPE)
endfunction()

# The declared graph: a module points at its DEPENDS (its AGAINST entries are
# debts and stay out of the cycle check); its command layer points at the
# module, at src/commands, and at what the module and the layer's COMMANDS
# line point at (another folder's command layer only when COMMANDS names it,
# as "<folder>/*_commands"). A folder above all domain folders (main) may
# include the command layers of the folders it names; those includes count
# as its edges.
set(nodes "")
foreach(module IN LISTS VANTORINE_MODULES)
  list(APPEND nodes "${module}")
  set("declared_${module}" ${VANTORINE_MODULE_DEPENDS_${module}})
  list(REMOVE_ITEM "declared_${module}" "${module}")
endforeach()
foreach(module IN LISTS VANTORINE_COMMAND_LAYER_MODULES)
  set(layer "${module}/*_commands")
  list(APPEND nodes "${layer}")
  set(edges "${module}" commands)
  list(APPEND edges ${declared_${module}} ${VANTORINE_MODULE_COMMANDS_${module}})
  set("declared_${layer}" ${edges})
endforeach()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.cc" "${SOURCE_DIR}/src/*.h")
list(SORT files)
set(violations "")
foreach(file IN LISTS files)
  module_of(module "${file}")
  if(module STREQUAL "")
    list(APPEND violations "src/${file}: its folder has no module line in cmake/ModuleBoundaries.cmake")
    continue()
  endif()
  get_filename_component(base "${file}" NAME_WE)
  node_of(from "${module}" "${base}")
  set(allowed ${VANTORINE_MODULE_DEPENDS_${module}} ${VANTORINE_MODULE_AGAINST_${module}})
  if(NOT from STREQUAL module)
    list(APPEND allowed commands ${VANTORINE_MODULE_COMMANDS_${module}})
  endif()
  set(allowed_nodes ${declared_${from}} ${VANTORINE_MODULE_AGAINST_${module}})
  file(STRINGS "${SOURCE_DIR}/src/${file}" includes REGEX "^#include \"[a-z_0-9]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    module_of(folder "${included}")
    if(folder STREQUAL "")
      string(REGEX MATCH "^[^/]+" folder "${included}")
    endif()
    get_filename_component(included_base "${included}" NAME_WE)
    node_of(to "${folder}" "${included_base}")
    if(NOT to STREQUAL from)
      list(APPEND "included_${from}" "${to}")
    endif()
    # Inside a folder anything goes but an include of its command layer by a
    # file below it; outside, the target's folder must be declared, and a
    # command layer by name, or from a folder without a command layer.
    if(folder STREQUAL module)
      if(to STREQUAL from OR to STREQUAL module)
        continue()
      endif()
    elseif(to STREQUAL folder)
      if(folder IN_LIST allowed)
        continue()
      endif()
    elseif(to IN_LIST allowed_nodes)
      continue()
    elseif(folder IN_LIST allowed AND NOT module IN_LIST VANTORINE_COMMAND_LAYER_MODULES)
      list(APPEND "declared_${from}" "${to}")
      continue()
    endif()
    list(JOIN allowed_nodes ", " allowed_text)
    list(APPEND violations "src/${file}: ${line} (${from} may include: ${allowed_text})")
  endforeach()
endforeach()

foreach(node IN LISTS nodes)
  if(DEFINED "included_${node}")
    list(REMOVE_DUPLICATES "included_${node}")
  endif()
endforeach()
vantorine_graph_cycles(declared_pairs declared_cycles declared_largest nodes declared)
foreach(cycle IN LISTS declared_cycles)
  list(APPEND violations "a cycle among the DEPENDS lines: ${cycle}")
endforeach()

if(MEASURE)
  vantorine_graph_cycles(pairs cycles largest nodes included)
  list(LENGTH pairs pair_count)
  list(LENGTH cycles cycle_count)
  list(JOIN pairs "\n  " pairs_text)
  list(JOIN cycles "\n  " cycles_text)
  list(JOIN violations "\n  " violations_text)
  set(edges_text "")
  foreach(node IN LISTS nodes)
    if(DEFINED "included_${node}")
      list(JOIN "included_${node}" " " targets)
      string(APPEND edges_text "\n  ${node}: ${targets}")
    endif()
  endforeach()
  message("The #include lines of src/ between folders (a folder's *_commands files as their own node):\n"
          "mutual pairs: ${pair_count}\n  ${pairs_text}\n"
          "cycles: ${cycle_count}, the largest spans ${largest} folders\n  ${cycles_text}\n"
          "violations of cmake/ModuleBoundaries.cmake:\n  ${violations_text}\n"
          "what each node includes:${edges_text}")
  return()
endif()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes against the module boundaries:\n  ${text}")
endif()
file(WRITE "${STAMP}" "ok\n")
