// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QSpinBox;

namespace nobrel::app {

class BoolPreference;
class NoteFontController;
class ThemeController;

/// The preferences the window offers, all application-wide; any may be null
/// (its row is then left out).
struct PreferenceControllers
{
    ThemeController *theme = nullptr;
    NoteFontController *noteFont = nullptr;
    BoolPreference *keepUntouchedMarkdown = nullptr;
    BoolPreference *restoreWindows = nullptr;
    BoolPreference *showRemoteImages = nullptr;
};

/// Edit > Preferences…: the appearance, the note's font and size, the text
/// zoom, and the switches for keeping untouched Markdown, restoring windows
/// at start and showing remote images. Each change takes effect and is
/// stored at once (there is nothing to apply or cancel), and the window
/// follows changes made elsewhere (the Appearance menu, Ctrl++).
///
/// View state only: the values belong to the controllers.
class PreferencesWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PreferencesWindow(PreferenceControllers controllers, QWidget *parent = nullptr);

    /// Shows the one preferences window, made on first use, in front.
    static void showFor(PreferenceControllers controllers, QWidget *parent);

private:
    void syncFromControllers();

    PreferenceControllers m_c;
    QComboBox *m_appearance = nullptr;
    QCheckBox *m_desktopFont = nullptr;
    QFontComboBox *m_family = nullptr;
    QDoubleSpinBox *m_size = nullptr;
    QSpinBox *m_zoom = nullptr;
    QCheckBox *m_keepUntouched = nullptr;
    QCheckBox *m_restoreWindows = nullptr;
    QCheckBox *m_remoteImages = nullptr;
};

} // namespace nobrel::app
