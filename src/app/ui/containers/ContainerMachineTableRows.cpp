/*
 * Turns a machine into the texts, symbol and spoken label of a table row, and decides whether its
 * status means running. The column list and the row's cells are matched by position, so a change
 * to one needs the same change in the other.
 */
#include "app/ui/containers/ContainerMachineTableRows.h"

#include "app/base/UnicodeText.h"

namespace pallinor {

// Created has no maximum width of its own, unlike the six columns before it.
std::vector<StackTableColumn> machineTableColumns() {
    return {
        {.title = "Default", .style = TextStyle::body, .maximumWidth = 60, .symbols = true},
        {.title = "ID", .style = TextStyle::body, .maximumWidth = 220},
        {.title = "Status", .style = TextStyle::body, .maximumWidth = 90},
        {.title = "CPUs", .style = TextStyle::body, .maximumWidth = 60},
        {.title = "Memory", .style = TextStyle::caption, .maximumWidth = 90},
        {.title = "IP Address", .style = TextStyle::caption, .maximumWidth = 140},
        {.title = "Created", .style = TextStyle::caption},
    };
}

StackTableRow machineTableRow(const MachineRow& machine) {
    return {
        .id = machine.id,
        .cells = {{.symbol = machine.isDefault ? "checkmark.circle.fill" : ""},
                  {.text = machine.id},
                  {.text = machine.status},
                  {.text = machine.cpus},
                  {.text = machine.memory},
                  {.text = machine.ipAddress},
                  {.text = machine.createdDate}},
        .accessibilityIdentifier = "machine.row." + machine.id,
        .accessibilityLabel =
            "Machine " + machine.id + ", status " + machine.status + ", IP address " + machine.ipAddress,
    };
}

// The whole text has to match: "Running" counts, "running now" does not.
bool isRunningMachine(const MachineRow& machine) {
    return lowercased(machine.status) == "running";
}

} // namespace pallinor
