// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "extension/editor_feature.h"

namespace nobrel::images {

/// Images: the image component, which loads local images through the
/// window's granted folders and remote ones through the window's loader (the
/// shared loader when the screen gives none).
editor::EditorFeature imagesFeature();

} // namespace nobrel::images
