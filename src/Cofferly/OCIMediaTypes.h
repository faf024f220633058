// OCIMediaTypes: the media types of image content that registries and image layouts carry: the OCI index and
// manifest with their configuration and layers, and Docker's manifest list and image manifest.
#pragma once

namespace Cofferly::OCIMediaTypes {

inline constexpr const char* index = "application/vnd.oci.image.index.v1+json";
inline constexpr const char* manifest = "application/vnd.oci.image.manifest.v1+json";
inline constexpr const char* imageConfig = "application/vnd.oci.image.config.v1+json";
inline constexpr const char* layerTar = "application/vnd.oci.image.layer.v1.tar";
inline constexpr const char* layerTarGzip = "application/vnd.oci.image.layer.v1.tar+gzip";
inline constexpr const char* dockerManifestList = "application/vnd.docker.distribution.manifest.list.v2+json";
inline constexpr const char* dockerManifest = "application/vnd.docker.distribution.manifest.v2+json";

} // namespace Cofferly::OCIMediaTypes
