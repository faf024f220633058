// LabelsDictionary: the labels of the container runtime's create sheets. A sheet's label rows are the list
// editor's items (LabelItem: a new UUID per row and its text, meant as key=value); labelsDictionary turns their
// texts, in row order, into the labels sent to the backend. Each text is trimmed of blanks (spaces and tabs, never
// line breaks); leading "=" are passed over and the text is split once at the next "="; key and value are trimmed;
// a text without a key or without anything after the "=" gives nothing, and a later row replaces an earlier row's
// key. Pure and thread-safe.
//   labelsDictionary({"env = prod", "a=b=c", "bad", ""});   // {a: "b=c", env: "prod"}
#pragma once

#include "app/container/ContainerBackend.h"
#include "app/ui/kit/ListEditor.h"

#include <string>
#include <vector>

namespace pallinor {

using LabelItem = ListEditorItem;

ContainerBackend::Labels labelsDictionary(const std::vector<std::string>& rows);

} // namespace pallinor
