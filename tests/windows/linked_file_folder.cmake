# Makes FOLDER anew with synced/save.bin ("old") and save.bin, a relative symbolic link to it: the
# link that platform_win32_tests writes through under wine (ZENTO_LINKED_FILE_FOLDER).
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}/synced")
file(WRITE "${FOLDER}/synced/save.bin" "old")
file(CREATE_LINK "synced/save.bin" "${FOLDER}/save.bin" SYMBOLIC)
