# Every dependency is a Debian package installed by scripts/install-deps.

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
# ICU only for the screens' text rules (pallinor_ui_text).
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# Property lists: the application bundles' information and the launch jobs of the container system.
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
# TOML: the container system's configuration files.
pkg_check_modules(TOMLPLUSPLUS REQUIRED IMPORTED_TARGET tomlplusplus)
find_package(CURL 7.88 REQUIRED)
find_package(LibArchive 3.6 REQUIRED)
# Qt only in the state layer and above; the core libraries never link it.
if(NOT PALLINOR_FUZZ)
    # DBus: the desktop's settings portal, where its accessibility settings are read.
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Charts DBus)
    find_package(QCoro6 0.8 REQUIRED COMPONENTS Core)
endif()

if(PALLINOR_BUILD_TESTS)
    find_package(GTest REQUIRED)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
    # Qt Test hands every user its build and source folders as macros, for QTEST_MAIN and QFINDTESTDATA, which no
    # test here uses. An absolute folder on the compile line makes every other clone miss the compiler cache.
    get_target_property(qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${qt_test_definitions}")
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    # The fake container services' label filters need lookahead, which RE2 lacks.
    pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
endif()
if(PALLINOR_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()

# Standalone asio is header-only (Debian libasio-dev): the credential servers.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)

# CLI11 (Debian libcli11-dev, header-only): the container command line's option groups.
find_package(CLI11 2.1 REQUIRED CONFIG)
