// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Opening the address of a link safely. A note's links lead to web pages, to
// mail, to other notes and to files beside them; none of them may start a
// program: a link to a script, an executable or a ".desktop" entry would run
// it if it were handed to the desktop's opener, so local files other than
// notes are only shown in the file manager.

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace nobrel::commands {

class CommandWindow;

/// What a link's address leads to.
struct LinkDestination
{
    enum class Kind {
        web, ///< http, https or mailto: the desktop's handler
        note, ///< a Markdown note: opens in Nobrel, in its own window
        localFile, ///< any other local file or folder: shown in the file manager
        otherScheme, ///< another application's address: asked about first
        refused, ///< runs code or a program (a script address, an executable): never opened
        invalid, ///< nothing that can be opened
    };
    Kind kind = Kind::invalid;
    QUrl url;
    /// The local path, for notes and local files.
    QString path;
    /// The scheme in lower case, for other schemes.
    QString scheme;
    /// Why it is refused, for refused links.
    QString reason = {};
};

/// Sorts `address` (surrounding white space ignored). A relative path is
/// taken from the folder of `documentPath`; without one it cannot be found.
LinkDestination linkDestination(const QString &address, const std::optional<QString> &documentPath);

/// The desktop side of opening a link, replaced in tests.
struct LinkOpeners
{
    /// The desktop's handler for an address; true when it took it.
    std::function<bool(const QUrl &url)> openUrl;
    /// Shows a file in the file manager; failures reach the caller.
    std::function<QCoro::Task<>(QString path)> revealInFileManager;
};

/// The question asked before another application opens a link: the whole
/// address, encoded so that no lookalike or reordering character can hide
/// what it is, and elided in the middle when long.
QString otherApplicationTitle();
QString otherApplicationText(const QString &scheme, const QUrl &url);
/// The most characters of an address the question shows.
constexpr int shownAddressLength = 160;
/// The message when a link is refused.
QString refusedLinkTitle();
/// The message when a link cannot be opened.
QString cantOpenLinkText();

/// Opens the link's address as its destination says, in or from `window`;
/// says "Can’t open this link" at the bottom of the window when it cannot.
/// True when something was opened or shown.
QCoro::Task<bool> openLink(std::shared_ptr<CommandWindow> window, QString address, LinkOpeners openers);

} // namespace nobrel::commands
