// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/preferences.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QScreen>

#include <QStyle>

#include <algorithm>
#include <cmath>

namespace nobrel::app {

namespace {

// Keeps the user's preferences in memory, backed by a `QSettings` that the controllers hold by
// plain pointer and do not own. Constructors read the stored values and setters write them back.
// Apart from spell checking, a setter drops a value equal to the current one, then updates its
// member, emits `changed` and writes the setting last, so directly connected slots see the new
// value in the controller before it is in the settings. The desktop's colour scheme arrives over
// D-Bus in `SystemAppearance`, and `ThemeController` combines it with the chosen mode and the
// start-up palette to set the application palette.
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

/// The portal wraps the value once more in older versions; unwrap to the end.
QVariant unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

/// "color-scheme": 1 prefers dark, 2 prefers light, 0 (or anything else)
/// states no preference.
std::optional<editor::Brightness> brightnessOfColorScheme(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return editor::Brightness::dark;
    if (scheme == 2)
        return editor::Brightness::light;
    return std::nullopt;
}

// Finds the mode by running each candidate through the same `name` function the setter uses for
// writing, so both directions share one spelling. A missing key, a value of another type or an
// unknown name gives nothing, and callers then keep their default.
template<typename Mode, typename Modes>
std::optional<Mode> modeNamed(const QVariant &stored, const Modes &modes, QString (*name)(Mode))
{
    if (!stored.isValid() || stored.userType() != QMetaType::QString)
        return std::nullopt;
    const QString text = stored.toString();
    for (Mode mode : modes) {
        if (name(mode) == text) // exactly: "Dark" is not "dark"
            return mode;
    }
    return std::nullopt;
}

// A mode left out of this list could still be stored by `setThemeMode`, but the next start would
// not recognise it.
constexpr ThemeMode kThemeModes[] = {ThemeMode::system, ThemeMode::light, ThemeMode::dark};

} // namespace

// These strings are the stored form. Changing one makes settings already written with it
// unreadable to `modeNamed`.
QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system: return QStringLiteral("system");
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    }
    return {};
}

// --- SystemAppearance ---------------------------------------------------------

SystemAppearance::SystemAppearance(QObject *parent) : QObject(parent)
{
    // Without a session bus the preference is never set, and `ThemeController::brightness` falls
    // back to the desktop palette.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing before the read leaves no gap in which a change could be missed. The slot is
    // matched by its text signature at run time, so renaming it or changing its parameters would
    // not fail the build.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // Asked without waiting: a desktop without a portal must not hold up
    // the first window.
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << kAppearanceGroup << kColorSchemeKey;
    // After 2000 ms without an answer the call finishes as an error, which leaves the preference
    // as it was. The watcher is a child of this object, so a reply cannot reach it after
    // destruction.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        if (reply.isError())
            return;
        setPreference(brightnessOfColorScheme(reply.value()));
    });
}

// The first reply and a change signal may both report the same scheme; only a real difference is
// announced. Going back to no preference counts as one.
void SystemAppearance::setPreference(std::optional<editor::Brightness> preference)
{
    if (m_preference == preference)
        return;
    m_preference = preference;
    Q_EMIT changed();
}

// The portal sends this signal for its other settings too, so both group and key have to match.
void SystemAppearance::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == kAppearanceGroup && key == kColorSchemeKey)
        setPreference(brightnessOfColorScheme(value.variant()));
}

// --- ThemeController ------------------------------------------------------------

ThemeController::ThemeController(QSettings *settings, SystemAppearance *system, QObject *parent)
    : QObject(parent), m_settings(settings), m_system(system), m_desktopPalette(QApplication::palette())
{
    // The mode is only loaded here; the application palette stays as it is until `apply` runs.
    // `m_desktopPalette` has to be captured before that, because `apply` replaces the palette it
    // was copied from.
    if (const auto stored = modeNamed(m_settings->value(key), kThemeModes, themeModeName))
        m_mode = *stored;
    if (m_system) {
        // With a fixed light or dark mode the desktop's scheme has no influence on the result, so
        // nothing is announced.
        connect(m_system, &SystemAppearance::changed, this, [this] {
            if (m_mode != ThemeMode::system)
                return;
            apply();
            Q_EMIT changed();
        });
    }
}

void ThemeController::setThemeMode(ThemeMode mode)
{
    if (mode == m_mode)
        return;
    // The mode has to be set before `apply`, which reads it through `brightness`.
    m_mode = mode;
    apply();
    Q_EMIT changed();
    m_settings->setValue(key, themeModeName(mode));
}

// A fixed mode wins, then the portal's preference, then the lightness of the desktop's window
// colour, where below 0.5 counts as dark.
editor::Brightness ThemeController::brightness() const
{
    switch (m_mode) {
    case ThemeMode::light: return editor::Brightness::light;
    case ThemeMode::dark: return editor::Brightness::dark;
    case ThemeMode::system: break;
    }
    if (m_system && m_system->preference())
        return *m_system->preference();
    return m_desktopPalette.color(QPalette::Window).lightnessF() < 0.5 ? editor::Brightness::dark
                                                                       : editor::Brightness::light;
}

void ThemeController::apply()
{
    // Two comparisons with different purposes: the saved desktop palette decides which palette to
    // use, the current application palette decides whether the brightness is about to flip. On a
    // light desktop, switching to dark emits the signal and sets `darkPalette`; switching back
    // emits it again and restores the desktop's palette. Light on a dark desktop uses the style's
    // standard palette.
    const bool desktopIsDark = m_desktopPalette.color(QPalette::Window).lightnessF() < 0.5;
    const bool dark = brightness() == editor::Brightness::dark;
    // Emitted before `setPalette`, so listeners can still act while the old colours are in place.
    if (dark != (QApplication::palette().color(QPalette::Window).lightnessF() < 0.5))
        Q_EMIT brightnessAboutToChange();
    // The desktop's own palette wherever it already has the brightness we
    // want; ours only where it has not.
    if (dark == desktopIsDark)
        QApplication::setPalette(m_desktopPalette);
    else if (dark)
        QApplication::setPalette(darkPalette());
    else
        QApplication::setPalette(QApplication::style() ? QApplication::style()->standardPalette() : QPalette());
}

QPalette ThemeController::darkPalette()
{
    QPalette dark;
    // Its lightness is (0x4E + 0x43) / 2 / 255, about 0.28. It must stay below 0.5, or `apply`
    // would take this palette for a light one.
    const QColor window(0x43, 0x49, 0x4E);
    // Input fields and lists get the same background as the editor's dark page.
    const QColor base = editor::EditorPalette::dark().page;
    const QColor text(0xE4, 0xE7, 0xEA);
    // Hints and disabled labels still read at 4.5:1 on the window colour.
    const QColor disabled(0xB1, 0xB8, 0xBF);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Button, QColor(0x4D, 0x54, 0x5A));
    dark.setColor(QPalette::Light, QColor(0x5A, 0x61, 0x68));
    dark.setColor(QPalette::Midlight, QColor(0x52, 0x58, 0x5E));
    dark.setColor(QPalette::Mid, QColor(0x36, 0x3B, 0x3F));
    dark.setColor(QPalette::Dark, QColor(0x2C, 0x30, 0x34));
    dark.setColor(QPalette::Shadow, QColor(0x1A, 0x1C, 0x1E));
    dark.setColor(QPalette::ToolTipBase, window);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, disabled);
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
    // Deep enough for white text on it at 4.5:1.
    dark.setColor(QPalette::Highlight, QColor(0x3E, 0x6F, 0xB8));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    // This must follow the calls above: `setColor` without a group sets every group and would
    // overwrite the disabled colours.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, disabled);
    return dark;
}

// --- GutterWidthController -------------------------------------------------------

GutterWidthController::GutterWidthController(QSettings *settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    bool ok = false;
    const double stored = m_settings->value(key).toDouble(&ok);
    // A missing or unreadable value keeps the default width. The finite check is needed because
    // the text "nan" converts successfully and `std::clamp` would let it through.
    if (ok && std::isfinite(stored))
        m_width = std::clamp(stored, minWidth, maxWidth);
}

void GutterWidthController::setWidth(double width)
{
    if (!std::isfinite(width))
        return;
    // Clamping comes before the comparison, so dragging on past a limit gives the same width again
    // and neither signals nor writes.
    const double clamped = std::clamp(width, minWidth, maxWidth);
    if (clamped == m_width)
        return;
    m_width = clamped;
    Q_EMIT changed();
    m_settings->setValue(key, clamped);
}

// --- CountModeController -----------------------------------------------------------

CountModeController::CountModeController(QSettings *settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    // An unknown stored name leaves the default mode in place.
    if (const auto stored = modeNamed(m_settings->value(key), top_strip::allCountModes, countModeName))
        m_mode = *stored;
}

void CountModeController::setMode(CountMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT changed();
    m_settings->setValue(key, countModeName(mode));
}

// --- BoolPreference --------------------------------------------------------------

BoolPreference::BoolPreference(QSettings *settings, QString key, bool fallback, QObject *parent)
    : QObject(parent), m_settings(settings), m_key(std::move(key)), m_enabled(settings->value(m_key, fallback).toBool())
{}

void BoolPreference::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT changed();
    m_settings->setValue(m_key, enabled);
}

NoteFontController::NoteFontController(QSettings *settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_family(settings->value(familyKey).toString()),
      m_pointSize(std::clamp(settings->value(sizeKey, 0.0).toDouble(), 0.0, 144.0)),
      m_zoom(std::clamp(settings->value(zoomKey, 100).toInt(), minZoom, maxZoom))
{}

editor::NoteFont NoteFontController::noteFont() const
{
    editor::NoteFont font = editor::desktopNoteFont();
    // The chosen family goes first and the desktop's families stay behind it as fallbacks.
    if (!m_family.isEmpty())
        font.families = QStringList{m_family} + font.families;
    // A size of 0 means the desktop's own size. Otherwise points become pixels through the primary
    // screen's resolution, or 96 without a usable one: 12 points at 96 dots per inch are 12 * 96 /
    // 72 = 16 pixels.
    if (m_pointSize > 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
        font.pixelSize = m_pointSize * dpi / 72.0;
    }
    // Zoom scales the desktop's size as well as a chosen one, and a zoom of 100 changes nothing.
    font.pixelSize *= m_zoom / 100.0;
    return font;
}

void NoteFontController::setFamily(const QString &family)
{
    if (family == m_family)
        return;
    m_family = family;
    Q_EMIT changed();
    m_settings->setValue(familyKey, family);
}

void NoteFontController::setPointSize(qreal points)
{
    // Zero and below select the desktop's size; the rest is held between 4 and 144, so 2 becomes 4
    // and 200 becomes 144.
    points = points <= 0 ? 0 : std::clamp(points, 4.0, 144.0);
    if (points == m_pointSize)
        return;
    m_pointSize = points;
    Q_EMIT changed();
    m_settings->setValue(sizeKey, points);
}

void NoteFontController::setZoom(int percent)
{
    percent = std::clamp(percent, minZoom, maxZoom);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    Q_EMIT changed();
    m_settings->setValue(zoomKey, percent);
}

void NoteFontController::zoomBy(int steps)
{
    // Zero steps reset the zoom to 100 and negative steps make the text smaller. `setZoom` keeps
    // the result in range.
    setZoom(steps == 0 ? 100 : m_zoom + steps * zoomStep);
}

SpellCheckingController::SpellCheckingController(QSettings *settings, QObject *parent)
    : QObject(parent), m_settings(settings),
      m_checker(new spelling::SpellChecker(settings->value(languageKey).toString(), this))
{
    m_checker->setEnabled(settings->value(enabledKey, true).toBool());
    // The dictionaries are found after start-up: the menu learns of them then.
    connect(m_checker, &spelling::SpellChecker::ready, this, &SpellCheckingController::changed);
}

// The checker holds the state, not this class. There is no check for an equal value, so each call
// writes the setting and emits `changed`.
void SpellCheckingController::setEnabled(bool enabled)
{
    m_checker->setEnabled(enabled);
    m_settings->setValue(enabledKey, enabled);
    Q_EMIT changed();
}

void SpellCheckingController::setLanguage(const QString &code)
{
    m_checker->setLanguage(code);
    // The code is stored only if the checker now reports it as its language, so one it did not
    // take on leaves the saved choice alone. `changed` is emitted in both cases, which lets a menu
    // show the language really in use.
    if (m_checker->language() == code)
        m_settings->setValue(languageKey, code);
    Q_EMIT changed();
}

} // namespace nobrel::app
