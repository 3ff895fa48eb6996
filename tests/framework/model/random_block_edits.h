// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/editor_document.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace nobrel::framework::testkit {

// Makes repeatable random changes to a document and to a list of ids that serves as its reference.
// The seed fixes the whole run, and since the editor holds both by reference, they must start out
// equal and outlive it.
inline BlockPtr numberedParagraph(const QString &id)
{
    return ParagraphBlock::make(id, StyledText(id));
}

/// Random inserts, removals and replacements, mirrored in `model`.
struct RandomEditor
{
    std::mt19937 rng;
    EditorDocument &doc;
    QStringList &model;
    int next = 0;

    void step()
    {
        const int op = int(rng() % 4);
        // An empty model forces an insert, which keeps the modulo by its size below from dividing
        // by zero.
        if (op <= 1 || model.isEmpty()) {
            const int index = int(rng() % (model.size() + 1));
            const QString id = QString::number(next++);
            doc.insertBlock(index, numberedParagraph(id));
            model.insert(index, id);
        } else if (op == 2) {
            const int index = int(rng() % model.size());
            ASSERT_TRUE(doc.removeBlock(model[index]));
            model.removeAt(index);
        } else {
            const int index = int(rng() % model.size());
            const QString id = QString::number(next++);
            ASSERT_TRUE(doc.replaceBlock(model[index], numberedParagraph(id)));
            model[index] = id;
        }
    }
};

} // namespace nobrel::framework::testkit
