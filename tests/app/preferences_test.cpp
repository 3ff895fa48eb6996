// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The shared view preferences and the welcome note, over a settings file of
// their own.
#include "app/preferences.h"
#include "app/welcome_note.h"
#include "theme/editor_palette.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::app;

namespace {

// Gives each test a settings file in a temporary folder of its own. The palette is saved when the
// fixture is built and put back when it is destroyed, also after a failed assertion, because the
// theme changes it for the whole application.
class PreferencesTest : public ::testing::Test
{
protected:
    ~PreferencesTest() override { QApplication::setPalette(original); }
    // An invalid value leaves the key out, which stands for a first start. Each call clears and
    // reuses the same file, so an earlier object should be done with by then. The caller owns the
    // result and must keep it alive as long as a controller uses its raw pointer.
    std::unique_ptr<QSettings> settingsWith(const QString &key, const QVariant &value)
    {
        auto settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        settings->clear();
        if (value.isValid())
            settings->setValue(key, value);
        return settings;
    }
    QTemporaryDir dir;
    QPalette original = QApplication::palette();
};

} // namespace

TEST_F(PreferencesTest, StoredValuesAreReadExactlyAndClamped)
{
    struct GutterCase
    {
        QVariant stored;
        double shown;
    };
    // The range is 8 to 200: 500 comes down to 200 and 2 goes up to 8. Text that is no number and
    // a missing key both give 32, and 40.5 passes without rounding.
    for (const GutterCase &c :
         {GutterCase{500.0, 200.0}, GutterCase{2.0, 8.0}, GutterCase{QStringLiteral("wide"), 32.0},
          GutterCase{QVariant(), 32.0}, GutterCase{40.5, 40.5}}) {
        auto settings = settingsWith(GutterWidthController::key, c.stored);
        EXPECT_EQ(GutterWidthController(settings.get()).width(), c.shown) << c.stored.toString().toStdString();
    }
    struct ThemeCase
    {
        QString stored;
        ThemeMode mode;
    };
    for (const ThemeCase &c :
         {ThemeCase{QStringLiteral("dark"), ThemeMode::dark}, ThemeCase{QStringLiteral("Dark"), ThemeMode::system},
          ThemeCase{QStringLiteral("light"), ThemeMode::light}, ThemeCase{QString(), ThemeMode::system}}) {
        // A null string becomes an invalid QVariant, so the last case tests a missing key and not
        // a stored empty text. "Dark" falls back to system because the match is case-sensitive.
        auto settings = settingsWith(ThemeController::key, c.stored.isNull() ? QVariant() : QVariant(c.stored));
        EXPECT_EQ(ThemeController(settings.get(), nullptr).mode(), c.mode) << c.stored.toStdString();
    }
    auto minutes = settingsWith(CountModeController::key, QStringLiteral("minutes"));
    EXPECT_EQ(CountModeController(minutes.get()).mode(), CountMode::minutes);
    auto unknown = settingsWith(CountModeController::key, QStringLiteral("Words"));
    EXPECT_EQ(CountModeController(unknown.get()).mode(), CountMode::words);
}

TEST_F(PreferencesTest, ChangesNotifyAndSurviveARestart)
{
    {
        auto settings = settingsWith(GutterWidthController::key, QVariant());
        GutterWidthController gutter(settings.get());
        QSignalSpy changes(&gutter, &GutterWidthController::changed);
        gutter.setWidth(57.0); // every step of a drag is kept
        gutter.setWidth(1000.0);
        EXPECT_EQ(gutter.width(), 200.0);
        // Two calls, two signals: the second width is clamped from 1000 to 200 but is still a
        // change from 57.
        EXPECT_EQ(changes.count(), 2);
        CountModeController count(settings.get());
        count.setMode(CountMode::characters);
        ThemeController theme(settings.get(), nullptr);
        theme.setThemeMode(ThemeMode::dark);
    }
    // The controllers and their settings object went out of scope above, and QSettings writes
    // pending changes when it is destroyed. A new object on the same file plays the restarted
    // application.
    QSettings again(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    EXPECT_EQ(GutterWidthController(&again).width(), 200.0);
    EXPECT_EQ(CountModeController(&again).mode(), CountMode::characters);
    EXPECT_EQ(ThemeController(&again, nullptr).mode(), ThemeMode::dark);
}

TEST_F(PreferencesTest, ThemeSetsTheApplicationPaletteTheEditorReads)
{
    auto settings = settingsWith(ThemeController::key, QVariant());
    // Declared before the theme, which is given a pointer to it, and so destroyed after it.
    SystemAppearance desktop;
    ThemeController theme(settings.get(), &desktop);
    QSignalSpy changes(&theme, &ThemeController::changed);

    theme.setThemeMode(ThemeMode::dark);
    EXPECT_EQ(editor::currentThemeBrightness(), editor::Brightness::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x43, 0x49, 0x4E));
    theme.setThemeMode(ThemeMode::light);
    EXPECT_EQ(editor::currentThemeBrightness(), editor::Brightness::light);

    // "System" follows the desktop's announced preference as it changes.
    theme.setThemeMode(ThemeMode::system);
    desktop.setPreference(editor::Brightness::dark);
    EXPECT_EQ(theme.brightness(), editor::Brightness::dark);
    EXPECT_EQ(editor::currentThemeBrightness(), editor::Brightness::dark);
    desktop.setPreference(editor::Brightness::light);
    EXPECT_EQ(editor::currentThemeBrightness(), editor::Brightness::light);
    // Three mode changes and two changes of the desktop's preference while following it make five.
    // The later preference change to dark must leave the chosen light mode alone.
    EXPECT_EQ(changes.count(), 5);
    // Not followed while a mode is chosen.
    theme.setThemeMode(ThemeMode::light);
    desktop.setPreference(editor::Brightness::dark);
    EXPECT_EQ(editor::currentThemeBrightness(), editor::Brightness::light);
}

TEST_F(PreferencesTest, WelcomeNoteIsOfferedOnceAndNeverOverwritten)
{
    auto settings = settingsWith(WelcomeNote::offeredKey, QVariant());
    const QString documents = dir.filePath(QStringLiteral("home/Documents"));
    // The folder comes from a function, which keeps the note inside the temporary directory.
    // "home/Documents" does not exist yet, so ensureFile has to create the folders as well.
    WelcomeNote note(settings.get(), [documents] { return documents; });
    EXPECT_TRUE(note.takeFirstRun());
    EXPECT_FALSE(note.takeFirstRun());

    const QString path = note.ensureFile(WelcomeVariant::desktop);
    EXPECT_EQ(path, documents + QStringLiteral("/Welcome to Nobrel.md"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.readAll().startsWith("# Welcome to Nobrel\n"));
    file.resize(0);
    file.write("My own notes");
    file.close();
    note.ensureFile(WelcomeVariant::desktop);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("My own notes")) << "the user's edits stay";
    file.close();
    QFile::remove(path);
    // The first run was taken long before this call, so it is the missing file that decides, not
    // the stored mark.
    note.ensureFile(WelcomeVariant::desktop);
    EXPECT_TRUE(QFile::exists(path)) << "a deleted note is written afresh";
}

TEST_F(PreferencesTest, SpellCheckingIsOnUntilTurnedOffAndKeepsItsLanguage)
{
    {
        auto settings = settingsWith(SpellCheckingController::enabledKey, QVariant());
        SpellCheckingController spelling(settings.get());
        QSignalSpy found(&spelling, &SpellCheckingController::changed);
        // The checker becomes ready only after a while, so its dictionaries are asked about only
        // after this wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return spelling.checker()->isReady(); }, 10000));
        EXPECT_EQ(found.count(), 1) << "the menus learn of the dictionaries";
        if (!spelling.checker()->hasDictionary()) {
            // Nothing to check with: off, and nothing breaks.
            EXPECT_FALSE(spelling.enabled());
            // Ends the whole test, so the restart part below runs only where a dictionary is
            // installed.
            GTEST_SKIP() << "no dictionary installed";
        }
        EXPECT_TRUE(spelling.enabled());
        QSignalSpy changes(&spelling, &SpellCheckingController::changed);
        spelling.setEnabled(false);
        EXPECT_FALSE(spelling.checker()->isEnabled());
        const QString language = spelling.checker()->language();
        spelling.setLanguage(QStringLiteral("xx_NONE"));
        EXPECT_EQ(spelling.checker()->language(), language) << "a language without a dictionary is refused";
        spelling.setLanguage(language);
        // The new spy starts from zero after the signal for readiness. Three setter calls follow,
        // the refused language among them, and three signals are expected.
        EXPECT_EQ(changes.count(), 3);
    }
    QSettings again(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    SpellCheckingController spelling(&again);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spelling.checker()->isReady(); }, 10000));
    // Spell checking is on when nothing is stored, so off here can only come from the saved
    // setting.
    EXPECT_FALSE(spelling.enabled());
    EXPECT_EQ(again.value(SpellCheckingController::languageKey).toString(), spelling.checker()->language());
}
