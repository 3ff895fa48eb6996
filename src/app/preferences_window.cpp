// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/preferences_window.h"

#include "app/preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace nobrel::app {

namespace {

// Builds the preferences dialog from the controllers it is given and keeps the two in step both
// ways. A field the user changes calls its controller's setter; the controller's `changed` signal
// then runs `syncFromControllers`, which rewrites the fields from the controllers with their
// signals blocked, so the round trip ends there. Changes made elsewhere arrive by the same signal.
// The dialog holds no values of its own. This guarded pointer makes it a single window: it clears
// itself when the dialog is destroyed, and `showFor` then builds a new one.
QPointer<PreferencesWindow> g_window;

QCheckBox *checkBox(const QString &text, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

// A null controller gets no row and its field pointers stay null, which is what
// `syncFromControllers` tests. The handlers use the controllers through plain pointers, so those
// must outlive the window.
PreferencesWindow::PreferencesWindow(PreferenceControllers controllers, QWidget *parent)
    : QDialog(parent), m_c(controllers)
{
    setObjectName(QStringLiteral("preferences-window"));
    setWindowTitle(QStringLiteral("Preferences"));
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);

    if (m_c.theme) {
        m_appearance = new QComboBox(this);
        m_appearance->setObjectName(QStringLiteral("preferences-appearance"));
        // The mode travels as item data, so neither the texts nor the order of the entries matter
        // to the code that reads or selects them.
        m_appearance->addItem(QStringLiteral("System"), int(ThemeMode::system));
        m_appearance->addItem(QStringLiteral("Light"), int(ThemeMode::light));
        m_appearance->addItem(QStringLiteral("Dark"), int(ThemeMode::dark));
        form->addRow(QStringLiteral("&Appearance:"), m_appearance);
        // `activated` comes from the user's choice alone, not from an index set in code.
        connect(m_appearance, qOverload<int>(&QComboBox::activated), this,
                [this] { m_c.theme->setThemeMode(ThemeMode(m_appearance->currentData().toInt())); });
        connect(m_c.theme, &ThemeController::changed, this, &PreferencesWindow::syncFromControllers);
    }

    if (m_c.noteFont) {
        m_desktopFont =
            checkBox(QStringLiteral("Use the &desktop’s font"), QStringLiteral("preferences-desktop-font"), this);
        form->addRow(QString(), m_desktopFont);
        m_family = new QFontComboBox(this);
        m_family->setObjectName(QStringLiteral("preferences-font-family"));
        m_size = new QDoubleSpinBox(this);
        m_size->setObjectName(QStringLiteral("preferences-font-size"));
        // The field clamps what it shows to this range. A stored size outside it appears as the
        // nearest end and is not written back until the user changes the font here.
        m_size->setRange(4, 144);
        m_size->setDecimals(1);
        m_size->setSuffix(QStringLiteral(" pt"));
        auto *fontRow = new QHBoxLayout;
        fontRow->addWidget(m_family, 1);
        fontRow->addWidget(m_size);
        auto *fontLabel = new QLabel(QStringLiteral("Note &font:"), this);
        // The row's field is a layout, which the form cannot make the label's buddy; set by hand,
        // the label's shortcut leads to the face.
        fontLabel->setBuddy(m_family);
        form->addRow(fontLabel, fontRow);
        m_zoom = new QSpinBox(this);
        m_zoom->setObjectName(QStringLiteral("preferences-text-zoom"));
        m_zoom->setRange(NoteFontController::minZoom, NoteFontController::maxZoom);
        m_zoom->setSingleStep(NoteFontController::zoomStep);
        m_zoom->setSuffix(QStringLiteral(" %"));
        form->addRow(QStringLiteral("Text &zoom:"), m_zoom);

        // A face or size picked makes the choice the user's; the check box
        // gives it back to the desktop.
        connect(m_desktopFont, &QCheckBox::toggled, this, [this](bool desktop) {
            // Both values must go: with the face cleared but the size still 14,
            // `syncFromControllers` would count the font as the user's own.
            if (desktop) {
                m_c.noteFont->setFamily(QString());
                m_c.noteFont->setPointSize(0);
            } else {
                // The fields have been showing the desktop's face and size, so unchecking the box
                // first fixes the choice at what was on screen.
                m_c.noteFont->setFamily(m_family->currentFont().family());
                m_c.noteFont->setPointSize(m_size->value());
            }
        });
        connect(m_family, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
            m_c.noteFont->setFamily(font.family());
            m_c.noteFont->setPointSize(m_size->value());
        });
        // Stores the signal's value, not the field's: if the face changes in the first call, the
        // sync that follows puts the controller's old size back into the field before the second
        // call runs.
        connect(m_size, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this](double points) {
            m_c.noteFont->setFamily(m_family->currentFont().family());
            m_c.noteFont->setPointSize(points);
        });
        // The step governs the arrows only; a typed 55 is passed on as 55.
        connect(m_zoom, qOverload<int>(&QSpinBox::valueChanged), this,
                [this](int percent) { m_c.noteFont->setZoom(percent); });
        connect(m_c.noteFont, &NoteFontController::changed, this, &PreferencesWindow::syncFromControllers);
    }

    // `box` is a reference to the member pointer, so the new check box lands in the member named
    // by the caller; without a preference that member stays null.
    const auto addSwitch = [&](BoolPreference *preference, QCheckBox *&box, const QString &text, const QString &name) {
        if (!preference)
            return;
        box = checkBox(text, name, this);
        form->addRow(QString(), box);
        connect(box, &QCheckBox::toggled, preference, &BoolPreference::setEnabled);
        connect(preference, &BoolPreference::changed, this, &PreferencesWindow::syncFromControllers);
    };
    addSwitch(m_c.keepUntouchedMarkdown, m_keepUntouched, QStringLiteral("&Keep untouched Markdown as written"),
              QStringLiteral("preferences-keep-untouched-markdown"));
    addSwitch(m_c.restoreWindows, m_restoreWindows, QStringLiteral("&Reopen windows at start"),
              QStringLiteral("preferences-restore-windows"));
    addSwitch(m_c.showRemoteImages, m_remoteImages, QStringLiteral("Show images from the &web"),
              QStringLiteral("preferences-show-remote-images"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Close"));
    // The Close button has the reject role, so a click arrives as `rejected`.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto *column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
    // The connections already exist here, but the blocked signals keep this first fill from being
    // stored as if the user had made it.
    syncFromControllers();
}

void PreferencesWindow::syncFromControllers()
{
    // Shown values follow the controllers without writing them back.
    const QList<QWidget *> fields{m_appearance, m_desktopFont,   m_family,         m_size,
                                  m_zoom,       m_keepUntouched, m_restoreWindows, m_remoteImages};
    // A blocker cannot be copied, hence the shared pointers in the list. They go when the function
    // returns, and the fields' signals work again.
    QList<std::shared_ptr<QSignalBlocker>> blockers;
    for (QWidget *field : fields) {
        if (field)
            blockers << std::make_shared<QSignalBlocker>(field);
    }
    if (m_appearance)
        m_appearance->setCurrentIndex(m_appearance->findData(int(m_c.theme->mode())));
    if (m_c.noteFont) {
        // Either value alone makes the font the user's: no face but a size of 14 leaves the box
        // unchecked and both fields usable.
        const bool desktop = m_c.noteFont->family().isEmpty() && m_c.noteFont->pointSize() <= 0;
        const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        m_desktopFont->setChecked(desktop);
        m_family->setCurrentFont(QFont(m_c.noteFont->family().isEmpty() ? general.family() : m_c.noteFont->family()));
        // Without a size of its own the note is shown at 1.2 times the general font: 10 pt there
        // gives 12 pt here, 11 pt gives 13.2 pt.
        m_size->setValue(m_c.noteFont->pointSize() > 0 ? m_c.noteFont->pointSize() : general.pointSizeF() * 1.2);
        m_family->setEnabled(!desktop);
        m_size->setEnabled(!desktop);
        m_zoom->setValue(m_c.noteFont->zoom());
    }
    if (m_keepUntouched)
        m_keepUntouched->setChecked(m_c.keepUntouchedMarkdown->enabled());
    if (m_restoreWindows)
        m_restoreWindows->setChecked(m_c.restoreWindows->enabled());
    if (m_remoteImages)
        m_remoteImages->setChecked(m_c.showRemoteImages->enabled());
}

// While the window exists, later calls only bring it forward: their `controllers` and `parent` are
// ignored. Closing deletes it, so the next call builds one from its own arguments.
void PreferencesWindow::showFor(PreferenceControllers controllers, QWidget *parent)
{
    if (!g_window) {
        g_window = new PreferencesWindow(controllers, parent);
        g_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
}

} // namespace nobrel::app
