// The undo items' texts and the accelerator rule of a menu.
#include "core/shell/menu_texts.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

// A step name follows a colon; with an empty name the colon goes too, leaving the plain command.
TEST(MenuTexts, UndoItemsNameTheirStep) {
    EXPECT_EQ(UndoItemText("Verschieben"), "&Rückgängig: Verschieben");
    EXPECT_EQ(RedoItemText("Löschen"), "&Wiederherstellen: Löschen");
    EXPECT_EQ(UndoItemText(""), "&Rückgängig");
    EXPECT_EQ(RedoItemText(""), "&Wiederherstellen");
}

TEST(MenuTexts, TheAcceleratorIsTheLetterAfterTheAmpersand) {
    // The result is in lower case, umlauts included, and is empty if no letter is marked. A
    // doubled ampersand is a literal one and marks nothing, so "A&&B &Cde" yields c, not b. An
    // ampersand at the very end has no letter to mark.
    const struct {
        const char* text;
        const char* accelerator;
    } cases[] = {
        {"&Neu", "n"},     {"Sto&p", "p"},           {"Ö&ffnen...", "f"}, {"&Übereinander", "ü"},
        {"Inf&o...", "o"}, {"Messen && Regeln", ""}, {"A&&B &Cde", "c"},  {"ohne", ""},
        {"Ende&", ""},     {"&1 PID.SIM", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AcceleratorOf(c.text), c.accelerator);
    }
}

TEST(MenuTexts, ClashesAreNamedInPairsWhateverTheCase) {
    // Two pairs share a letter here, e and ü, the second only once case is ignored. &Beenden has b
    // to itself and must not appear.
    const std::vector<std::string> datei = {"&Einstellungen", "Drucker&einrichtung...", "&Beenden", "&Übersicht",
                                            "&über"};
    const auto clashes = AcceleratorClashes(datei);
    ASSERT_EQ(clashes.size(), 2u);
    EXPECT_EQ(clashes[0], (std::pair<std::string, std::string>("&Einstellungen", "Drucker&einrichtung...")));
    EXPECT_EQ(clashes[1], (std::pair<std::string, std::string>("&Übersicht", "&über")));
    // Items without an accelerator never clash; p, s and t differ.
    EXPECT_TRUE(AcceleratorClashes({"&Parameter", "&Start", "S&top", "ohne"}).empty());
}

}  // namespace
}  // namespace tavo
