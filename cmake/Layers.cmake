# stolvex_expose_folder(<target>): the application library defined in the
# current folder shows its headers to its users as "<folder>/X.h" and shows
# nothing else of app/. The include root holds one link, named after the
# folder, to the folder itself, so a library reaches a sibling's headers only
# through linking that sibling; an include against the layering fails to
# compile. tests/structure checks the directions that links alone cannot:
# the engine's headers come with the device library, and inside app/core one
# folder holds the application state, the device operations and the device
# helpers, whose calls run one way (global_state -> device_operations ->
# global_libstolvex_helper; the device operations are one header and a
# source a subject, device_operations_<subject>.cpp, whose shared steps
# header device_operations_steps.h only they include); of app/core only the
# state includes the state and the device controller, so that work on the
# pool never reaches them.
function(stolvex_expose_folder target)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
