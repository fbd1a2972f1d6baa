/*
 * Registers `set_server_address`, which trims both addresses and passes them to the
 * caller-supplied `apply`. An empty error text means success; any other text becomes a failure
 * with a fixed prefix.
 */
#include "commands/server_commands.h"

#include "commands/command_table.h"

namespace ovix {

void addServerCommands(CommandTable &table, std::function<QString(const ServerAddresses &)> apply)
{
    table.add({"set_server_address", {{"apiBase", ArgType::String}, {"pushUrl", ArgType::String}}, Execution::MainThread,
               [apply = std::move(apply)](const CommandRequest &request) {
                   // Surrounding whitespace is dropped before `apply` sees the addresses, so a
                   // value of only spaces arrives as an empty string.
                   const ServerAddresses wanted{request.args().value("apiBase").toString().trimmed(),
                                                request.args().value("pushUrl").toString().trimmed()};
                   const QString error = apply(wanted);
                   if (!error.isEmpty())
                       return CommandOutcome::failure(QStringLiteral("保存服务器地址失败：") + error);
                   return CommandOutcome::success();
               }});
}

} // namespace ovix
