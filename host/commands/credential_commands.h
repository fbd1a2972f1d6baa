#pragma once

#include <memory>

namespace ovix {

class CommandTable;
class CredentialStore;

// `save_login_credentials`, `load_login_credentials`, `clear_login_credentials`: the remembered
// phone and password digest as one JSON entry {phone, digest} in `store`.
void addCredentialCommands(CommandTable &table, std::shared_ptr<CredentialStore> store);

} // namespace ovix
