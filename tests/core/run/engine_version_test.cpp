// The start-up check of the engine library's version.
#include "core/run/engine_version.h"

#include <gtest/gtest.h>

#include "support/recording_ui.h"

namespace tavo {
namespace {

TEST(EngineVersion, OnlyTheMajorVersionMustMatch) {
    const struct {
        std::int32_t library, program;
        bool fits;
    } cases[] = {
        {10100, 10100, true},   // the same
        {10000, 10100, true},   // an older minor version: the program calls nothing it lacks
        {10203, 10100, true},   // a newer minor version only adds
        {20000, 10100, false},  // another major version changes what callers rely on
        {9999, 10100, false},   // 0.99.99
    };
    for (const auto& c : cases) {
        test::RecordingUi ui;
        EXPECT_EQ(EngineVersionFits(c.library, c.program, "/x/libkalkul.so.1", ui), c.fits) << c.library;
        EXPECT_EQ(ui.messages.size(), c.fits ? 0u : 1u) << c.library;
    }
}

TEST(EngineVersion, RefusalNamesTheFileAndBothVersions) {
    test::RecordingUi ui;
    EXPECT_FALSE(EngineVersionFits(20103, 10100, "/opt/TAVO/libkalkul.so.1", ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
    EXPECT_EQ(ui.messages[0].caption, "Fehler");
    EXPECT_EQ(ui.messages[0].text,
              "Die Engine-Bibliothek /opt/TAVO/libkalkul.so.1 hat die Version 2.1.3, dieses Programm braucht eine "
              "Version 1.x. Das Programm wird beendet.");
    // Without a file name the library is named by its own.
    test::RecordingUi unnamed;
    EXPECT_FALSE(EngineVersionFits(20000, 10100, "", unnamed));
    ASSERT_EQ(unnamed.messages.size(), 1u);
    EXPECT_EQ(unnamed.messages[0].text.rfind("Die Engine-Bibliothek libkalkul hat die Version 2.0.0,", 0), 0u);
}

}  // namespace
}  // namespace tavo
