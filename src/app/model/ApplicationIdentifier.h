// ApplicationIdentifier: the application's reverse-DNS name, where the platform asks for one (the keyring
// service of its keys, among others).
//   KeychainSymmetricKeyStore keys(std::string(applicationIdentifier), "environments");
#pragma once

#include <string_view>

namespace pallinor {

inline constexpr std::string_view applicationIdentifier = "org.pallinor.Pallinor";

} // namespace pallinor
