// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

#include <stdexcept>

namespace nobrel::native {

/// A file operation the user started (reveal, tags, moving to the Trash)
/// failed; `message()` is the text shown to the user.
class FileOperationException : public std::runtime_error
{
public:
    explicit FileOperationException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace nobrel::native
