#include "core/shell/menu_texts.h"

namespace tavo {

namespace {

std::string named(const char* item, const std::string& step) {
    std::string text = item;
    if (!step.empty()) text += ": " + step;
    return text;
}

// The length of the UTF-8 character that starts with `lead`.
std::size_t charLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string UndoItemText(const std::string& step) { return named("&Rückgängig", step); }

std::string RedoItemText(const std::string& step) { return named("&Wiederherstellen", step); }

std::string AcceleratorOf(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[i + 1]);
        std::string c(text.substr(i + 1, charLength(lead)));
        if (c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z') c[0] = static_cast<char>(c[0] - 'A' + 'a');
        // Latin-1 capitals in two bytes (Ä, Ö, Ü, ...): the small letter is
        // 0x20 further on.
        if (c.size() == 2 && static_cast<unsigned char>(c[0]) == 0xC3) {
            const auto second = static_cast<unsigned char>(c[1]);
            if (second >= 0x80 && second <= 0x9E && second != 0x97) c[1] = static_cast<char>(second + 0x20);
        }
        return c;
    }
    return {};
}

std::vector<std::pair<std::string, std::string>> AcceleratorClashes(const std::vector<std::string>& items) {
    std::vector<std::pair<std::string, std::string>> clashes;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string a = AcceleratorOf(items[i]);
        if (a.empty()) continue;
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            if (AcceleratorOf(items[j]) == a) clashes.emplace_back(items[i], items[j]);
        }
    }
    return clashes;
}

}  // namespace tavo
