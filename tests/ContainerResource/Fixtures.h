// Small JSON pieces the resource tests build their records from.
#pragma once

#include <string>

namespace ContainerResource::test {

inline const std::string imageJSON = R"({"reference":"docker.io/library/alpine:3","descriptor":{"mediaType":)"
                                     R"("application/vnd.oci.image.index.v1+json","digest":"sha256:ab","size":1}})";
inline const std::string processJSON =
    R"({"executable":"/bin/sh","arguments":["-c","true"],"environment":["PATH=/bin"],"workingDirectory":"/",)"
    R"("terminal":false,"user":{"id":{"uid":0,"gid":0}},"supplementalGroups":[],"rlimits":[]})";
// A configuration with only its three required keys, then any further members.
inline std::string configurationJSON(const std::string& more = "") {
    return R"({"id":"web","image":)" + imageJSON + R"(,"initProcess":)" + processJSON + more + "}";
}

} // namespace ContainerResource::test
