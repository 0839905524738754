if(PEXO_SANITIZE)
  # No vptr check: WebKit's JavaScript engine is built without RTTI and, while
  # tearing down, calls the instrumented copies of libstdc++'s shared-pointer
  # code our binaries export, where the check reports a type it cannot know.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(PEXO_FUZZ)
  # Instrument everything for coverage; the fuzz targets add -fsanitize=fuzzer at
  # link time. The build uses GCC's standard library like every other build, so
  # the libFuzzer runtime (built against it) and the code share one library. Its
  # assertions check every span and vector index, so a read past a sub-span of
  # the input is found even where it stays inside the input's allocation.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()
