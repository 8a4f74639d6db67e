# Boost is used header-only. The cross compiler must see Boost's headers but nothing else of
# /usr/include, so it gets a folder that holds a single link to /usr/include/boost.
add_library(rw_boost_headers INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(_boost_dir ${CMAKE_BINARY_DIR}/boost-include)
  file(MAKE_DIRECTORY ${_boost_dir})
  file(CREATE_LINK /usr/include/boost ${_boost_dir}/boost SYMBOLIC)
  target_include_directories(rw_boost_headers SYSTEM INTERFACE ${_boost_dir})
else()
  find_package(Boost 1.74 REQUIRED)
  target_link_libraries(rw_boost_headers INTERFACE Boost::headers)
endif()
