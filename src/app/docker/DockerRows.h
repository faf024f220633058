// DockerRows: the engine's JSON replies turned into the shared table rows, and its events into lines of text.
// Objects without a usable identifier are skipped; a missing name, driver, mode or image column is "-", a missing
// address, size or labels column "—". Pure. The lists are read one object at a time, so a reply of many megabytes
// costs its text and its rows, never a whole tree beside them.
//   std::vector<ContainerRow> rows = parseContainers(reply.data);
//   formatEvent(event);   // "2024-05-01T09:30:00Z container start 3f2a (image=web:1, name=site)"
#pragma once

#include "app/base/Json.h"
#include "app/model/ContainerRow.h"
#include "app/model/ImageRow.h"
#include "app/model/NetworkRow.h"
#include "app/model/VolumeRow.h"

#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

// The list readers throw DecodingError for text that is not JSON, and invalidResponse "Expected JSON array" for
// JSON that is not a list of objects.
std::vector<ContainerRow> parseContainers(std::string_view reply);

// Named by the first "RepoTags" entry that is not "<none>:<none>", else by the repository of the first
// "RepoDigests" entry, else "-".
std::vector<ImageRow> parseImages(std::string_view reply);

// The reference that deletes exactly the image a row shows: its tag when the row is named by one, else the
// image's full "Id" from the row's raw JSON (the row's name when that cannot be read).
std::string imageDeletionReference(const ImageRow& row);

std::vector<NetworkRow> parseNetworks(std::string_view reply);

// Throws invalidResponse "Expected volume list object" unless the reply is an object; DecodingError for text
// that is not JSON.
std::vector<VolumeRow> parseVolumes(std::string_view reply);

// Events of a reply body, one JSON object a line; other lines are left out.
std::vector<Json> parseEvents(std::string_view reply);
std::string formatEvent(const Json& event);

} // namespace pallinor
