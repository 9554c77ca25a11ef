# The libraries of the native build: Debian's packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(Boost 1.81 REQUIRED)
find_package(OpenGL REQUIRED)

# Dear ImGui with its GLFW and OpenGL 3 back ends (Debian's libimgui-dev holds both and needs stb).
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET GLOBAL imgui)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET GLOBAL glfw3)
add_library(tarn_glfw INTERFACE)
target_link_libraries(tarn_glfw INTERFACE PkgConfig::GLFW OpenGL::GL)
add_library(tarn_imgui INTERFACE)
target_link_libraries(tarn_imgui INTERFACE PkgConfig::IMGUI)
