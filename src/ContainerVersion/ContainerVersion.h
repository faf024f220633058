// ContainerVersion: the version texts compiled into this build, as C functions with unmangled names so any
// language can link them. Each returns a constant text that lives as long as the program; never fails.
//   std::string image = std::string("builder:") + get_container_builder_shim_version();   // "builder:0.13.0"
#pragma once

extern "C" {

// The image builder's shim.
const char* get_container_builder_shim_version(void);
// The container-runtime package.
const char* get_cofferly_version(void);
// The commit the tools were built from.
const char* get_git_commit(void);
// The tools' release.
const char* get_release_version(void);
}
