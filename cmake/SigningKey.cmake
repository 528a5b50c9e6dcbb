# Which catalogue signing key the updater carries. The program is public and
# runs as administrator, so the checks look at the key file's content, not
# at its name:
# - a release (not a test build) needs KESTREL_SIGNING_KEY, unless the maker
#   asks for KESTREL_ALLOW_UNSIGNED (servers not signed yet);
# - a file that holds any private key is refused, even beside a public one;
# - the test key's public half is refused in a release, under any name;
# - only the public key block is compiled in (KESTREL_PUBLIC_KEY_FILE).
#
# Out: KESTREL_PUBLIC_KEY_FILE (empty for an unsigned build) and
#      KESTREL_SIGNING_KEY_IS_TEST_KEY.
# tests/configure/signing-key configures this module alone, to check it fast.

set(KESTREL_SIGNING_KEY "" CACHE FILEPATH "PEM public key of the catalogue signing key")
option(KESTREL_TEST_BUILD "A test build: carries the test signing key, never a release" OFF)
option(KESTREL_ALLOW_UNSIGNED "Build an updater that takes unsigned catalogues" OFF)
set(KESTREL_TEST_SIGNING_KEY ${CMAKE_CURRENT_LIST_DIR}/../tests/fixtures/keys/test-signing-key.pub.pem)

# The base64 body of the one "PUBLIC KEY" block of text, without white space.
function(kestrel_public_key_body text out)
    string(REGEX MATCHALL "-----BEGIN PUBLIC KEY-----[^-]+-----END PUBLIC KEY-----" blocks "${text}")
    list(LENGTH blocks count)
    if(NOT count EQUAL 1)
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    string(REGEX REPLACE "-----(BEGIN|END) PUBLIC KEY-----|[ \t\r\n]" "" body "${blocks}")
    set(${out} "${body}" PARENT_SCOPE)
endfunction()

function(kestrel_choose_signing_key)
    set(key "${KESTREL_SIGNING_KEY}")
    if(NOT key AND KESTREL_TEST_BUILD AND NOT KESTREL_ALLOW_UNSIGNED)
        set(key "${KESTREL_TEST_SIGNING_KEY}")
    endif()
    set(KESTREL_PUBLIC_KEY_FILE "" PARENT_SCOPE)
    set(KESTREL_SIGNING_KEY_IS_TEST_KEY OFF PARENT_SCOPE)
    if(NOT key)
        if(NOT KESTREL_ALLOW_UNSIGNED)
            message(FATAL_ERROR "A release build needs KESTREL_SIGNING_KEY, the PEM file of the "
                "maker's public catalogue signing key (tools/kestrel-catalog.py keygen). "
                "Without it the updater would take any index from the network. A maker whose "
                "server is not signed yet configures with -DKESTREL_ALLOW_UNSIGNED=ON.")
        endif()
        message(WARNING "KESTREL_ALLOW_UNSIGNED: this updater takes unsigned catalogues")
        return()
    endif()
    if(NOT EXISTS "${key}" OR IS_DIRECTORY "${key}")
        message(FATAL_ERROR "KESTREL_SIGNING_KEY names no file: ${key}")
    endif()
    file(READ "${key}" text)
    if(text MATCHES "PRIVATE KEY-----")
        message(FATAL_ERROR "KESTREL_SIGNING_KEY holds a private key, which the public program "
            "would give away; name the public key (KEY.pub.pem) alone: ${key}")
    endif()
    kestrel_public_key_body("${text}" body)
    if(NOT body)
        message(FATAL_ERROR "KESTREL_SIGNING_KEY must hold exactly one PEM public key "
            "(-----BEGIN PUBLIC KEY-----): ${key}")
    endif()
    file(READ "${KESTREL_TEST_SIGNING_KEY}" test_text)
    kestrel_public_key_body("${test_text}" test_body)
    set(is_test_key OFF)
    if(body STREQUAL test_body)
        set(is_test_key ON)
    endif()
    if(is_test_key AND NOT KESTREL_TEST_BUILD)
        message(FATAL_ERROR "KESTREL_SIGNING_KEY is a copy of the test signing key, whose private "
            "half is public: never for a release build: ${key}")
    endif()
    # Only the public key block goes into the program.
    # Lines of 64 characters, as PEM writes them.
    set(lines "")
    string(LENGTH "${body}" length)
    foreach(start RANGE 0 ${length} 64)
        string(SUBSTRING "${body}" ${start} 64 line)
        if(line)
            string(APPEND lines "${line}\n")
        endif()
    endforeach()
    set(public_file "${CMAKE_BINARY_DIR}/signing-key.pub.pem")
    file(WRITE "${public_file}.new"
        "-----BEGIN PUBLIC KEY-----\n${lines}-----END PUBLIC KEY-----\n")
    file(COPY_FILE "${public_file}.new" "${public_file}" ONLY_IF_DIFFERENT)
    file(REMOVE "${public_file}.new")
    set(KESTREL_PUBLIC_KEY_FILE "${public_file}" PARENT_SCOPE)
    set(KESTREL_SIGNING_KEY_IS_TEST_KEY ${is_test_key} PARENT_SCOPE)
endfunction()
