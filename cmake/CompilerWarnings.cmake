# Warnings are errors on every target of ours, with GCC, Clang and MinGW alike.
function(aes_selftest_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Wnon-virtual-dtor> -Werror)
endfunction()
