# The checksum file beside a built program.
#
# STOLVEX_FIRMWARE_CHECKSUM is the device firmware reference written into the
# "$" line; its default is the chip emulator's, so a freshly built program
# passes integrity control against the emulated drive.
set(STOLVEX_FIRMWARE_CHECKSUM "3F9A1C27D84E6B05A2C8E17F4D3B9062C51E8A7D0F2B6C94E3A78D15B0C6F249"
  CACHE STRING "Firmware checksum (hex) that sxverify.txt expects of the device")

# stolvex_add_sxverify(<target>): after every link of <target>, writes
# sxverify.txt into the target's output folder with the target's checksum.
function(stolvex_add_sxverify target)
  add_dependencies(${target} sxverify-gen)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:sxverify-gen>
      --firmware ${STOLVEX_FIRMWARE_CHECKSUM}
      --output $<TARGET_FILE_DIR:${target}>/sxverify.txt
      $<TARGET_FILE:${target}>
    COMMENT "Writing sxverify.txt for ${target}"
    VERBATIM)
endfunction()
