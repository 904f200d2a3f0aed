#include "core/editor/parameter_checks.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/model/block_model.h"
#include "core/platform/number_format.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Leading blanks, sign, digits with at most one point (at least one digit),
// an optional exponent with at least one digit, and nothing after it.
bool isDecimalReal(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool digits = false;
    while (i < t.size() && isDigit(t[i])) {
        ++i;
        digits = true;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            digits = true;
        }
    }
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        bool exponent = false;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            exponent = true;
        }
        if (!exponent) return false;
    }
    return i == t.size();
}

}  // namespace

std::string FormatParameterValue(float value) { return formatFixed(static_cast<double>(value), 10, 4); }

std::optional<char> NumberKeyPress(char key) {
    if (key == ',' || key == '.') return '.';
    if (isDigit(key) || key == '+' || key == '-' || key == 'E' || key == 'e' || key == '\b') return key;
    return std::nullopt;
}

ParameterTextResult CheckParameterText(std::string_view text) {
    if (!isDecimalReal(text)) return {ParameterTextCheck::NotANumber, 0.0f};
    const std::string copy(text);
    errno = 0;
    const double value = std::strtod(copy.c_str(), nullptr);
    // An exponent far beyond the double range overflows to infinity; one far
    // below it underflows to zero, which a float holds.
    if (std::isinf(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        return {ParameterTextCheck::OutOfRange, 0.0f};
    }
    return {ParameterTextCheck::Ok, static_cast<float>(value)};
}

void ApplyParameterTexts(MObject& block, std::string_view nameText, const std::vector<std::string>& valueTexts,
                         Ui& ui) {
    for (int i = 1; i <= block.ParCount() && i < kFirstUntakenParameter; ++i) {
        if (static_cast<std::size_t>(i) > valueTexts.size()) break;
        const ParameterTextResult r = CheckParameterText(valueTexts[static_cast<std::size_t>(i - 1)]);
        switch (r.Check) {
            case ParameterTextCheck::Ok:
                block.Params[static_cast<std::size_t>(i - 1)].Value = r.Value;
                break;
            case ParameterTextCheck::OutOfRange:
                ui.message(MsgKind::Plain, "Eingabefehler", "Der Wertebereich wurde überschritten!", MsgButtons::Ok);
                break;
            case ParameterTextCheck::NotANumber:
                ui.message(MsgKind::Plain, "Achtung",
                           "Ein Datenfeld enthält keinen gültigen Zahlenwert, der Wert bleibt unverändert.",
                           MsgButtons::Ok);
                break;
        }
    }
    block.Name = nameText;
}

}  // namespace tavo
