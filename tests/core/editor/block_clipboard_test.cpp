// The clipboard form of a block: written as the simulation file does, read back.
#include <gtest/gtest.h>

#include "core/editor/block_clipboard.h"

namespace tavo {
namespace {

MObject sampleBlock() {
    MObject b;
    b.Number = 7;
    b.RefNumber = 3;
    b.X = -16;
    b.Y = 240;
    b.Name = "  Summierer Ä";
    // The arrays must have their sizes before the ports and the parameter are filled in below.
    b.AllocArrays(2, 1, 1);
    b.EngineInfo = 4;
    b.SetInput(1, 0, 8);
    b.SetInput(2, 0, 24);
    // SetInput counts from 1 but the array from 0: this is the second input, the one just placed
    // at height 24.
    b.Inputs[1].Tag = 5;
    b.SetOutput(1, 32, 16);
    b.SetParam(1, 0.1f, "Verstärkung");
    return b;
}

TEST(BlockClipboard, TheLinesOfTheSimulationFile) {
    // After the name come the counts of inputs, outputs and parameters and the engine info. Each
    // port then takes three lines, two offsets and the tag, so the second input reads 0, 24, 5.
    // The value 0.1f is written with 15 digits and therefore shows its rounding to float.
    const std::string expected =
        "[OBJECT]\r\n7\r\n3\r\n-16\r\n240\r\n  Summierer Ä\r\n2\r\n1\r\n1\r\n4\r\n"
        "0\r\n8\r\n0\r\n0\r\n24\r\n5\r\n32\r\n16\r\n0\r\n"
        " 1.00000001490116E-0001\r\nVerstärkung\r\n";
    EXPECT_EQ(BlockToClipboardText(sampleBlock()), expected);
}

TEST(BlockClipboard, ReadsBackWhatItWrites) {
    const MObject b = sampleBlock();
    const auto back = BlockFromClipboardText(BlockToClipboardText(b));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(BlockToClipboardText(*back), BlockToClipboardText(b));
    EXPECT_EQ(back->Inputs[1].Tag, 5);
    // Exact equality is right here: 15 significant digits are more than enough to restore a float
    // bit for bit.
    EXPECT_EQ(back->Params[0].Value, 0.1f);
}

TEST(BlockClipboard, PlainLineEndsAndBlanksAroundNumbersAreTaken) {
    const auto back = BlockFromClipboardText("text before\n[OBJECT]\n 1 \n2\n3\n4\nName\n0\n0\n0\n0\n");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Number, 1);
    EXPECT_EQ(back->Y, 4);
    EXPECT_EQ(back->Name, "Name");
}

TEST(BlockClipboard, WhatIsNoBlockIsRefused) {
    const std::string full = BlockToClipboardText(sampleBlock());
    const char* bad[] = {
        "",
        "hello",
        "[OBJECT]\r\n1\r\n",                                                       // cut short
        "[OBJECT]\r\n1\r\n2\r\nx\r\n4\r\nN\r\n0\r\n0\r\n0\r\n0\r\n",               // not a number
        "[OBJECT]\r\n1\r\n2\r\n40000\r\n4\r\nN\r\n0\r\n0\r\n0\r\n0\r\n",           // beyond 16 bits
        "[OBJECT]\r\n1\r\n2\r\n3\r\n4\r\nN\r\n-1\r\n0\r\n0\r\n0\r\n",              // negative count
        "[OBJECT]\r\n1\r\n2\r\n3\r\n4\r\nN\r\n0\r\n0\r\n1\r\n0\r\n1E50\r\nP\r\n",  // beyond the float range
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(BlockFromClipboardText(text).has_value());
    }
    // Cuts the text just before the parameter's name, so the value is complete and the one line
    // missing is the last.
    EXPECT_FALSE(BlockFromClipboardText(full.substr(0, full.rfind("Verst"))).has_value());
}

}  // namespace
}  // namespace tavo
