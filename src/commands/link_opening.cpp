// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/link_opening.h"

#include "commands/command_window.h"
#include "controller/editor_controller.h"

#include <QDir>
#include <QFileInfo>

namespace nobrel::commands {

namespace {

// Sorts a link's address into a kind of destination and then acts on that kind for one window. The
// sorting, done by linkDestination, starts nothing and answers with a default LinkDestination,
// whose kind is invalid, whenever an address leads nowhere. Local addresses pass through one
// helper that looks at the disk to tell notes from other files. The coroutine openLink asks for
// that answer, opens, reveals or asks first, and reports failure at the bottom of the window.
bool isNotePath(const QString &path)
{
    // Only what follows the last dot counts, in any case: "Plan.v2.MD" gives "md" and is a note,
    // while "plan.md.sh" gives "sh" and is not.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("md") || suffix == QLatin1String("markdown");
}

LinkDestination localDestination(const QString &path, const QUrl &url)
{
    LinkDestination destination;
    destination.url = url;
    destination.path = QDir::cleanPath(path);
    const QFileInfo info(destination.path);
    if (!info.exists())
        return {};
    // The suffix alone is not enough: a folder named "archive.md" fails isFile() and is shown in
    // the file manager like other folders.
    destination.kind = info.isFile() && isNotePath(destination.path) ? LinkDestination::Kind::note
                                                                     : LinkDestination::Kind::localFile;
    return destination;
}

QString openText()
{
    return QStringLiteral("Open");
}

} // namespace

QString otherApplicationTitle()
{
    return QStringLiteral("Open this link with another application?");
}

QString otherApplicationText(const QString &scheme)
{
    return QStringLiteral("The link is a “%1:” address, which another application on this computer handles.")
        .arg(scheme);
}

QString cantOpenLinkText()
{
    return QStringLiteral("Can’t open this link");
}

LinkDestination linkDestination(const QString &address, const std::optional<QString> &documentPath)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            return {};
        return {LinkDestination::Kind::web, url, {}, scheme};
    }
    if (scheme == QLatin1String("mailto")) {
        if (url.path().isEmpty())
            return {};
        return {LinkDestination::Kind::web, url, {}, scheme};
    }
    if (scheme == QLatin1String("file")) {
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
            return {};
        return localDestination(url.toLocalFile(), url);
    }
    if (scheme.isEmpty()) {
        // A path beside the note: "other.md", "../images/a.png",
        // "My%20Note.md#part" (the fragment names a place inside it).
        const QString path = url.path(QUrl::FullyDecoded);
        if (path.isEmpty())
            return {};
        if (QDir::isAbsolutePath(path))
            return localDestination(path, url);
        if (!documentPath)
            return {};
        return localDestination(QFileInfo(*documentPath).dir().filePath(path), url);
    }
    return {LinkDestination::Kind::otherScheme, url, {}, scheme};
}

// The parameters are taken by value so that they live in the coroutine's frame across each
// co_await, even when the caller's own copies are gone.
QCoro::Task<bool> openLink(std::shared_ptr<CommandWindow> window, QString address, LinkOpeners openers)
{
    const std::shared_ptr<editor::EditorController> editor = window->editor();
    // Without an editor, or with a document that has no path, relative addresses sort as invalid;
    // absolute ones still work.
    const LinkDestination destination = linkDestination(address, editor ? editor->path() : std::nullopt);
    bool opened = false;
    switch (destination.kind) {
    case LinkDestination::Kind::web:
        opened = openers.openUrl && openers.openUrl(destination.url);
        break;
    case LinkDestination::Kind::note: {
        // An exception from here is not caught, unlike one from the file manager below: it reaches
        // whoever awaits this task.
        auto open = window->openFileInNewWindow(destination.path);
        co_await open;
        opened = true;
        break;
    }
    case LinkDestination::Kind::localFile:
        if (openers.revealInFileManager) {
            try {
                auto reveal = openers.revealInFileManager(destination.path);
                co_await reveal;
                opened = true;
            } catch (const std::exception &) {
                opened = false;
            }
        }
        break;
    case LinkDestination::Kind::otherScheme: {
        auto ask = window->confirm(otherApplicationTitle(), otherApplicationText(destination.scheme), openText());
        // Declining is the user's choice and not a failure, so this returns at once and skips the
        // message below.
        if (!co_await ask)
            co_return false;
        opened = openers.openUrl && openers.openUrl(destination.url);
        break;
    }
    case LinkDestination::Kind::invalid:
        break;
    }
    // The window may have closed during one of the waits above, so it is asked again before
    // anything is shown in it.
    if (!opened && window->isLive())
        window->showTransientMessage(cantOpenLinkText());
    co_return opened;
}

} // namespace nobrel::commands
