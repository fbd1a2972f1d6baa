/*
 * Registers four main-thread commands in the table. Two of them look up TrayFlashState in the
 * registry on every call. The registry and rules are captured by reference and must outlive the
 * table's handlers.
 */
#include "commands/app_commands.h"

#include "app/identity.h"
#include "app/state_registry.h"
#include "commands/command_table.h"
#include "shell/window_rules.h"
#include "tray/tray_flash_state.h"

namespace ovix {

void addAppCommands(CommandTable &table, StateRegistry &states, WindowRules &rules)
{
    table.add({"get_app_version", {}, Execution::MainThread, [](const CommandRequest &) {
                   return CommandOutcome::success(QString::fromLatin1(identity::kVersion));
               }});

    table.add({"set_tray_flash", {{"flashing", ArgType::Boolean}}, Execution::MainThread,
               [&states](const CommandRequest &request) {
                   // With no TrayFlashState registered the flag is not stored, yet the call still
                   // succeeds.
                   if (auto flash = states.get<TrayFlashState>())
                       flash->flashing.exchange(request.args().value("flashing").toBool());
                   return CommandOutcome::success();
               }});

    // Read-only view of the flag, so the client (and end-to-end tests) can see whether the tray is flashing.
    table.add({"get_tray_flash", {}, Execution::MainThread, [&states](const CommandRequest &) {
                   auto flash = states.get<TrayFlashState>();
                   // A missing state reads as not flashing.
                   return CommandOutcome::success(flash ? flash->flashing.load() : false);
               }});

    table.add({"close_browser_webviews", {}, Execution::MainThread, [&rules](const CommandRequest &) {
                   rules.closeBrowserWebviews();
                   return CommandOutcome::success();
               }});
}

} // namespace ovix
