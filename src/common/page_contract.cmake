# What core and page agree on, defined once in JSON that the page imports: the kinds of failure with their
# parameters, and the limits the page keeps to. The core reads them as generated headers.
set(QV_CONTRACT_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/failure_kinds.json ${CMAKE_CURRENT_LIST_DIR}/core_limits.json)

# Reads one of the JSON files into `json_var` and the index of its last member into `last_var`.
function(qv_read_contract name json_var last_var)
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name} json)
  string(JSON count LENGTH "${json}")
  math(EXPR last "${count} - 1")
  set(${json_var} "${json}" PARENT_SCOPE)
  set(${last_var} ${last} PARENT_SCOPE)
endfunction()

qv_read_contract(failure_kinds.json QV_FAILURE_KINDS QV_LAST_KIND)
set(QV_KIND_LINES "// Generated from src/common/failure_kinds.json: one line per kind, its C++ name and its name on the wire.\n")
foreach(index RANGE ${QV_LAST_KIND})
  string(JSON wire MEMBER "${QV_FAILURE_KINDS}" ${index})
  string(REGEX REPLACE "([A-Z])" "_\\1" name "${wire}")
  string(TOLOWER "${name}" name)
  string(APPEND QV_KIND_LINES "QV_FAILURE_KIND(${name}, \"${wire}\")\n")
endforeach()
file(CONFIGURE OUTPUT ${QV_CONTRACT_DIR}/qv_contract/failure_kind_list.inc CONTENT "${QV_KIND_LINES}")

qv_read_contract(core_limits.json QV_CORE_LIMITS QV_LAST_LIMIT)
set(QV_LIMIT_LINES "// Generated from src/common/core_limits.json.\n#pragma once\n\n#include <cstdint>\n\nnamespace qv {\n\n")
foreach(index RANGE ${QV_LAST_LIMIT})
  string(JSON key MEMBER "${QV_CORE_LIMITS}" ${index})
  string(JSON value GET "${QV_CORE_LIMITS}" ${key})
  string(SUBSTRING "${key}" 0 1 first)
  string(SUBSTRING "${key}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  string(APPEND QV_LIMIT_LINES "inline constexpr std::uint64_t k${first}${rest} = ${value};\n")
endforeach()
string(APPEND QV_LIMIT_LINES "\n}  // namespace qv\n")
file(CONFIGURE OUTPUT ${QV_CONTRACT_DIR}/qv_contract/core_limits.h CONTENT "${QV_LIMIT_LINES}")
