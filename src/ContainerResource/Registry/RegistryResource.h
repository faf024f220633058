// RegistryResource: one stored registry login as a managed resource: host (its id and name), user name, the
// dates it was stored and changed, labels. No validation on construction; all six JSON keys are required.
//   const RegistryResource login(info);   // from the keychain's listing
#pragma once

#include "ContainerResource/Common/DateCoding.h"
#include "ContainerResource/Common/ResourceLabels.h"

#include "Cofferly/RegistryLoginInfo.h"

#include "app/base/Date.h"

#include <string>

namespace ContainerResource {

class RegistryResource {
public:
    RegistryResource(const std::string& hostname, std::string username, pallinor::Date creationDate,
                     pallinor::Date modificationDate, ResourceLabels labels);
    explicit RegistryResource(const Cofferly::RegistryLoginInfo& login);

    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::string& username() const { return username_; }
    pallinor::Date creationDate() const { return creationDate_; }
    pallinor::Date modificationDate() const { return modificationDate_; }
    const ResourceLabels& labels() const { return labels_; }

    // A host name of dot-separated labels, or hex digits and colons in brackets, with an optional ":port".
    static bool nameValid(const std::string& name);
    static std::string generateId();

    static RegistryResource fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON(DateCoding coding = DateCoding::secondsSinceReferenceDate) const;

private:
    RegistryResource() = default;

    std::string id_;
    std::string name_;
    std::string username_;
    pallinor::Date creationDate_;
    pallinor::Date modificationDate_;
    ResourceLabels labels_;
};

} // namespace ContainerResource
