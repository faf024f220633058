// makeBuildContextTar: the build context folder as an uncompressed tar archive in memory, made in-process with
// libarchive: member names relative to the folder, owner root (as the docker command line sends them), no
// extended attributes or ACLs, and without what the folder's ".dockerignore" excludes. The Dockerfile and
// ".dockerignore" are always sent. Blocks while it reads the folder; safe on any thread.
// Throws DockerSocketError(requestFailed): "Build context directory does not exist: <path>" or
// "Could not archive build context: <reason>".
//   std::string tar = makeBuildContextTar(" /src/site ", "docker/Dockerfile");
#pragma once

#include <string>

namespace pallinor {

// `contextDirectoryPath` is trimmed first; `dockerfileRelativePath` is the Dockerfile's "/"-separated path inside it.
std::string makeBuildContextTar(const std::string& contextDirectoryPath, const std::string& dockerfileRelativePath);

} // namespace pallinor
