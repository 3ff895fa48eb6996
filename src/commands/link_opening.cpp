// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/link_opening.h"

#include "commands/command_window.h"
#include "controller/editor_controller.h"

#include <QDir>
#include <QFileInfo>

namespace nobrel::commands {

namespace {

// Sorts a link's address into a kind of destination, then acts on that kind. linkDestination
// parses the address and picks by scheme; file addresses and paths without a scheme go on to
// localDestination, which looks at the disk to tell notes, programs and other files apart.
// openLink runs the sorting first and then awaits the window or the openers it was given. A
// default LinkDestination has the kind invalid, so each check that fails returns empty braces and
// ends in the "can't open" message.
bool isNotePath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("md") || suffix == QLatin1String("markdown");
}

/// Files a desktop would start rather than show: anything marked
/// executable, and the launchers and scripts that run without the mark.
bool isProgram(const QFileInfo &info)
{
    // Compared with a lower-cased suffix that has no dot, so new entries must be written the same
    // way: "Setup.EXE" is looked up as "exe".
    static const QStringList launchers{QStringLiteral("desktop"),  QStringLiteral("sh"),  QStringLiteral("command"),
                                       QStringLiteral("exe"),      QStringLiteral("bat"), QStringLiteral("cmd"),
                                       QStringLiteral("com"),      QStringLiteral("msi"), QStringLiteral("jar"),
                                       QStringLiteral("appimage"), QStringLiteral("run"), QStringLiteral("flatpakref"),
                                       QStringLiteral("ps1"),      QStringLiteral("vbs")};
    // Folders are settled before the executable check, because on Unix a folder's execute bit only
    // means it may be entered. A folder ending in ".app" is an application bundle and counts as a
    // program.
    if (info.isDir())
        return info.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
    if (launchers.contains(info.suffix().toLower()))
        return true;
    if (!info.isExecutable())
        return false;
    // The mark alone says little (a FAT drive marks every file): a program
    // is a script or a binary that carries it.
    QFile file(info.filePath());
    // A marked file that cannot be read cannot be ruled out, so it counts as a program.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(4);
    // The ELF literal is split in two because a hex escape takes every hex digit after it: joined
    // up, the "E" would become part of the escape.
    return head.startsWith("#!")
           || head
                  == "\x7f"
                     "ELF";
}

LinkDestination refusedProgram(const QString &path)
{
    LinkDestination destination;
    destination.kind = LinkDestination::Kind::refused;
    destination.path = path;
    destination.reason = QStringLiteral("“") + QFileInfo(path).fileName()
                         + QStringLiteral("” is a program, and links never start programs.");
    return destination;
}

// Expects a path that is already absolute or joined to the note's folder. The order matters:
// existence first, then notes, then programs, and only what is left becomes a localFile.
LinkDestination localDestination(const QString &path, const QUrl &url)
{
    LinkDestination destination;
    destination.url = url;
    destination.path = QDir::cleanPath(path);
    const QFileInfo info(destination.path);
    if (!info.exists())
        return {};
    // A note opens here, whatever its marks say.
    if (info.isFile() && isNotePath(destination.path)) {
        // Needs a real file: a folder named "old.md" falls through to the checks below and is
        // shown as a folder.
        destination.kind = LinkDestination::Kind::note;
        return destination;
    }
    if (isProgram(info))
        return refusedProgram(destination.path);
    destination.kind = LinkDestination::Kind::localFile;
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

QString otherApplicationText(const QString &scheme, const QUrl &url)
{
    QString address = QString::fromLatin1(url.toEncoded());
    // With the limit of 160, the first 80 characters, the ellipsis and the last 79 make exactly
    // 160.
    if (address.size() > shownAddressLength) {
        const int head = shownAddressLength / 2;
        address = address.left(head) + QStringLiteral("…") + address.right(shownAddressLength - head - 1);
    }
    // Both values go in through one arg call, which replaces the markers in a single pass. Chained
    // calls would take a "%20" in the encoded address for a place marker.
    return QStringLiteral("“%1” is a “%2:” address, which another application on this computer handles.")
        .arg(address, scheme);
}

QString refusedLinkTitle()
{
    return QStringLiteral("This link can’t be opened");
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
    // Tolerant mode accepts addresses as people type them, such as a path with a bare space in it.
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
        // "mailto:?subject=Hi" has no recipient and so an empty path; it ends up invalid.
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
        // For a note at "/notes/a/n.md", the link "../b.md" is joined to "/notes/a/../b.md", which
        // localDestination tidies to "/notes/b.md".
        return localDestination(QFileInfo(*documentPath).dir().filePath(path), url);
    }
    // Addresses that are code, or carry a document that runs where it opens.
    if (scheme == QLatin1String("javascript") || scheme == QLatin1String("vbscript")
        || scheme == QLatin1String("data")) {
        LinkDestination refused{LinkDestination::Kind::refused, url, {}, scheme};
        refused.reason = QStringLiteral("Links to “%1:” addresses can run code, so they are never opened.").arg(scheme);
        return refused;
    }
    return {LinkDestination::Kind::otherScheme, url, {}, scheme};
}

// The parameters are taken by value so that the coroutine's frame owns them: the caller's copies
// may be gone when it resumes after an await.
QCoro::Task<bool> openLink(std::shared_ptr<CommandWindow> window, QString address, LinkOpeners openers)
{
    const std::shared_ptr<editor::EditorController> editor = window->editor();
    const LinkDestination destination = linkDestination(address, editor ? editor->path() : std::nullopt);
    bool opened = false;
    switch (destination.kind) {
    case LinkDestination::Kind::web: opened = openers.openUrl && openers.openUrl(destination.url); break;
    case LinkDestination::Kind::note: {
        auto open = window->openFileInNewWindow(destination.path);
        co_await open;
        opened = true;
        break;
    }
    case LinkDestination::Kind::localFile:
        if (openers.revealInFileManager) {
            // A failure to show the file ends here and becomes the message below instead of
            // reaching the caller.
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
        auto ask = window->confirmCautiously(otherApplicationTitle(),
                                             otherApplicationText(destination.scheme, destination.url), openText());
        // Saying no is the user's choice and not a failure, so it returns without the "can't open"
        // message.
        if (!co_await ask)
            co_return false;
        opened = openers.openUrl && openers.openUrl(destination.url);
        break;
    }
    case LinkDestination::Kind::refused:
        if (window->isLive())
            window->showMessage(refusedLinkTitle(), destination.reason);
        co_return false;
    case LinkDestination::Kind::invalid: break;
    }
    // The window may have closed during an await above, so it is asked again before anything is
    // shown in it.
    if (!opened && window->isLive())
        window->showTransientMessage(cantOpenLinkText());
    co_return opened;
}

} // namespace nobrel::commands
