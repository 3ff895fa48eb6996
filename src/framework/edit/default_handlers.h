// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_pipeline.h"

namespace nobrel::framework {

/// Builds a handler that answers `make(request)` for requests of kind `R`.
template<typename R, typename Make>
RequestHandler handlerFor(const QString &name, Make make)
{
    return {name, [make](EditPipeline &, const EditRequest &request) -> EditCommandPtr {
                if (const R *typed = request.template as<R>())
                    return make(*typed);
                return nullptr;
            }};
}

/// The framework's request handlers, one per framework request, in the
/// framework's order: selection and composer first, then typing, Enter,
/// deletion, styles, block changes and paste. `ReplaceAllBlocksRequest` is not
/// among them: the application appends `replaceAllBlocksHandler` where it
/// wants it.
QVector<RequestHandler> defaultRequestHandlers();

/// Takes `ReplaceAllBlocksRequest` with the framework's replace-all command.
RequestHandler replaceAllBlocksHandler();

} // namespace nobrel::framework
