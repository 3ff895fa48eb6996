// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "channel/local_messenger.h"
#include "runner/file_open_relay.h"
#include "runner/host_store.h"
#include "runner/native_channels.h"

#include <QLibrary>
#include <QObject>
#include <QSet>
#include <QWindow>

#include <memory>

namespace nobrel::runner {

/// Ends the application when its last top-level window is destroyed (not
/// merely hidden: the application decides when a window goes away, for
/// example after asking about unsaved changes).
class LastWindowWatcher : public QObject
{
    Q_OBJECT
public:
    explicit LastWindowWatcher(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<QObject *> m_windows;
};

/// The host: creates every channel with its handler, in a fixed order, and
/// only then loads the application library and calls its entry point, so
/// that every call the library makes finds its handler.
class HostApplication : public QObject
{
    Q_OBJECT
public:
    HostApplication(HostStore *store, HostServices services, QObject *parent = nullptr);
    ~HostApplication() override;

    FileOpenRelay &fileOpen() { return *m_fileOpen; }
    NativeChannels &handlers() { return *m_handlers; }
    channel::LocalMessengerLink &link() { return m_link; }

    /// Attaches all handlers; the order is the one the application expects.
    void attachChannels();

    /// Where the application library is looked for: $NOBREL_APP_LIBRARY,
    /// then ../lib next to the program, then the program's own folder.
    static QStringList libraryCandidates();

    /// Loads the library and runs its entry point; on failure returns false
    /// with a message for the user.
    bool startApplication(QString *error);

private:
    channel::LocalMessengerLink m_link;
    FileOpenRelay *m_fileOpen;
    NativeChannels *m_handlers;
    QLibrary m_library;
};

} // namespace nobrel::runner
