// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/transient_message.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace nobrel::commands {

namespace {

/// Keeps the label at the bottom centre while the window is resized.
class BottomPlacement : public QObject
{
public:
    // The label is the parent of this object, so both go together and m_label stays valid as long
    // as the filter runs. The label must already have a parent widget, which is the one watched.
    explicit BottomPlacement(QLabel *label) : QObject(label), m_label(label)
    {
        label->parentWidget()->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label->parentWidget() && event->type() == QEvent::Resize)
            place();
        return false;
    }

    void place()
    {
        QWidget *window = m_label->parentWidget();
        m_label->adjustSize();
        // Leaves at least 16 pixels on either side; longer text wraps within that width.
        const int width = std::min(m_label->width(), window->width() - 32);
        // heightForWidth() is negative for a label without a height that depends on its width; the
        // height from adjustSize() is then kept.
        m_label->resize(width, m_label->heightForWidth(width) > 0 ? m_label->heightForWidth(width) : m_label->height());
        // In a window of 800 by 600, a label of 200 by 40 lands at (300, 536).
        m_label->move((window->width() - m_label->width()) / 2, window->height() - m_label->height() - 24);
    }

private:
    QLabel *m_label;
};

} // namespace

void showTransientMessage(QWidget *window, const QString &text, int durationMs)
{
    if (!window)
        return;
    window = window->window();
    const QString name = QStringLiteral("transient-message");
    // Deleted at once and not later, so that two messages never overlap. Deleting null does
    // nothing when no message is showing.
    delete window->findChild<QLabel *>(name, Qt::FindDirectChildrenOnly);
    auto *label = new QLabel(text, window);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(10);
    label->setAutoFillBackground(true);
    // The tooltip colours read as a passing notice in both light and dark.
    label->setBackgroundRole(QPalette::ToolTipBase);
    label->setForegroundRole(QPalette::ToolTipText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    new BottomPlacement(label);
    label->show();
    label->raise();
    // With the label as context, the timer's call is dropped if a newer message or the closing
    // window has already deleted the label.
    QTimer::singleShot(durationMs, label, &QObject::deleteLater);
}

} // namespace nobrel::commands
