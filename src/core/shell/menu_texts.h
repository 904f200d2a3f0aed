// Menu item texts the program builds from its state (the undo items name
// their step), and the rule that no two items of one menu share an
// accelerator letter.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavo {

// "&Rückgängig: Verschieben", or "&Rückgängig" when there is no step.
std::string UndoItemText(const std::string& step);
// "&Wiederherstellen: Löschen", or "&Wiederherstellen".
std::string RedoItemText(const std::string& step);

// The accelerator of an item text (UTF-8): the character after a single
// "&", in lower case; "" when the text has none ("&&" is a plain "&").
std::string AcceleratorOf(std::string_view text);

// Every pair of items of one menu whose accelerators are the same letter.
std::vector<std::pair<std::string, std::string>> AcceleratorClashes(const std::vector<std::string>& items);

}  // namespace tavo
