#pragma once

#include "services/ocr/text_recognizer.h"

namespace ovix {

class CommandTable;

// `recognize_text`: runs the recognition tool on the task pool.
void addOcrCommands(CommandTable &table, TextRecognizerConfig config = TextRecognizerConfig::embedded());

} // namespace ovix
