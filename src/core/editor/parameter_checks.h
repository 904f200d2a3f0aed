// The parameter dialog's rules as plain functions: how a value is shown,
// which keys a value field takes, and how OK takes the fields back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

class MObject;
class Ui;

// Parameters from this number on are shown but never taken back.
inline constexpr int kFirstUntakenParameter = 50;

// Fixed point with 4 decimals, left-padded to 10 characters: 1.5 ->
// "    1.5000".
std::string FormatParameterValue(float value);

// What a typed key becomes in a value field: "," and "." give ".", the
// digits, "+", "-", "E", "e" and backspace ('\b') pass, anything else is
// swallowed (nothing).
std::optional<char> NumberKeyPress(char key);

enum class ParameterTextCheck { Ok, OutOfRange, NotANumber };

struct ParameterTextResult {
    ParameterTextCheck Check = ParameterTextCheck::NotANumber;
    float Value = 0.0f;  // the number rounded to a float, when Ok
};

// A field's text as a decimal real: leading blanks skipped, optional sign,
// digits with an optional ".", optional exponent; nothing may follow. A
// well-formed number beyond the float range (about 3.4E38) is OutOfRange; an
// empty or malformed text is NotANumber.
ParameterTextResult CheckParameterText(std::string_view text);

// The OK button: each of the block's parameters 1..49 takes its field
// (`valueTexts[i - 1]`) when the field is good; a bad field keeps the old
// value and shows its own box ("Der Wertebereich wurde überschritten!",
// caption "Eingabefehler"; "Ein Datenfeld enthält keinen gültigen
// Zahlenwert, der Wert bleibt unverändert.", caption "Achtung"). Then the
// name is taken as it is. Fields missing from `valueTexts` are left alone.
void ApplyParameterTexts(MObject& block, std::string_view nameText, const std::vector<std::string>& valueTexts, Ui& ui);

}  // namespace tavo
