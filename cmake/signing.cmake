# Authenticode signatures for the simulator and for tests of the signature check.

# kiv_signed_dll(<name> <library target> <output file> <signer's name>)
#
# Makes the target <name>, which writes a signed copy of the library's DLL.
function(kiv_signed_dll name library output signer)
    add_custom_command(OUTPUT ${output}
        COMMAND ${PROJECT_SOURCE_DIR}/tools/sign-dll $<TARGET_FILE:${library}> ${output} ${signer}
        DEPENDS ${library} ${PROJECT_SOURCE_DIR}/tools/sign-dll
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${output})
endfunction()
