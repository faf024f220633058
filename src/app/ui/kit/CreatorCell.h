// CreatorCell: the text of a table's Creator cell: the runtime's raw name, or an em dash for a row no runtime
// claims (drawn in the secondary colour by the table's model). Pure; main thread or any.
//   creatorCellText(ObjectCreatorCommand::docker);   // "docker"
//   creatorCellText(std::nullopt);                   // "—"
#pragma once

#include "app/model/ObjectCreatorCommand.h"

#include <QString>

#include <optional>

namespace pallinor {

QString creatorCellText(std::optional<ObjectCreatorCommand> creator);

} // namespace pallinor
