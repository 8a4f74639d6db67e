# RW_SANITIZE=address,undefined (or thread) instruments every target of the build.
if(RW_SANITIZE)
  add_compile_options(-fsanitize=${RW_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${RW_SANITIZE})
endif()
