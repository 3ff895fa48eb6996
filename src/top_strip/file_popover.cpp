// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "top_strip/file_popover.h"

#include "controller/editor_controller.h"
#include "folder_sidebar/folder_sidebar_controller.h"
#include "native/native_clients.h"
#include "theme/editor_palette.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace nobrel::top_strip {

// Builds the popover that edits a note's name and tags and shows its folder. The constructor lays
// out the fields and starts reading the tags; Return or an outside click then leads to commit,
// which writes changed tags first and a changed name second, stopping at the first failure. The
// path is fixed at construction, and the popover closes once the editor reports a different one.
// Reading and saving are coroutines the popover may not outlive, so they test a guarded pointer
// after each await before touching members. The closed flag makes the close callback run once.
QColor popoverErrorColour(const QPalette &palette)
{
    // A red that reads at 4.5:1 on light and on dark surfaces.
    const bool darkSurface = palette.color(QPalette::Window).lightness() < 128;
    return darkSurface ? QColor(0xFF, 0xA1, 0x98) : QColor(0xC4, 0x25, 0x25);
}

namespace {

// GCC 12 cannot compile QStringLiteral inside a coroutine body.
const QString kTagSeparator = QStringLiteral(", ");
const QString kPermissionExplanation = QStringLiteral(
    "Nobrel can only rename notes in folders you have opened. Use File > Open Folder… to open this note’s folder, "
    "then rename it here again.");

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

/// A label of the left column: right-aligned, in the hint colour.
QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette hint = label->palette();
    hint.setColor(QPalette::WindowText, editor::hintTextColor(parent->palette().color(QPalette::PlaceholderText),
                                                              parent->palette().color(QPalette::Window)));
    label->setPalette(hint);
    return label;
}

/// A small folder drawn in the text colour.
class FolderIcon : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1.3));
        // At 16 by 16 this leaves a box from (1.5, 3.5) to (14.5, 13.5). The tab's flat top then
        // ends at x = 6.7 and slopes down to (8, 5.5), where the folder's body begins.
        const QRectF r = QRectF(rect()).adjusted(1.5, 3.5, -1.5, -2.5);
        QPainterPath path;
        path.moveTo(r.left(), r.bottom());
        path.lineTo(r.left(), r.top());
        path.lineTo(r.left() + r.width() * 0.4, r.top());
        path.lineTo(r.left() + r.width() * 0.5, r.top() + 2);
        path.lineTo(r.right(), r.top() + 2);
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        painter.drawPath(path);
    }
};

/// The folder's name, cut with an ellipsis to the width it gets.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent), m_full(text)
    {
        setToolTip(text);
        // The text's own width is left out of the layout, so a long folder name cannot claim more
        // room than the column has, and replacing the text with a cut one does not change the
        // width it was cut for.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from the full name and not from the text on show, so letters come back when the
        // label grows wider.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

} // namespace

QStringList parseTags(const QString &text)
{
    QStringList tags;
    const QStringList pieces = text.split(QLatin1Char(','));
    for (const QString &piece : pieces) {
        // The text "a, b,,a, A" gives a, b and A: the empty piece and the second a are dropped,
        // while A differs by case and stays.
        const QString tag = piece.trimmed();
        if (!tag.isEmpty() && !tags.contains(tag, Qt::CaseSensitive))
            tags.append(tag);
    }
    return tags;
}

QString FilePopover::explainRenameFailure(const QString &message)
{
    const QString lower = message.toLower();
    // The match is made on a lower-cased copy, so the message's capitals do not matter; a message
    // with neither phrase is returned unchanged.
    if (lower.contains(QLatin1String("not permitted")) || lower.contains(QLatin1String("permission denied")))
        return kPermissionExplanation;
    return message;
}

// The editor must not be null, since its path is read here; showFilePopover checks that first. It
// is held weakly, so an open popover does not keep the editor alive.
FilePopover::FilePopover(std::shared_ptr<editor::EditorController> editor,
                         folder_sidebar::FolderSidebarController *sidebar, std::shared_ptr<native::NativeFinder> finder,
                         PopoverClose close, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_sidebar(sidebar), m_finder(std::move(finder)), m_close(std::move(close)),
      m_path(editor->path().value_or(QString()))
{
    setObjectName(QStringLiteral("file-popover"));
    setFixedWidth(popoverWidth);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(14, 8, 14, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);

    m_nameField = new QLineEdit(fileNameOf(m_path), this);
    m_nameField->setObjectName(QStringLiteral("file-popover-name"));
    m_nameField->setAccessibleName(QStringLiteral("Name"));
    grid->addWidget(rowLabel(QStringLiteral("Name:"), this), 0, 0);
    grid->addWidget(m_nameField, 0, 1);

    m_tagsField = new QLineEdit(this);
    m_tagsField->setObjectName(QStringLiteral("file-popover-tags"));
    m_tagsField->setAccessibleName(QStringLiteral("Tags"));
    m_tagsField->setPlaceholderText(QStringLiteral("Add tags"));
    grid->addWidget(rowLabel(QStringLiteral("Tags:"), this), 1, 0);
    grid->addWidget(m_tagsField, 1, 1);

    auto *where = new QWidget(this);
    auto *whereRow = new QHBoxLayout(where);
    whereRow->setContentsMargins(0, 0, 0, 0);
    whereRow->setSpacing(6);
    whereRow->addWidget(new FolderIcon(where));
    // For "/docs/notes/a.md" the path is "/docs/notes", and its last part, "notes", is what the
    // label shows.
    auto *folder = new ElidedLabel(fileNameOf(QFileInfo(m_path).path()), where);
    folder->setObjectName(QStringLiteral("file-popover-where"));
    whereRow->addWidget(folder, 1);
    grid->addWidget(rowLabel(QStringLiteral("Where:"), this), 2, 0);
    grid->addWidget(where, 2, 1);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("file-popover-error"));
    m_errorLabel->setWordWrap(true);
    QPalette errorPalette = m_errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, popoverErrorColour(palette()));
    m_errorLabel->setPalette(errorPalette);
    m_errorLabel->hide();
    grid->addWidget(m_errorLabel, 3, 0, 1, 2);

    // The returned task is dropped; the coroutine starts at once and runs on without it.
    connect(m_nameField, &QLineEdit::returnPressed, this, [this] { commit(); });
    connect(m_tagsField, &QLineEdit::returnPressed, this, [this] { commit(); });

    // Another file in the editor (renamed, saved elsewhere, another note):
    // this popover speaks of a file that is no longer the window's.
    connect(editor.get(), &editor::EditorController::changed, this, [this] {
        const auto held = m_editor.lock();
        if (!held || held->path().value_or(QString()) != m_path)
            closePopover();
    });
    // Runs up to its first await inside the constructor, so the tags field has to exist by now.
    loadTags();
    // The name field takes the focus once shown, with the whole name
    // selected, extension included, so that typing replaces it.
    QTimer::singleShot(0, this, [this] {
        if (m_closed)
            return;
        m_nameField->setFocus(Qt::PopupFocusReason);
        m_nameField->selectAll();
    });
}

FilePopover::~FilePopover()
{
    m_closed = true;
}

void FilePopover::closePopover()
{
    if (m_closed)
        return;
    // Set before the callback, so that anything the callback sets off finds the popover closed and
    // cannot call it again.
    m_closed = true;
    if (m_close)
        m_close();
}

void FilePopover::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    // The message wraps over as many lines as it needs, so the height has to follow when it
    // appears or goes; the width is fixed.
    adjustSize();
}

QCoro::Task<> FilePopover::loadTags()
{
    // The popover can be destroyed while the tags are being read. After the await, members are
    // reached through this pointer once it has been tested, and the local finder keeps that object
    // alive meanwhile.
    QPointer<FilePopover> self(this);
    std::shared_ptr<native::NativeFinder> finder = m_finder;
    const QString path = m_path;
    // Without a finder the tags count as loaded but unavailable, and commit then skips them and
    // can still rename.
    if (!finder) {
        m_tagsAvailable = false;
        m_tagsLoaded = true;
        m_tagsField->setEnabled(false);
        m_tagsField->setPlaceholderText(QStringLiteral("Tags unavailable"));
        co_return;
    }
    try {
        QCoro::Task<QStringList> reading = finder->tags(path);
        const QStringList tags = co_await reading;
        if (!self || self->m_closed)
            co_return;
        // The baseline commit compares the field with, so tags left as they were read are not
        // written back.
        self->m_tags = tags;
        self->m_tagsField->setText(tags.join(kTagSeparator));
    } catch (const native::FileOperationException &) {
        if (!self || self->m_closed)
            co_return;
        self->m_tagsAvailable = false;
        self->m_tagsField->setEnabled(false);
        self->m_tagsField->setPlaceholderText(QStringLiteral("Tags unavailable"));
    }
    // Reached after a successful read and after a failed one, but not when the popover closed
    // meanwhile.
    self->m_tagsLoaded = true;
}

QCoro::Task<> FilePopover::commitOrDismiss()
{
    // The first outside click tries to save; if that fails and shows an error, the next one closes
    // and gives up the edits.
    if (m_error) {
        closePopover();
        co_return;
    }
    QCoro::Task<> committing = commit();
    co_await committing;
}

QCoro::Task<> FilePopover::commit()
{
    // A second Return, or an outside click while a save is awaiting, ends here instead of sending
    // the same write or rename twice.
    if (m_committing || m_closed)
        co_return;
    QPointer<FilePopover> self(this);
    m_committing = true;
    setError(std::nullopt);

    const QStringList tags = parseTags(m_tagsField->text());
    // The lists are compared in order, so "b, a" after "a, b" counts as a change and is written.
    if (m_tagsAvailable && tags != m_tags) {
        std::shared_ptr<native::NativeFinder> finder = m_finder;
        // Carries the message out of the catch block, so that success and failure both pass the
        // check on self before a member is used.
        std::optional<QString> failure;
        try {
            QCoro::Task<> writing = finder->setTags(m_path, tags);
            co_await writing;
        } catch (const native::FileOperationException &error) {
            failure = error.message();
        }
        if (!self)
            co_return;
        if (failure) {
            if (!m_closed) {
                setError(failure);
                // Puts back the tags last read or written. The rename is not tried, and the typed
                // name stays in its field.
                m_tagsField->setText(m_tags.join(kTagSeparator));
            }
            m_committing = false;
            co_return;
        }
        // Remembered before the rename, so that if the rename fails, a retry does not write the
        // same tags again.
        m_tags = tags;
    }

    const QString name = m_nameField->text().trimmed();
    // An empty or unchanged name, or a sidebar controller that is gone, skips the rename and the
    // popover just closes.
    if (!name.isEmpty() && name != fileNameOf(m_path) && m_sidebar) {
        QPointer<folder_sidebar::FolderSidebarController> sidebar = m_sidebar;
        std::optional<QString> failure;
        try {
            QCoro::Task<QString> renaming = sidebar->rename(m_path, name);
            co_await renaming;
        } catch (const native::FileOperationException &error) {
            failure = error.message();
        }
        if (!self)
            co_return;
        if (failure) {
            if (!m_closed)
                setError(explainRenameFailure(*failure));
            m_committing = false;
            co_return;
        }
    }
    // If the editor's new path already closed the popover during the rename, this call does
    // nothing.
    closePopover();
    m_committing = false;
}

AnchoredPopover *showFilePopover(QWidget *anchor, std::shared_ptr<editor::EditorController> editor,
                                 folder_sidebar::FolderSidebarController *sidebar,
                                 std::shared_ptr<native::NativeFinder> finder)
{
    if (!editor || !editor->path())
        return nullptr;
    // The click handler is made before the popover exists, so both lambdas share this slot and the
    // builder fills it. The pointer inside turns null when the popover is destroyed, which makes a
    // late click harmless.
    auto content = std::make_shared<QPointer<FilePopover>>();
    PopoverOptions options;
    options.onOutsideTap = [content] {
        if (*content)
            (*content)->commitOrDismiss();
    };
    return showAnchoredPopover(
        anchor,
        [=](PopoverClose close) -> QWidget * {
            auto *popover = new FilePopover(editor, sidebar, finder, std::move(close));
            *content = popover;
            return popover;
        },
        std::move(options));
}

} // namespace nobrel::top_strip
