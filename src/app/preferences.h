// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "theme/editor_stylesheet.h"

// The view preferences every window shares: the appearance, the width of the
// editor's side margins and what the count pill counts. Each controller
// reads its key once when it is made and writes it on every change; a value
// that cannot be read leaves the default in place.

#include "spelling/spell_checker.h"
#include "theme/editor_palette.h"
#include "top_strip/document_counts.h"

#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <QSettings>

#include <optional>

namespace nobrel::app {

enum class ThemeMode {
    system,
    light,
    dark
};
/// The count pill's modes are the top strip's; the preference only stores them.
using top_strip::CountMode;
using top_strip::countModeName;

QString themeModeName(ThemeMode mode);

/// What the desktop says about light and dark: the freedesktop appearance
/// setting "color-scheme" read through the settings portal, followed while
/// it changes. Without a portal it knows nothing, and the caller judges the
/// desktop's palette instead.
class SystemAppearance : public QObject
{
    Q_OBJECT
public:
    /// Asks the portal at once, without waiting for its answer.
    explicit SystemAppearance(QObject *parent = nullptr);
    /// The desktop's preference; none when no portal answered or it has none.
    std::optional<editor::Brightness> preference() const { return m_preference; }
    /// Sets the preference as if the portal had announced it.
    void setPreference(std::optional<editor::Brightness> preference);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    std::optional<editor::Brightness> m_preference;
};

/// Light, dark or following the desktop ("themeMode"). The application
/// palette follows the mode, so widgets, dialogs and the editor, which reads
/// its brightness from that palette, always agree.
class ThemeController : public QObject
{
    Q_OBJECT
public:
    inline static const QString key = QStringLiteral("themeMode");

    /// `settings` must outlive the controller; `system` may be null (the
    /// desktop's palette then decides what "system" means).
    ThemeController(QSettings *settings, SystemAppearance *system, QObject *parent = nullptr);

    ThemeMode mode() const { return m_mode; }
    void setThemeMode(ThemeMode mode);
    /// The brightness the mode comes to now.
    editor::Brightness brightness() const;
    /// Sets the application palette for `brightness()`.
    void apply();

    /// The palette of the dark appearance.
    static QPalette darkPalette();

Q_SIGNALS:
    /// The application's palette is about to turn light or dark: what is on
    /// screen still shows the old colours.
    void brightnessAboutToChange();
    void changed();

private:
    QSettings *m_settings;
    SystemAppearance *m_system;
    ThemeMode m_mode = ThemeMode::system;
    /// The desktop's own palette, taken before we ever replace it.
    QPalette m_desktopPalette;
};

/// The editor's side margin width in points ("gutterWidth"), 8 to 200.
class GutterWidthController : public QObject
{
    Q_OBJECT
public:
    inline static const QString key = QStringLiteral("gutterWidth");
    static constexpr double defaultWidth = 32.0;
    static constexpr double minWidth = 8.0;
    static constexpr double maxWidth = 200.0;

    explicit GutterWidthController(QSettings *settings, QObject *parent = nullptr);
    double width() const { return m_width; }
    /// Clamps, notifies at once, then stores. Called for every step of a
    /// drag, so that a drag survives however it ends.
    void setWidth(double width);

Q_SIGNALS:
    void changed();

private:
    QSettings *m_settings;
    double m_width = defaultWidth;
};

/// What the count pill shows ("countMode").
class CountModeController : public QObject
{
    Q_OBJECT
public:
    inline static const QString key = QStringLiteral("countMode");

    explicit CountModeController(QSettings *settings, QObject *parent = nullptr);
    CountMode mode() const { return m_mode; }
    void setMode(CountMode mode);

Q_SIGNALS:
    void changed();

private:
    QSettings *m_settings;
    CountMode m_mode = CountMode::words;
};

/// A preference that is on or off, under one key: read once when made,
/// written on every change.
class BoolPreference : public QObject
{
    Q_OBJECT
public:
    BoolPreference(QSettings *settings, QString key, bool fallback, QObject *parent = nullptr);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    const QString &settingsKey() const { return m_key; }

Q_SIGNALS:
    void changed();

private:
    QSettings *m_settings;
    QString m_key;
    bool m_enabled = false;
};

/// Whether saving keeps the Markdown of blocks not edited since the file was
/// read as the file wrote it ("keepUntouchedMarkdown"); off, the whole note
/// is written in the normal form, the file format.
class KeepUntouchedMarkdownController : public BoolPreference
{
    Q_OBJECT
public:
    inline static const QString key = QStringLiteral("keepUntouchedMarkdown");

    explicit KeepUntouchedMarkdownController(QSettings *settings, QObject *parent = nullptr)
        : BoolPreference(settings, key, false, parent)
    {}
};

/// Whether the editor draws the line ends a paragraph's source was wrapped
/// at as line breaks ("showSourceLineBreaks"); off, such a paragraph flows
/// as every viewer renders it. The file keeps them either way.
class ShowSourceLineBreaksController : public BoolPreference
{
    Q_OBJECT
public:
    inline static const QString key = QStringLiteral("showSourceLineBreaks");

    explicit ShowSourceLineBreaksController(QSettings *settings, QObject *parent = nullptr)
        : BoolPreference(settings, key, false, parent)
    {}
};

/// The note's face and size and the text zoom, shared by every window. The
/// face ("noteFontFamily") and size in points ("noteFontSize") are empty and
/// 0 until the user chooses: the desktop's note font then holds, following
/// the desktop. The zoom ("textZoom") is a percentage, 50 to 300 in steps
/// of 10.
class NoteFontController : public QObject
{
    Q_OBJECT
public:
    inline static const QString familyKey = QStringLiteral("noteFontFamily");
    inline static const QString sizeKey = QStringLiteral("noteFontSize");
    inline static const QString zoomKey = QStringLiteral("textZoom");
    static constexpr int minZoom = 50;
    static constexpr int maxZoom = 300;
    static constexpr int zoomStep = 10;

    explicit NoteFontController(QSettings *settings, QObject *parent = nullptr);

    /// Empty: the desktop's.
    QString family() const { return m_family; }
    /// Points; 0: the desktop's.
    qreal pointSize() const { return m_pointSize; }
    int zoom() const { return m_zoom; }
    /// The face and size the note is drawn in, zoom included.
    editor::NoteFont noteFont() const;

    void setFamily(const QString &family);
    void setPointSize(qreal points);
    /// Clamped to 50..300.
    void setZoom(int percent);
    /// `steps` of 10% up or down; 0 goes back to 100%.
    void zoomBy(int steps);

Q_SIGNALS:
    void changed();

private:
    QSettings *m_settings;
    QString m_family;
    qreal m_pointSize = 0;
    int m_zoom = 100;
};

/// Whether the windows fade every block but the caret's and keep the
/// caret's line in the middle of the window ("focusMode"), for writing
/// without the rest of the note pulling at the eye.
class FocusModeController : public BoolPreference
{
    Q_OBJECT
public:
    inline static const QString key = QStringLiteral("focusMode");

    explicit FocusModeController(QSettings *settings, QObject *parent = nullptr)
        : BoolPreference(settings, key, false, parent)
    {}
};

/// Spell checking as the user set it: on or off while typing
/// ("checkSpelling", on until turned off) and the dictionary's language
/// ("spellingLanguage", Sonnet's default until one is chosen). Owns the
/// application's one checker, which every window's marks ask.
class SpellCheckingController : public QObject
{
    Q_OBJECT
public:
    inline static const QString enabledKey = QStringLiteral("checkSpelling");
    inline static const QString languageKey = QStringLiteral("spellingLanguage");

    explicit SpellCheckingController(QSettings *settings, QObject *parent = nullptr);

    spelling::SpellChecker *checker() const { return m_checker; }
    /// Checking while typing is on and a dictionary exists.
    bool enabled() const { return m_checker->isEnabled(); }
    void setEnabled(bool enabled);
    void setLanguage(const QString &code);

Q_SIGNALS:
    void changed();

private:
    QSettings *m_settings;
    spelling::SpellChecker *m_checker;
};

} // namespace nobrel::app
