// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "runner/host_application.h"

#include "channel/app_entry_point.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace nobrel::runner {

// Starts the application library on top of the host's channels and ends the program once its
// windows are gone. The channels are attached to the host end of an in-process link, and the
// library's entry point receives the other end, so attaching must come before starting.
// Separately, an event filter notes top-level windows as they are shown and quits when the last
// one is destroyed.
LastWindowWatcher::LastWindowWatcher(QObject *parent) : QObject(parent) {}

bool LastWindowWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWindowType()) {
        auto *window = static_cast<QWindow *>(watched);
        // Menus, tool tips and dialogs come and go with their windows; only
        // top-level windows keep the application alive.
        if (window->type() == Qt::Window && !window->transientParent() && !m_windows.contains(window)) {
            // The set keeps a window that is hidden and shown again from being connected twice.
            // With two windows, destroying one leaves one entry, and destroying the other empties
            // the set and quits.
            m_windows.insert(window);
            connect(window, &QObject::destroyed, this, [this](QObject *gone) {
                // By the time this signal arrives the window part of the object is already
                // destroyed, so the pointer serves only as a key and must not be cast back.
                m_windows.remove(gone);
                if (m_windows.isEmpty()) {
                    // The zero timer lets the window's destructor finish before the event loop
                    // quits.
                    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
                }
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

// Relay and handlers are children of this object, which deletes them; the raw pointers don't own
// them.
HostApplication::HostApplication(HostStore *store, HostServices services, QObject *parent)
    : QObject(parent), m_fileOpen(new FileOpenRelay(this)),
      m_handlers(new NativeChannels(store, std::move(services), this))
{}

HostApplication::~HostApplication() = default;

void HostApplication::attachChannels()
{
    channel::BinaryMessenger *messenger = m_link.host();
    m_fileOpen->attachFileOpenChannel(messenger);
    m_handlers->attachFolderAccess(messenger);
    m_handlers->attachTrash(messenger);
    m_handlers->attachFinder(messenger);
    m_handlers->attachWindowChrome(messenger);
    m_handlers->attachImageAccess(messenger);
    m_handlers->attachFileAccess(messenger);
    m_handlers->attachUpdater(messenger);
}

QStringList HostApplication::libraryCandidates()
{
    QStringList candidates;
    // The override is put first but doesn't replace the others: if its file doesn't exist, the
    // usual places are still tried.
    const QString overridden = qEnvironmentVariable("NOBREL_APP_LIBRARY");
    if (!overridden.isEmpty()) {
        candidates.append(overridden);
    }
    const QDir programFolder(QCoreApplication::applicationDirPath());
    candidates.append(QDir::cleanPath(programFolder.filePath(QStringLiteral("../lib/libnobrel_app.so"))));
    candidates.append(
        QDir::cleanPath(programFolder.filePath(QStringLiteral("../" NOBREL_INSTALL_APP_LIBDIR "/libnobrel_app.so"))));
    candidates.append(programFolder.filePath(QStringLiteral("libnobrel_app.so")));
    return candidates;
}

bool HostApplication::startApplication(QString *error)
{
    const QStringList candidates = libraryCandidates();
    QString path;
    // The first existing file is final. If it fails to load, later candidates are not tried.
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        *error = QStringLiteral("The application library libnobrel_app.so was not found (looked at %1).")
                     .arg(candidates.join(QStringLiteral(", ")));
        return false;
    }
    m_library.setFileName(path);
    if (!m_library.load()) {
        *error = QStringLiteral("The application library could not be loaded: %1").arg(m_library.errorString());
        return false;
    }
    // The cast is unchecked, so the exported function must have exactly this signature.
    auto entry = reinterpret_cast<NobrelAppEntryPoint>(m_library.resolve(NOBREL_APP_ENTRY_POINT_NAME));
    if (!entry) {
        *error = QStringLiteral("The application library %1 has no entry point.").arg(path);
        return false;
    }
    // Zero means started; any other status is reported as a failure.
    const int status = entry(NOBREL_APP_ABI_VERSION, m_link.application());
    if (status != 0) {
        *error = QStringLiteral("The application library did not start (status %1).").arg(status);
        return false;
    }
    return true;
}

} // namespace nobrel::runner
