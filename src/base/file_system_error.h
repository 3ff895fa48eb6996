// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

#include <stdexcept>

namespace nobrel::editor {

/// A failed file operation: the operating system's message (or our own, for
/// failures the system does not report, such as text that is not UTF-8), the
/// path of the file it concerns and, when the system gave one, its errno.
class FileSystemError : public std::runtime_error
{
public:
    FileSystemError(const QString &message, const QString &path, int errorCode = 0)
        : std::runtime_error((message + QStringLiteral(": ") + path).toStdString()), m_message(message), m_path(path),
          m_errorCode(errorCode)
    {}

    /// The message alone, without the path.
    const QString &message() const { return m_message; }
    const QString &path() const { return m_path; }
    /// The errno of the failed call, or 0 when the failure is not a system error.
    int errorCode() const { return m_errorCode; }

private:
    QString m_message;
    QString m_path;
    int m_errorCode;
};

} // namespace nobrel::editor
