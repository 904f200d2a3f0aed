// The parameter dialog's rules: value form, key filter, and taking the fields.
#include <gtest/gtest.h>

#include "core/editor/parameter_checks.h"
#include "core/model/block_model.h"
#include "support/recording_ui.h"

namespace tavo {
namespace {

TEST(ParameterDialog, ValuesShowWithFourDecimalsInTenCharacters) {
    EXPECT_EQ(FormatParameterValue(1.5f), "    1.5000");
    EXPECT_EQ(FormatParameterValue(-0.25f), "   -0.2500");
    EXPECT_EQ(FormatParameterValue(123456.0f), "123456.0000");
}

TEST(ParameterDialog, KeysAValueFieldTakes) {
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

TEST(ParameterDialog, OkTakesGoodFieldsAndReportsEachBadOne) {
    MObject block;
    block.AllocArrays(0, 0, 4);
    for (int i = 1; i <= 4; ++i) block.SetParam(i, static_cast<float>(i), "p");
    test::RecordingUi ui;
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

TEST(ParameterDialog, ParametersFromFiftyOnAreNeverTaken) {
    MObject block;
    block.AllocArrays(0, 0, 51);
    const std::vector<std::string> texts(51, "9");
    test::RecordingUi ui;
    ApplyParameterTexts(block, "Regler", texts, ui);
    EXPECT_EQ(block.Params[48].Value, 9.0f);
    EXPECT_EQ(block.Params[49].Value, 0.0f);
    EXPECT_EQ(block.Params[50].Value, 0.0f);
    EXPECT_EQ(block.Name, "Regler");
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tavo
