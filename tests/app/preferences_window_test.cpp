// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The preferences window over a settings file of its own: every control
// changes its preference at once, and every preference is there again when
// the program starts next (new controllers over the same store).
#include "app/preferences.h"
#include "app/preferences_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace nobrel;
using namespace nobrel::app;

namespace {

/// The application's preferences as one run of the program makes them.
struct ProgramRun
{
    // All five preferences read and write the one store passed in, so a second ProgramRun over the
    // same settings file starts from what the first one left. The two BoolPreference members take
    // their key and their default here: windows are restored unless the store says otherwise,
    // remote images are not shown unless it does.
    explicit ProgramRun(QSettings *settings)
        : theme(settings, nullptr), font(settings), keep(settings),
          restore(settings, QStringLiteral("restoreWindows"), true),
          remote(settings, QStringLiteral("showRemoteImages"), false), window({&theme, &font, &keep, &restore, &remote})
    {}
    template<typename T>
    T *control(const char *name)
    {
        // findChild() searches by object name and by type together, so a control of another class
        // gives null just as a missing name does. The name is added to the failure message because
        // the template alone would not tell which control was meant.
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    ThemeController theme;
    NoteFontController font;
    KeepUntouchedMarkdownController keep;
    BoolPreference restore;
    BoolPreference remote;
    // Has to stay the last member. It is built from pointers to the controllers above, and members
    // are made in the order of declaration and destroyed in reverse, so the controllers exist
    // before the window and outlive it.
    PreferencesWindow window;
};

} // namespace

TEST(PreferencesWindowTest, EveryPreferenceChangesAtOnceAndSurvivesARestart)
{
    // The palette belongs to the application and not to this test, so the one in force is kept
    // here and put back on the last line. Otherwise the dark appearance chosen below could carry
    // over into tests that run later in the same process.
    const QPalette original = QApplication::palette();
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    QString chosenFamily;
    {
        // The block ends the first run: its window and controllers are gone before the second run
        // is made, so nothing but the store can carry a value across.
        ProgramRun first(&settings);
        // The defaults: the desktop's font, 100%, windows come back, no
        // images from the web.
        EXPECT_TRUE(first.control<QCheckBox>("preferences-desktop-font")->isChecked());
        EXPECT_FALSE(first.control<QFontComboBox>("preferences-font-family")->isEnabled());
        EXPECT_EQ(first.control<QSpinBox>("preferences-text-zoom")->value(), 100);
        EXPECT_TRUE(first.control<QCheckBox>("preferences-restore-windows")->isChecked());
        EXPECT_FALSE(first.control<QCheckBox>("preferences-show-remote-images")->isChecked());

        auto *appearance = first.control<QComboBox>("preferences-appearance");
        appearance->setCurrentIndex(appearance->findText(QStringLiteral("Dark")));
        // setCurrentIndex() called from code does not send activated(), which Qt keeps for a
        // choice made by the user, so the test sends it itself.
        Q_EMIT appearance->activated(appearance->currentIndex());
        EXPECT_EQ(first.theme.mode(), ThemeMode::dark);

        // Unticking the box is what enables the family list, which was checked to be disabled
        // while the desktop's font was in use.
        first.control<QCheckBox>("preferences-desktop-font")->setChecked(false);
        auto *family = first.control<QFontComboBox>("preferences-font-family");
        EXPECT_TRUE(family->isEnabled());
        // Installed fonts differ between machines, so the test takes whatever family is last in
        // the list and remembers its name for the second run.
        family->setCurrentIndex(family->count() - 1);
        chosenFamily = family->currentFont().family();
        first.control<QDoubleSpinBox>("preferences-font-size")->setValue(15);
        first.control<QSpinBox>("preferences-text-zoom")->setValue(130);
        first.control<QCheckBox>("preferences-keep-untouched-markdown")->setChecked(true);
        first.control<QCheckBox>("preferences-restore-windows")->setChecked(false);
        first.control<QCheckBox>("preferences-show-remote-images")->setChecked(true);
        EXPECT_EQ(first.font.family(), chosenFamily);
        EXPECT_EQ(first.font.noteFont().families.first(), chosenFamily);
        const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        // The note font is set in pixels: points times zoom times dots per inch, over 72 points to
        // the inch. At 96 dpi that is 15 * 1.3 = 19.5 points, or 26 pixels.
        EXPECT_NEAR(first.font.noteFont().pixelSize, 15 * 1.3 * dpi / 72.0, 0.01) << "zoom scales the chosen size";

        // The window follows changes made elsewhere (View > Zoom In).
        first.font.zoomBy(1);
        // One step adds ten percentage points, 130 to 140. The spin box was not touched here, so
        // the new value can only have come from the controller.
        EXPECT_EQ(first.control<QSpinBox>("preferences-text-zoom")->value(), 140);
    }
    // sync() writes pending values to the ini file before a second QSettings object is opened on
    // the same path for the next run.
    settings.sync();
    QSettings reread(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    {
        ProgramRun second(&reread);
        EXPECT_EQ(second.theme.mode(), ThemeMode::dark);
        EXPECT_EQ(second.control<QComboBox>("preferences-appearance")->currentText(), QStringLiteral("Dark"));
        EXPECT_EQ(second.font.family(), chosenFamily);
        EXPECT_EQ(second.font.pointSize(), 15);
        // 140 and not the 130 typed into the spin box: the later step through zoomBy() was stored
        // too.
        EXPECT_EQ(second.font.zoom(), 140);
        EXPECT_FALSE(second.control<QCheckBox>("preferences-desktop-font")->isChecked());
        EXPECT_TRUE(second.keep.enabled());
        EXPECT_FALSE(second.restore.enabled());
        EXPECT_TRUE(second.remote.enabled());

        // Back to the desktop's font.
        second.control<QCheckBox>("preferences-desktop-font")->setChecked(true);
        // An empty family and a size of 0 together mean the desktop's font. Ticking the box has to
        // clear both, or a size chosen earlier would stay behind.
        EXPECT_TRUE(second.font.family().isEmpty());
        EXPECT_EQ(second.font.pointSize(), 0);
    }
    QApplication::setPalette(original);
}

TEST(PreferencesWindowTest, ZoomStaysWithinItsBoundsAndCtrlZeroGoesBackTo100)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    // Stored before the controller is made, so the value out of bounds arrives from the settings
    // and not through zoomBy().
    settings.setValue(NoteFontController::zoomKey, 1000);
    NoteFontController font(&settings);
    EXPECT_EQ(font.zoom(), NoteFontController::maxZoom) << "a stored zoom out of bounds is clamped";
    // Steps taken once the lower bound is reached change nothing, so the loop ends on minZoom
    // exactly and not somewhere below it.
    for (int i = 0; i < 40; ++i)
        font.zoomBy(-1);
    EXPECT_EQ(font.zoom(), NoteFontController::minZoom);
    // A step of 0 is not a step without effect: it resets the zoom to 100, and the stored value
    // follows.
    font.zoomBy(0);
    EXPECT_EQ(font.zoom(), 100);
    EXPECT_EQ(settings.value(NoteFontController::zoomKey).toInt(), 100);
}
