// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "find/find_feature.h"

#include "find/text_match_replacement.h"

namespace nobrel::editor {

// Builds a new feature value on each call and registers a factory, so no handler is created here.
EditorFeature findFeature()
{
    EditorFeature feature;
    feature.name = QStringLiteral("find");
    // The factory ignores its context and captures nothing, so it holds no reference that could
    // dangle.
    feature.handlers.append({QStringLiteral("replaceTextMatchesHandler"), Precedence::low,
                             [](const FeatureContext &) { return replaceTextMatchesHandler(); }});
    return feature;
}

} // namespace nobrel::editor
