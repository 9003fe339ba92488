# veltra_add_web_page: a host program, linked against VeltraDX7 built for the
# web, becomes a page that any static web server can serve.
#
#   veltra_add_web_page(<target>
#                       [DATA <folder>]          # loose files, read in the host's working folder
#                       [ARCHIVE <file>]         # an archive, fetched instead of DATA unless ?plain
#                       [ARGUMENTS <argument>...] # the host's command line (the address's args= replaces it)
#                       [OUTPUT <folder>]        # default: <current binary dir>/<target>-page
#                       [ADDRESS_OPTIONS])       # pass the address's frames, plain, setup and size
#                                                # as --frames N, --plain, --setup, --size WxH
#
# Building <target>_page (part of `all`) writes the output folder:
#   index.html, <target>.js, <target>.wasm   the page and the engine with the host
#   <archive>                                the ARCHIVE, under its own name
#   content/ with content/files.txt          every file of DATA, and their list
# The page fetches the archive (or the loose files) before the host starts and
# starts it in the folder that holds them, so the host opens its files by
# their bare names as it does natively.
#
# Run as a script (cmake -P) this file writes that folder; the build runs it
# so, since the data can change without the host being linked again.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # -DPAGE=<the linked .html> -DOUTPUT=<folder> [-DARCHIVE=<file>] [-DDATA=<folder>]
  string(REGEX REPLACE "\\.html$" "" linked "${PAGE}")
  get_filename_component(name "${linked}" NAME)
  file(MAKE_DIRECTORY "${OUTPUT}")
  file(COPY_FILE "${PAGE}" "${OUTPUT}/index.html" ONLY_IF_DIFFERENT)
  foreach(extension js wasm)
    file(COPY_FILE "${linked}.${extension}" "${OUTPUT}/${name}.${extension}" ONLY_IF_DIFFERENT)
  endforeach()
  if(ARCHIVE)
    if(NOT EXISTS "${ARCHIVE}" OR IS_DIRECTORY "${ARCHIVE}")
      message(FATAL_ERROR "veltra_add_web_page: the archive ${ARCHIVE} does not exist")
    endif()
    get_filename_component(archive_name "${ARCHIVE}" NAME)
    file(COPY_FILE "${ARCHIVE}" "${OUTPUT}/${archive_name}" ONLY_IF_DIFFERENT)
  endif()
  if(DATA)
    if(NOT IS_DIRECTORY "${DATA}")
      message(FATAL_ERROR "veltra_add_web_page: the data folder ${DATA} does not exist")
    endif()
    # Written anew, so that a file taken out of the data leaves the page too.
    file(REMOVE_RECURSE "${OUTPUT}/content")
    file(COPY "${DATA}/" DESTINATION "${OUTPUT}/content")
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${OUTPUT}/content" "${OUTPUT}/content/*")
    list(REMOVE_ITEM files files.txt)
    list(SORT files)
    list(JOIN files "\n" listing)
    if(files)
      string(APPEND listing "\n")
    endif()
    file(WRITE "${OUTPUT}/content/files.txt" "${listing}")
  endif()
  return()
endif()

# A JSON string of TEXT (the page's settings are JSON).
function(_veltra_json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(veltra_add_web_page target)
  cmake_parse_arguments(PARSE_ARGV 1 page "ADDRESS_OPTIONS" "DATA;ARCHIVE;OUTPUT" "ARGUMENTS")
  if(page_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "veltra_add_web_page: unknown arguments ${page_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "veltra_add_web_page: ${target} is not a target")
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    message(FATAL_ERROR "veltra_add_web_page: ${target} is not an executable")
  endif()
  get_property(shell GLOBAL PROPERTY VELTRA_WEB_PAGE_SHELL)
  if(NOT EMSCRIPTEN OR NOT shell)
    message(FATAL_ERROR "veltra_add_web_page: needs VeltraDX7 built for the web and a build with emscripten (emcmake cmake)")
  endif()

  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}-page")
  if(page_OUTPUT)
    get_filename_component(output "${page_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  set(copy_options -DPAGE=$<TARGET_FILE:${target}> -DOUTPUT=${output})
  set(archive_name "")
  if(page_ARCHIVE)
    get_filename_component(archive "${page_ARCHIVE}" ABSOLUTE)
    get_filename_component(archive_name "${archive}" NAME)
    list(APPEND copy_options -DARCHIVE=${archive})
  endif()
  if(page_DATA)
    get_filename_component(data "${page_DATA}" ABSOLUTE)
    list(APPEND copy_options -DDATA=${data})
  endif()

  # The page's settings, which it reads before the host starts.
  _veltra_json_string(archive_json "${archive_name}")
  set(arguments_json "")
  foreach(argument IN LISTS page_ARGUMENTS)
    _veltra_json_string(argument_json "${argument}")
    list(APPEND arguments_json "${argument_json}")
  endforeach()
  list(JOIN arguments_json ", " arguments_json)
  set(address_options false)
  if(page_ADDRESS_OPTIONS)
    set(address_options true)
  endif()
  set(settings "${CMAKE_CURRENT_BINARY_DIR}/${target}-page-settings.js")
  file(CONFIGURE OUTPUT "${settings}" CONTENT
    "Module.veltraPage = { archive: @archive_json@, arguments: [@arguments_json@], addressOptions: @address_options@ };\n"
    @ONLY)

  set_target_properties(${target} PROPERTIES SUFFIX ".html")
  target_link_options(${target} PRIVATE "SHELL:--shell-file \"${shell}\"" "SHELL:--pre-js \"${settings}\"")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${shell}" "${settings}")

  add_custom_target(${target}_page ALL
    COMMAND ${CMAKE_COMMAND} ${copy_options} -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS ${target}
    COMMENT "Writing the page of ${target} into ${output}"
    VERBATIM)
endfunction()
