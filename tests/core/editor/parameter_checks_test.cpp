// The parameter dialog's rules: value form, key filter, and taking the fields.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <limits>

#include "core/editor/parameter_checks.h"
#include "core/model/block_model.h"
#include "support/recording_ui.h"

namespace tavo {
namespace {

TEST(ParameterDialog, ValuesShowWithFourDecimalsInTenCharacters) {
    EXPECT_EQ(FormatParameterValue(1.5f), "    1.5000");
    EXPECT_EQ(FormatParameterValue(-0.25f), "   -0.2500");
    // Ten is the least width and not a limit: this text has eleven characters and is not cut.
    EXPECT_EQ(FormatParameterValue(123456.0f), "123456.0000");
}

TEST(ParameterDialog, KeysAValueFieldTakes) {
    // The comma key enters a point, since the text check refuses a comma. Backspace is among the
    // keys passed on below, or the field could not be corrected.
    EXPECT_EQ(NumberKeyPress(','), '.');
    EXPECT_EQ(NumberKeyPress('.'), '.');
    for (char c : std::string("0123456789+-Ee\b")) EXPECT_EQ(NumberKeyPress(c), c) << int(c);
    for (char c : std::string("aXf ;/\t")) EXPECT_FALSE(NumberKeyPress(c).has_value()) << int(c);
}

TEST(ParameterDialog, TextChecks) {
    struct Case {
        const char* text;
        ParameterTextCheck check;
        float value;
    };
    // Blanks may lead but not follow, because the shown values are padded on the left. A value too
    // small for a float counts as 0 and is accepted. 1E50 would fit a double but not a float, so
    // it is out of range just as 1e400 is.
    const Case cases[] = {
        {"1.5", ParameterTextCheck::Ok, 1.5f},
        {"   -2", ParameterTextCheck::Ok, -2.0f},
        {"1E38", ParameterTextCheck::Ok, 1e38f},
        {"2.5e-3", ParameterTextCheck::Ok, 2.5e-3f},
        {".5", ParameterTextCheck::Ok, 0.5f},
        {"5.", ParameterTextCheck::Ok, 5.0f},
        {"1e-60", ParameterTextCheck::Ok, 0.0f},
        {"1E50", ParameterTextCheck::OutOfRange, 0.0f},
        {"-1E39", ParameterTextCheck::OutOfRange, 0.0f},
        {"1e400", ParameterTextCheck::OutOfRange, 0.0f},
        {"--1", ParameterTextCheck::NotANumber, 0.0f},
        {"", ParameterTextCheck::NotANumber, 0.0f},
        {"   ", ParameterTextCheck::NotANumber, 0.0f},
        {"1.5 ", ParameterTextCheck::NotANumber, 0.0f},
        {"1,5", ParameterTextCheck::NotANumber, 0.0f},
        {"1e", ParameterTextCheck::NotANumber, 0.0f},
        {".", ParameterTextCheck::NotANumber, 0.0f},
        {"nan", ParameterTextCheck::NotANumber, 0.0f},
        {"0x10", ParameterTextCheck::NotANumber, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        const ParameterTextResult r = CheckParameterText(c.text);
        EXPECT_EQ(r.Check, c.check);
        if (c.check == ParameterTextCheck::Ok) {
            EXPECT_EQ(r.Value, c.value);
        }
    }
}

// The program runs under the user's locale; a German one reads "2.5" as 2 with
// strtod. The fields take a point in every locale.
TEST(ParameterDialog, TextChecksIgnoreTheProcessLocale) {
    const char* set = nullptr;
    // Systems spell the locale's name differently, and setlocale returns null for one it does not
    // know, so the first that works is taken.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        if ((set = std::setlocale(LC_ALL, name)) != nullptr) break;
    }
    ASSERT_NE(set, nullptr) << "the German locale is installed by scripts/install-deps";
    const ParameterTextResult half = CheckParameterText("2.5");
    const ParameterTextResult big = CheckParameterText("1.5E50");
    // The locale belongs to the whole process. It is set back before the results are checked, so
    // that later tests run under the C locale again.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(half.Check, ParameterTextCheck::Ok);
    EXPECT_EQ(half.Value, 2.5f);
    EXPECT_EQ(big.Check, ParameterTextCheck::OutOfRange);
}

TEST(ParameterDialog, OkTakesGoodFieldsAndReportsEachBadOne) {
    MObject block;
    block.AllocArrays(0, 0, 4);
    for (int i = 1; i <= 4; ++i) block.SetParam(i, static_cast<float>(i), "p");
    test::RecordingUi ui;
    // Each text goes to the parameter at its position. A bad field keeps its old value, here 1 and
    // 3, and does not stop the good ones after it from being taken.
    ApplyParameterTexts(block, "", {"1E50", "7.25", "abc", "-1"}, ui);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].caption, "Eingabefehler");
    EXPECT_EQ(ui.messages[0].text, "Der Wertebereich wurde überschritten!");
    EXPECT_EQ(ui.messages[1].caption, "Achtung");
    EXPECT_EQ(ui.messages[1].text, "Ein Datenfeld enthält keinen gültigen Zahlenwert, der Wert bleibt unverändert.");
    EXPECT_EQ(block.Params[0].Value, 1.0f);
    EXPECT_EQ(block.Params[1].Value, 7.25f);
    EXPECT_EQ(block.Params[2].Value, 3.0f);
    EXPECT_EQ(block.Params[3].Value, -1.0f);
    EXPECT_EQ(block.Name, "");  // an empty name is taken without a test
}

TEST(ParameterDialog, AFieldLeftAsShownKeepsTheExactValue) {
    // Four decimals cannot show these; OK on the untouched fields must not
    // round them (a time constant of 5E-5 would become 0).
    const float values[] = {5e-5f, 0.123456f, -1234.56789f, std::numeric_limits<float>::quiet_NaN(), 2.0f};
    MObject block;
    block.AllocArrays(0, 0, 5);
    std::vector<std::string> texts;
    for (int i = 0; i < 5; ++i) {
        block.Params[static_cast<std::size_t>(i)].Value = values[i];
        texts.push_back(FormatParameterValue(values[i]));
    }
    // Only the fifth field differs from its shown text, so it is the only one to be read as a
    // number.
    texts[4] = "3";
    test::RecordingUi ui;
    ApplyParameterTexts(block, "PT1", texts, ui);
    // The shown text of the NaN would fail the number check, so silence here proves that untouched
    // fields are not checked at all.
    EXPECT_TRUE(ui.messages.empty());
    for (int i = 0; i < 4; ++i) {
        // The bits are compared because a NaN is not equal to itself.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(block.Params[static_cast<std::size_t>(i)].Value),
                  std::bit_cast<std::uint32_t>(values[i]))
            << "parameter " << i + 1;
    }
    EXPECT_EQ(block.Params[4].Value, 3.0f);
    // A field that was changed is taken as typed.
    ApplyParameterTexts(block, "PT1", {"0.0000"}, ui);
    // The typed text lacks the padding of a shown value, so it counts as changed and replaces the
    // small value that was kept before.
    EXPECT_EQ(block.Params[0].Value, 0.0f);
}

TEST(ParameterDialog, ParametersFromFiftyOnAreNeverTaken) {
    MObject block;
    block.AllocArrays(0, 0, 51);
    const std::vector<std::string> texts(51, "9");
    test::RecordingUi ui;
    ApplyParameterTexts(block, "Regler", texts, ui);
    // Index 48 is parameter 49, the last one taken. The two after it keep the 0 they had, and no
    // message tells the user.
    EXPECT_EQ(block.Params[48].Value, 9.0f);
    EXPECT_EQ(block.Params[49].Value, 0.0f);
    EXPECT_EQ(block.Params[50].Value, 0.0f);
    EXPECT_EQ(block.Name, "Regler");
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tavo
