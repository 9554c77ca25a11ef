# The libraries of the Windows program, all static: OpenSSL, curl and GLFW as scripts/windows-deps
# built them from Debian's sources into its cache folder, Dear ImGui compiled here from the cache's
# sources. Boost and fmt are header-only and come through the cache's folder of links, so the build
# machine's own include folder never goes on the Windows include path.
set(TARN_WINDOWS_DEPS "" CACHE PATH "The dependency cache that scripts/windows-deps prints last")
if(NOT IS_DIRECTORY "${TARN_WINDOWS_DEPS}/prefix" OR NOT IS_DIRECTORY "${TARN_WINDOWS_DEPS}/system-include")
  message(FATAL_ERROR "TARN_WINDOWS_DEPS must name the folder scripts/windows-deps prints last "
                      "(\"${TARN_WINDOWS_DEPS}\" is not one); or build the platform layer alone with "
                      "-DTARN_PLATFORM_ONLY=ON")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${TARN_WINDOWS_DEPS}/prefix")

set(OPENSSL_USE_STATIC_LIBS TRUE)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED CONFIG)
find_package(glfw3 3.3 REQUIRED CONFIG)
find_package(OpenGL REQUIRED)

# OpenSSL's own Windows needs: the system store (crypt32) and sockets.
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32)
# curl's headers mark their functions as DLL imports unless told the library is static.
set_property(TARGET CURL::libcurl APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB)

add_library(Boost::headers INTERFACE IMPORTED)
target_include_directories(Boost::headers INTERFACE "${TARN_WINDOWS_DEPS}/system-include")
# Asio: Windows 10 and its socket libraries.
target_compile_definitions(Boost::headers INTERFACE _WIN32_WINNT=0x0A00)
target_link_libraries(Boost::headers INTERFACE ws2_32 mswsock)

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt INTERFACE "${TARN_WINDOWS_DEPS}/system-include")
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

add_library(tarn_glfw INTERFACE)
target_link_libraries(tarn_glfw INTERFACE glfw OpenGL::GL)

# Dear ImGui with its GLFW and OpenGL 3 back ends, included as <imgui.h> and <backends/...> as
# Debian's package lays them out; the cache keeps all of them in one folder.
set(imgui_dir "${TARN_WINDOWS_DEPS}/imgui")
file(COPY ${imgui_dir}/imgui_impl_glfw.h ${imgui_dir}/imgui_impl_opengl3.h
     DESTINATION ${PROJECT_BINARY_DIR}/imgui-include/backends)
add_library(tarn_imgui STATIC
  ${imgui_dir}/imgui.cpp
  ${imgui_dir}/imgui_draw.cpp
  ${imgui_dir}/imgui_tables.cpp
  ${imgui_dir}/imgui_widgets.cpp
  ${imgui_dir}/imgui_impl_glfw.cpp
  ${imgui_dir}/imgui_impl_opengl3.cpp)
target_include_directories(tarn_imgui SYSTEM PUBLIC ${imgui_dir} ${PROJECT_BINARY_DIR}/imgui-include)
target_link_libraries(tarn_imgui PRIVATE tarn_glfw)
