/*
 * Assembles the sample's definition from either the configured addresses or the shipped folder,
 * and converts between local paths and file URLs. The two addresses fall back separately, so a
 * configured page can go with shipped files.
 */
#include "app/state/FirstRunSample.h"

#include "app/state/WebAddresses.h"

#include <QString>
#include <QUrl>

#include <system_error>
#include <utility>

namespace pallinor {

FirstRunSampleDefinition firstRunSampleDefinition(const FirstRunSampleAddresses& addresses) {
    const bool remote = !addresses.rawBaseURL.empty();
    // The base is joined without a separator, so it must end in a slash: "base/" gives
    // "base/main/workload-demo/Dockerfile".
    const auto fileAddress = [&](const std::string& name) {
        return remote ? addresses.rawBaseURL + "main/workload-demo/" + name
                      : fileURLOfPath(addresses.shippedFolder / name);
    };
    std::string repositoryURL = addresses.repositoryURL;
    if (repositoryURL.empty()) {
        // A folder's URL ends in a slash, so what the user copies opens as the folder.
        repositoryURL = fileURLOfPath(addresses.shippedFolder / "");
    }
    return {"Sample Workload",
            "workload-sample",
            std::move(repositoryURL),
            {{"Dockerfile", fileAddress("Dockerfile")}, {"workload.py", fileAddress("workload.py")}}};
}

std::filesystem::path shippedFirstRunSampleFolder() {
    std::error_code error;
    // On Linux this link names the running executable, whatever the working directory is.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    // Folds any ".." by text alone, without asking whether the folder exists.
    return (program.parent_path() / firstRunSampleFolderFromProgram).lexically_normal();
}

std::string fileURLOfPath(const std::filesystem::path& path) {
    // Full encoding keeps the address plain ASCII: a space becomes "%20", which toLocalFile()
    // below turns back.
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded).toStdString();
}

std::optional<std::filesystem::path> localPathOfFileURL(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || !parsed.isLocalFile()) {
        return std::nullopt;
    }
    return std::filesystem::path(parsed.toLocalFile().toStdString());
}

} // namespace pallinor
