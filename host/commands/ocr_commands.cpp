/*
 * Registers one command, which runs on the task pool. It hands the request's `data` string and a
 * copy of the recognizer config captured at registration to the blocking recognizer, then turns
 * the result into a command outcome.
 */
#include "commands/ocr_commands.h"

#include "commands/command_table.h"

#include <exception>

namespace ovix {

void addOcrCommands(CommandTable &table, TextRecognizerConfig config)
{
    table.add({"recognize_text", {{"data", ArgType::String}}, Execution::TaskPool,
               [config](const CommandRequest &request) {
                   // Nothing may escape a pool task: whatever goes wrong still answers the page.
                   try {
                       const TextRecognition result =
                           recognizeTextBlocking(request.args().value("data").toString(), config);
                       // The recognizer's `text` is the recognized text when `ok` is set, and
                       // otherwise serves as the failure message.
                       return result.ok ? CommandOutcome::success(result.text) : CommandOutcome::failure(result.text);
                   } catch (const std::exception &e) {
                       return CommandOutcome::failure(QStringLiteral("文字识别任务失败：") + QString::fromLocal8Bit(e.what()));
                   } catch (...) {
                       return CommandOutcome::failure(QStringLiteral("文字识别任务失败：未知错误"));
                   }
               }});
}

} // namespace ovix
