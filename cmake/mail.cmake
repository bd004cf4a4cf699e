# Received mail is decoded with GMime 3.
pkg_check_modules(GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
target_link_libraries(vrcore PUBLIC PkgConfig::GMIME)
