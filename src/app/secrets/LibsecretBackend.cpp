/*
 * Finds and stores a secret in the Secret Service through libsecret's blocking calls. lookup and
 * store both start with connect and identify the item by a table of its service and account.
 * lookup turns the outcome into a status and takes care to keep absent, locked, failed and
 * unavailable apart, since the caller may make a key on some of them and must not on others. GLib
 * objects are held by unique_ptr with matching deleters, and a raw error pointer is handed to an
 * Error before the next call could set it again.
 */
#include "app/secrets/LibsecretBackend.h"

#include <memory>

#include <libsecret/secret.h>

namespace pallinor {

namespace {

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
// Frees the list nodes and drops one reference to each item, so item pointers taken from the list
// are good only while the list lives.
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using Error = std::unique_ptr<GError, ErrorFree>;
using Service = std::unique_ptr<SecretService, ObjectUnref>;
using Collection = std::unique_ptr<SecretCollection, ObjectUnref>;
using Item = std::unique_ptr<SecretItem, ObjectUnref>;
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;
using Value = std::unique_ptr<SecretValue, ValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

// The generic-password schema that secret-tool uses too; made once and kept for the process.
const SecretSchema* genericSchema() {
    // SECRET_SCHEMA_DONT_MATCH_NAME makes a search go by the attributes alone, so an item saved
    // under another schema name is found too.
    static SecretSchema* const schema =
        secret_schema_new("org.freedesktop.Secret.Generic", SECRET_SCHEMA_DONT_MATCH_NAME, "service",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, "account", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

// The table points into the strings, which must outlive it.
Attributes itemAttributes(const std::string& service, const std::string& account) {
    // Made without free functions, so dropping the table leaves the strings alone; the const_casts
    // only satisfy the void* parameters.
    Attributes attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    return attributes;
}

std::string messageOf(const Error& error) {
    return error ? error->message : "unknown error";
}

// "No Secret Service at all" is a session bus that cannot be reached, or a bus on which nothing owns or can start
// the Secret Service. Anything else (a time-out included) comes from a keyring that is there and must not be
// taken for a missing one.
bool meansNoService(const GError* error) {
    // Error codes are unique only within a domain, so the domain is compared before the code means
    // anything.
    if (error == nullptr || error->domain != G_DBUS_ERROR) {
        return false;
    }
    switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
    case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
        return true;
    // G_DBUS_ERROR_NO_REPLY, for one, ends here and becomes `failed`, which keeps loadOrCreateKey
    // from turning to a key file.
    default:
        return false;
    }
}

struct Connection {
    Service service;
    Error error;
    bool noService = false;

    // Also used when a search fails after connecting, so a service that vanishes in between can
    // still be reported as unavailable.
    SecretLookup failure() const {
        return SecretLookup{noService || meansNoService(error.get()) ? SecretLookup::Status::unavailable
                                                                     : SecretLookup::Status::failed,
                            {},
                            messageOf(error)};
    }
};

// The session bus is asked for first so that its absence is told apart from a keyring's own errors.
Connection connect() {
    Connection connection;
    GError* raw = nullptr;
    std::unique_ptr<GDBusConnection, ObjectUnref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    connection.error.reset(raw);
    if (!bus) {
        connection.noService = true;
        return connection;
    }
    // GLib expects the error pointer to be null on entry, and an error already handed to
    // connection.error must not be owned twice.
    raw = nullptr;
    connection.service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    connection.error.reset(raw);
    return connection;
}

} // namespace

SecretLookup LibsecretBackend::lookup(const std::string& service, const std::string& account) {
    Connection connection = connect();
    if (!connection.service) {
        return connection.failure();
    }
    SecretService* secrets = connection.service.get();
    const Attributes attributes = itemAttributes(service, account);
    Error& error = connection.error;
    GError* raw = nullptr;
    // A plain lookup skips locked collections and would report an existing key as missing.
    const ItemList items(secret_service_search_sync(
        secrets, genericSchema(), attributes.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &raw));
    error.reset(raw);
    // An empty GList is a null pointer, just like the result of a failed search. Testing the error
    // first keeps a failure from passing for `none`, on which the caller would make a new key.
    if (error) {
        return connection.failure();
    }
    if (!items) {
        return SecretLookup{SecretLookup::Status::none, {}, {}};
    }
    bool anyLocked = false;
    std::string unreadable = "the item's secret was not returned";
    for (GList* entry = items.get(); entry != nullptr; entry = entry->next) {
        SecretItem* item = static_cast<SecretItem*>(entry->data);
        // A locked item does not end the search, as a later match may be readable; among several
        // readable ones the first in the list wins.
        if (secret_item_get_locked(item)) {
            anyLocked = true;
            continue;
        }
        Value value(secret_item_get_secret(item));
        if (!value && secret_item_load_secret_sync(item, nullptr, &raw)) {
            value.reset(secret_item_get_secret(item));
        }
        error.reset(raw);
        raw = nullptr;
        if (error) {
            unreadable = messageOf(error);
        }
        if (value) {
            gsize length = 0;
            // The length comes from libsecret because raw key bytes may contain zeros; the copy is
            // made while `value` still owns the buffer.
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
            return SecretLookup{SecretLookup::Status::found, SymmetricKey(bytes, bytes + length), {}};
        }
    }
    // Locked outranks unreadable: with one item locked and another failing to load, the status is
    // `locked`.
    if (anyLocked) {
        return SecretLookup{SecretLookup::Status::locked, {}, "the collection holding the item stayed locked"};
    }
    return SecretLookup{SecretLookup::Status::failed, {}, unreadable};
}

std::optional<std::string> LibsecretBackend::store(const std::string& service, const std::string& account,
                                                   const SymmetricKey& secret) {
    Connection connection = connect();
    if (!connection.service) {
        return messageOf(connection.error);
    }
    SecretService* secrets = connection.service.get();
    Error& error = connection.error;
    GError* raw = nullptr;
    const Collection collection(
        secret_collection_for_alias_sync(secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
    error.reset(raw);
    if (!collection) {
        // Null without an error means that no collection carries the default alias.
        return error ? messageOf(error) : "the keyring has no default collection";
    }
    if (secret_collection_get_locked(collection.get())) {
        // A one-node list on the stack that borrows the collection; it must not be given to an
        // ItemList, which would free it.
        GList one = {collection.get(), nullptr, nullptr};
        const gint unlocked = secret_service_unlock_sync(secrets, &one, nullptr, nullptr, &raw);
        error.reset(raw);
        // The call returns how many objects it unlocked; 0 can come without an error, for instance
        // when the user dismisses the prompt.
        if (unlocked < 1) {
            return error ? messageOf(error) : "the default collection stayed locked";
        }
    }
    const Attributes attributes = itemAttributes(service, account);
    const Value value(secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                       static_cast<gssize>(secret.size()), "application/octet-stream"));
    // The Secret Service requires a label; it is what keyring managers show.
    const std::string label = service + ": " + account;
    // SECRET_ITEM_CREATE_NONE adds an item and does not replace one with the same attributes.
    const Item item(secret_item_create_sync(collection.get(), genericSchema(), attributes.get(), label.c_str(),
                                            value.get(), SECRET_ITEM_CREATE_NONE, nullptr, &raw));
    error.reset(raw);
    if (!item) {
        return messageOf(error);
    }
    return std::nullopt;
}

} // namespace pallinor
