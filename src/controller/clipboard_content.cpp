// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "controller/clipboard_content.h"

#include "markdown/markdown_reader.h"

#include <QMimeData>

namespace nobrel::editor {

// Packs Markdown into a clipboard entry and reads text back from one; the two directions share
// only the format name. The new entry has no parent, so it belongs to the caller.
QMimeData *mimeDataForMarkdown(const QString &markdown)
{
    auto *data = new QMimeData;
    data->setText(markdown);
    data->setData(kMarkdownMimeType, markdown.toUtf8());
    const QString html = markdownToHtml(markdown);
    // An empty conversion adds no HTML format, so a program that prefers HTML still falls back to
    // the text.
    if (!html.isEmpty())
        data->setHtml(html);
    return data;
}

QString markdownFromMimeData(const QMimeData *data)
{
    if (!data)
        return QString();
    // Some programs name it by the older type.
    for (const QString &type : {kMarkdownMimeType, QStringLiteral("text/x-markdown")}) {
        if (data->hasFormat(type)) {
            const QString markdown = QString::fromUtf8(data->data(type));
            // A format that is present but empty does not end the search: the next type is tried,
            // then the plain text.
            if (!markdown.isEmpty())
                return markdown;
        }
    }
    return data->text();
}

} // namespace nobrel::editor
