// Created-object tracking: which runtime created each object made from inside the application, stamped on every
// list before it is published, so every row action is routed to the runtime that owns the row.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/base/UnicodeText.h"

#include <QPointer>

namespace pallinor {

namespace {

// Keeps only the records of listed rows, then gives every row its record's creator, or the kind's default.
template<class Row>
std::vector<Row> stampCreators(std::unordered_map<std::string, ObjectCreatorCommand>& records, std::vector<Row> rows,
                               ObjectCreatorCommand fallback) {
    std::unordered_map<std::string, ObjectCreatorCommand> kept;
    for (const Row& row : rows) {
        if (const auto found = records.find(row.id); found != records.end()) {
            kept.insert(*found);
        }
    }
    records = std::move(kept);
    for (Row& row : rows) {
        const auto found = records.find(row.id);
        row.creatorCommand = found == records.end() ? fallback : found->second;
    }
    return rows;
}

// The first row whose name is the given name, trimmed; nothing for a name that matches no row.
template<class Row>
const Row* rowNamed(const std::vector<Row>& rows, const std::string& name) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(name);
    for (const Row& row : rows) {
        if (row.name == trimmed) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

std::vector<ContainerRow> AppState::applyContainerCreatorCommands(std::vector<ContainerRow> rows) {
    return stampCreators(containerCreatorCommands_, std::move(rows), ObjectCreatorCommand::container);
}

std::vector<ImageRow> AppState::applyImageCreatorCommands(std::vector<ImageRow> rows) {
    return stampCreators(imageCreatorCommands_, std::move(rows), ObjectCreatorCommand::container);
}

std::vector<ImageRow> AppState::applyDockerImageCreatorCommands(std::vector<ImageRow> rows) {
    return stampCreators(dockerImageCreatorCommands_, std::move(rows), ObjectCreatorCommand::docker);
}

std::vector<NetworkRow> AppState::applyNetworkCreatorCommands(std::vector<NetworkRow> rows) {
    return stampCreators(networkCreatorCommands_, std::move(rows), ObjectCreatorCommand::container);
}

std::vector<MachineRow> AppState::applyMachineCreatorCommands(std::vector<MachineRow> rows) {
    return stampCreators(machineCreatorCommands_, std::move(rows), ObjectCreatorCommand::container);
}

std::vector<VolumeRow> AppState::applyVolumeCreatorCommands(std::vector<VolumeRow> rows) {
    return stampCreators(volumeCreatorCommands_, std::move(rows), ObjectCreatorCommand::container);
}

QCoro::Task<IdentifierSet> AppState::currentContainerIDsForTracking() {
    QPointer<AppState> self(this);
    std::optional<std::vector<ContainerRow>> rows;
    QCoro::Task<std::vector<ContainerRow>> fetch = fetchContainerRows();
    try {
        rows = co_await fetch;
    } catch (...) {
        // The caller's own action reports its outcome; the published list stands in.
    }
    IdentifierSet identifiers;
    if (!rows && self) {
        rows = containers();
    }
    for (const ContainerRow& row : rows.value_or(std::vector<ContainerRow>{})) {
        identifiers.insert(row.id);
    }
    co_return identifiers;
}

QCoro::Task<std::optional<std::string>> AppState::recordCreatedContainer(IdentifierSet previousIDs,
                                                                         ObjectCreatorCommand command,
                                                                         std::optional<std::string> preferredID) {
    QPointer<AppState> self(this);
    std::optional<std::vector<ContainerRow>> rows;
    QCoro::Task<std::vector<ContainerRow>> fetch = fetchContainerRows();
    try {
        rows = co_await fetch;
    } catch (...) {
        // The run itself succeeded and was reported; what it printed is the best answer left.
    }
    if (!rows || !self) {
        co_return preferredID;
    }
    std::optional<std::string> chosen;
    std::vector<const ContainerRow*> newRows;
    for (const ContainerRow& row : *rows) {
        if (preferredID && row.id == *preferredID) {
            chosen = preferredID;
        }
        if (!previousIDs.contains(row.id)) {
            newRows.push_back(&row);
        }
    }
    if (!chosen && newRows.size() == 1) {
        chosen = newRows.front()->id;
    }
    if (chosen) {
        containerCreatorCommands_[*chosen] = command;
    }
    setContainers(applyContainerCreatorCommands(std::move(*rows)));
    co_return chosen;
}

void AppState::recordCreatedMachine(const std::optional<std::string>& name, const IdentifierSet& previousIDs,
                                    ObjectCreatorCommand command) {
    const std::string trimmed = name ? trimmingWhitespaceAndNewlines(*name) : std::string();
    std::optional<std::string> chosen;
    if (!trimmed.empty()) {
        // A named machine is found by its name only: a different new machine is not taken for it.
        for (const MachineRow& row : machines()) {
            if (row.id == trimmed) {
                chosen = row.id;
                break;
            }
        }
    } else {
        std::vector<std::string> newIDs;
        for (const MachineRow& row : machines()) {
            if (!previousIDs.contains(row.id)) {
                newIDs.push_back(row.id);
            }
        }
        if (newIDs.size() == 1) {
            chosen = newIDs.front();
        }
    }
    if (!chosen) {
        return;
    }
    machineCreatorCommands_[*chosen] = command;
    setMachines(applyMachineCreatorCommands(machines()));
}

void AppState::recordCreatedNetwork(const std::string& name, ObjectCreatorCommand command) {
    if (const NetworkRow* row = rowNamed(networks(), name)) {
        networkCreatorCommands_[row->id] = command;
        setNetworks(applyNetworkCreatorCommands(networks()));
    }
}

void AppState::recordCreatedVolume(const std::string& name, ObjectCreatorCommand command) {
    if (const VolumeRow* row = rowNamed(volumes(), name)) {
        volumeCreatorCommands_[row->id] = command;
        setVolumes(applyVolumeCreatorCommands(volumes()));
    }
}

void AppState::revealLaunchedContainer(std::string id) {
    if (selectedMenu().value_or(SidebarItem::containers) != SidebarItem::containers) {
        selectMenu(SidebarItem::containers, false);
    }
    setSelectedContainerIDs({std::move(id)});
    setSelectedImageIDs({});
    setShowImageRunPanel(false);
}

} // namespace pallinor
