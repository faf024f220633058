// ContainerMachineTableRows: the machines page's list as the stack-drawn table shows it: the seven columns (a symbol
// column marking the default machine in green, then the runtime's texts, body-sized or caption-sized) and one
// machine as a row with its identifier "machine.row.<id>" and its spoken label. Pure; main thread only, as the
// table is.
//   table->setRows({machineTableRow(machine)});
#pragma once

#include "app/model/MachineRow.h"
#include "app/ui/kit/StackTable.h"

#include <vector>

namespace pallinor {

std::vector<StackTableColumn> machineTableColumns();
StackTableRow machineTableRow(const MachineRow& machine);
// A status that differs from "running" only in letter case counts as running.
bool isRunningMachine(const MachineRow& machine);

} // namespace pallinor
