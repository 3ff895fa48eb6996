// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

namespace nobrel::editor {

/// The Markdown forms of an image and of a link's title. The reader decides from them which images
/// become image blocks and how an inline image's source is kept; the writer
/// writes image blocks with the same forms, so the two agree on what an
/// image that reads back as itself looks like.

/// The title of a link or an image as written after its destination: a
/// space and the title in double quotes, escaped so that it reads back as
/// itself; empty for no title.
QString linkTitleMarkdown(const QString &title);

/// ‹![alt](url)›, the plain form, with alt and url as they are.
QString imageMarkdown(const QString &alt, const QString &url);

/// Whether an image can be written in the plain form and read back as the
/// same image: an alt text without brackets, backslashes or line breaks and a
/// non-empty url without white space, parentheses, angle brackets or
/// backslashes.
bool isPlainImageSource(const QString &alt, const QString &url);

/// The Markdown source of an image, escaped so that it reads back as the
/// same image: the alt text with the characters that would take on meaning
/// escaped, the url in angle brackets where the plain form cannot hold it,
/// and the title (when not empty) in double quotes.
QString imageSource(const QString &alt, const QString &url, const QString &title = {});

} // namespace nobrel::editor
