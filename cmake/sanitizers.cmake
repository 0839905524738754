if(PEXO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(PEXO_FUZZ)
  # Instrument everything for coverage; the fuzz targets add -fsanitize=fuzzer at link time.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -stdlib=libc++)
  add_link_options(-fsanitize=address,undefined -stdlib=libc++)
  # Debian's libFuzzer runtime is built against libstdc++; the two libraries
  # live side by side in one binary because their namespaces differ.
  execute_process(COMMAND g++ -print-file-name=libstdc++.so OUTPUT_VARIABLE PEXO_LIBSTDCXX
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(PEXO_FUZZ_RUNTIME_LIBS ${PEXO_LIBSTDCXX} CACHE INTERNAL "")
endif()
