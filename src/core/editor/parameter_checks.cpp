#include "core/editor/parameter_checks.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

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
    // Read with a point whatever the process locale says: the program runs
    // under a German one. A text of the right form that gives no number has
    // an exponent beyond the double range; one far below it gives zero,
    // which a float holds.
    const std::optional<double> parsed = parseReal(text);
    const double value = parsed.value_or(std::numeric_limits<double>::infinity());
    if (std::isinf(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        return {ParameterTextCheck::OutOfRange, 0.0f};
    }
    return {ParameterTextCheck::Ok, static_cast<float>(value)};
}

void ApplyParameterTexts(MObject& block, std::string_view nameText, const std::vector<std::string>& valueTexts,
                         Ui& ui) {
    for (int i = 1; i <= block.ParCount() && i < kFirstUntakenParameter; ++i) {
        if (static_cast<std::size_t>(i) > valueTexts.size()) break;
        const std::string& text = valueTexts[static_cast<std::size_t>(i - 1)];
        TParamRec& param = block.Params[static_cast<std::size_t>(i - 1)];
        // Four decimals do not show every value: a field left as it was
        // shown keeps the value it showed, not its rounded text.
        if (text == FormatParameterValue(param.Value)) continue;
        const ParameterTextResult r = CheckParameterText(text);
        switch (r.Check) {
            case ParameterTextCheck::Ok:
                param.Value = r.Value;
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
