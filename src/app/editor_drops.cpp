// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/editor_drops.h"

#include "app/window_dialogs.h"
#include "controller/editor_controller.h"
#include "controller/image_import.h"
#include "framework/edit/document_positions.h"
#include "framework/view/document_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace nobrel::app {

using editor::EditorController;
namespace fw = nobrel::framework;

namespace {

// Goes by the name alone, whatever the case: "Plan.MD" counts, "plan.md.txt" does not, as only the
// part after the last dot is compared. A folder named "old.md" counts too.
bool isNoteFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("md") || suffix == QLatin1String("markdown");
}

enum Answer {
    kCancel = 1,
    kSave
};

} // namespace

// Takes over the controller's two paste callbacks, so pasted files and images run through the same
// code as dropped ones. Drags reach this object only once watch() has been given a view.
EditorDrops::EditorDrops(std::shared_ptr<EditorController> controller, QWidget *window, QObject *parent)
    : QObject(parent), m_controller(std::move(controller)), m_window(window)
{
    // Defaults for the two actions that are called without a check. The other two, openNote and
    // imageFolder, may stay empty and are tested before each use.
    m_actions.pickSaveLocation = [](QWidget *window) { return pickSaveLocation(window); };
    m_actions.now = [] { return QDateTime::currentDateTime(); };
    // The callbacks live in the shared controller, which can outlast this object, so they hold a
    // guarded pointer and do nothing once it is gone.
    QPointer<EditorDrops> self = this;
    m_controller->setImagePaste([self](const QByteArray &bytes) {
        if (self)
            self->pasteImage(bytes);
    });
    // Pasted files carry no drop point; without one, insertAt() leaves the selection as it is.
    m_controller->setFilesPaste([self](const QStringList &files) {
        if (self)
            self->dropFiles(files, std::nullopt);
    });
}

// An empty pickSaveLocation or now keeps the action already set, while openNote and imageFolder
// are replaced even by an empty one.
void EditorDrops::setActions(Actions actions)
{
    if (!actions.pickSaveLocation)
        actions.pickSaveLocation = m_actions.pickSaveLocation;
    if (!actions.now)
        actions.now = m_actions.now;
    m_actions = std::move(actions);
}

void EditorDrops::watch(fw::DocumentView *view)
{
    if (view == m_view)
        return;
    // Set before the null check, so watch(nullptr) ends the handling of drops. A filter left on an
    // earlier view does no harm to it: eventFilter() passes on whatever does not come from the
    // current viewport.
    m_view = view;
    if (!view)
        return;
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
}

bool EditorDrops::eventFilter(QObject *watched, QEvent *event)
{
    // Only drags and drops concern the filter; anything else may come while
    // the view is being destroyed, when it must not be taken for a view.
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    if (!m_view || watched != m_view->viewport())
        return false;
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const QMimeData *data = drag->mimeData();
        if (data && (data->hasUrls() || data->hasText() || data->hasHtml() || data->hasImage())) {
            // Always a copy: were a move agreed, the program the drag came from could remove its
            // original.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // True for a refused drag as well, so the view's own handling does not get to accept it
        // after all.
        return true;
    }
    case QEvent::Drop: drop(*static_cast<QDropEvent *>(event)); return true;
    default: return false;
    }
}

// Local files take precedence over text and HTML in the same drop. They go on before the read-only
// check below, because a dropped note can still be opened from a read-only one;
// notePathForInsert() does the check for the rest.
void EditorDrops::drop(QDropEvent &event)
{
    const QMimeData *data = event.mimeData();
    if (!data || !m_view)
        return;
    event.setDropAction(Qt::CopyAction);
    event.accept();
    const std::optional<fw::DocPosition> at = m_view->positionAtPoint(event.pos());
    QStringList files;
    // A link dragged from a web page has a URL but no local file, so it leaves the list empty and
    // is pasted further down.
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    if (!files.isEmpty()) {
        dropFiles(files, at);
        return;
    }
    // Text or a page's HTML from another program: a paste at the drop point.
    if (m_controller->isReadOnly()) {
        tell(QStringLiteral("The Note Is Read-Only"), QStringLiteral("Nothing can be dropped into a read-only note."));
        return;
    }
    if (at)
        m_controller->editor().submit(fw::makeRequest(fw::SetSelectionRequest(fw::DocSelection::collapsed(*at),
                                                                              fw::SelectionChangeKind::caretPlacement,
                                                                              fw::SelectionReasons::userInteraction)));
    m_controller->pasteFrom(data);
}

// Yields the path of the note on disk, asking the user to save an untitled one first. Nothing
// comes back if the note is read-only or disposed, the user cancels, the save fails or this object
// is gone; callers just stop, as a refusal or failed save has already been reported here.
QCoro::Task<std::optional<QString>> EditorDrops::notePathForInsert()
{
    // This local share keeps the controller alive across the awaits, even if this object is
    // destroyed meanwhile.
    const std::shared_ptr<EditorController> controller = m_controller;
    if (controller->isReadOnly()) {
        tell(QStringLiteral("The Note Is Read-Only"),
             QStringLiteral("Pictures and links can’t be added to a read-only note."));
        co_return std::nullopt;
    }
    if (controller->path())
        co_return controller->path();
    // Pictures are copied beside the note, so it needs a place first.
    QPointer<EditorDrops> self = this;
    auto *dialog = new ChoiceDialog(
        m_window, QStringLiteral("Save the Note First"),
        QStringLiteral("Pictures are copied into a folder beside the note, so it needs a place on disk first."),
        {{QStringLiteral("Cancel"), kCancel, QStringLiteral("drop-save-cancel")},
         {QStringLiteral("Save…"), kSave, QStringLiteral("drop-save-first")}},
        kCancel);
    QPointer<ChoiceDialog> guard = dialog;
    auto ask = showWindowDialog(dialog);
    const std::optional<int> closed = co_await ask;
    // The dialog is deleted later, so its answer can still be read here.
    const std::optional<int> answer = closed && guard ? guard->answer() : std::nullopt;
    // An empty answer is unequal to kSave, so a dialog closed without one counts as a cancel. The
    // test of self must come before m_actions is touched again.
    if (!self || answer != kSave || controller->isDisposed())
        co_return std::nullopt;
    auto pick = m_actions.pickSaveLocation(m_window);
    const std::optional<QString> path = co_await pick;
    if (!self || !path || controller->isDisposed())
        co_return std::nullopt;
    try {
        auto save = controller->saveAs(*path);
        co_await save;
    } catch (const std::exception &error) {
        if (self)
            tell(QStringLiteral("Couldn’t Save the Note"), QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    co_return controller->path();
}

// The position may date from before a save dialog, and the document can have changed since. One
// that is no longer valid is ignored, and the text goes to the current selection.
void EditorDrops::insertAt(const std::optional<fw::DocPosition> &at, const QString &markdown)
{
    if (markdown.isEmpty() || m_controller->isDisposed())
        return;
    if (at && fw::isValidPosition(m_controller->document(), *at))
        m_controller->editor().submit(fw::makeRequest(fw::SetSelectionRequest(fw::DocSelection::collapsed(*at),
                                                                              fw::SelectionChangeKind::caretPlacement,
                                                                              fw::SelectionReasons::userInteraction)));
    m_controller->pasteMarkdown(markdown);
}

// Both parameters are taken by value because the coroutine suspends, and references to the
// caller's objects could dangle by then.
QCoro::Task<> EditorDrops::dropFiles(QStringList files, std::optional<fw::DocPosition> at)
{
    QPointer<EditorDrops> self = this;
    QStringList notes;
    QStringList others;
    for (const QString &file : std::as_const(files))
        (isNoteFile(file) && m_actions.openNote ? notes : others) << file;
    for (const QString &note : std::as_const(notes))
        m_actions.openNote(note);
    // Dropping nothing but notes never asks for the current note to be saved.
    if (others.isEmpty())
        co_return;
    auto asking = notePathForInsert();
    const std::optional<QString> notePath = co_await asking;
    if (!self || !notePath)
        co_return;
    QStringList problems;
    // The message is built before the list is cut, as it needs the full count. Notes opened above
    // do not count towards the limit.
    if (others.size() > editor::kMaxDroppedFiles) {
        problems << QStringLiteral("Only the first %1 of the %2 dropped files were added.")
                        .arg(editor::kMaxDroppedFiles)
                        .arg(others.size());
        others = others.mid(0, editor::kMaxDroppedFiles);
    }
    const QString folder = m_actions.imageFolder ? m_actions.imageFolder() : QString();
    QStringList inserted;
    for (const QString &file : std::as_const(others)) {
        // Tested before the image check, which would otherwise be asked about a folder named
        // "trip.png".
        if (!QFileInfo(file).isFile()) {
            // A folder: linked like any other place on disk.
            inserted << editor::fileLinkMarkdown(*notePath, file);
            continue;
        }
        if (!editor::isImageFile(file)) {
            inserted << editor::fileLinkMarkdown(*notePath, file);
            continue;
        }
        const editor::ImportedFile imported = editor::importImageFile(*notePath, folder, file);
        if (imported.error.isEmpty())
            inserted << imported.markdown;
        else
            problems << imported.error;
    }
    // One paste for the whole drop, with a blank line between entries so that each is a Markdown
    // block of its own. If every file failed, the text is empty and insertAt() returns at once.
    insertAt(at, inserted.join(QStringLiteral("\n\n")));
    // At most three messages are shown. The one about the limit was added first, so with four
    // failed imports it appears with the first two of them.
    if (!problems.isEmpty())
        tell(QStringLiteral("Not Everything Was Added"), problems.mid(0, 3).join(u' '));
}

QCoro::Task<> EditorDrops::pasteImage(QByteArray bytes)
{
    QPointer<EditorDrops> self = this;
    // Checked before notePathForInsert(), so nobody is asked to save a note for an image that is
    // then refused.
    if (bytes.size() > editor::kMaxImportedImageBytes || editor::pastedImageSuffix(bytes).isEmpty()) {
        // Told before anything else: no folder is made for it.
        const editor::ImportedFile refused = editor::importImageData(QString(), QString(), bytes, QDateTime());
        tell(QStringLiteral("Couldn’t Paste the Image"), refused.error);
        co_return;
    }
    // The caret may move while the note is saved; the picture goes where
    // it was when the user pasted.
    const std::optional<fw::DocPosition> at =
        m_controller->selection() ? std::optional(m_controller->selection()->extent) : std::nullopt;
    auto asking = notePathForInsert();
    const std::optional<QString> notePath = co_await asking;
    if (!self || !notePath)
        co_return;
    const editor::ImportedFile imported = editor::importImageData(
        *notePath, m_actions.imageFolder ? m_actions.imageFolder() : QString(), bytes, m_actions.now());
    if (!imported.error.isEmpty()) {
        tell(QStringLiteral("Couldn’t Paste the Image"), imported.error);
        co_return;
    }
    insertAt(at, imported.markdown);
}

// Without a window the message is dropped, and the caller carries on as usual.
void EditorDrops::tell(const QString &title, const QString &text)
{
    if (m_window)
        showMessageDialog(m_window, title, text);
}

} // namespace nobrel::app
