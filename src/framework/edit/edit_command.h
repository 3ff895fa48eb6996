// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_context.h"

#include <QString>

#include <memory>

namespace nobrel::framework {

class CommandExecutor;

/// A change to make, answered by a request handler and run by the pipeline.
///
/// A command reads and changes the document and composer only through the
/// `EditContext` it is given, so that every change is recorded for undo,
/// reactions and listeners. It may run other commands through the executor;
/// they join the same transaction. A command that finds its target missing,
/// of the wrong kind or out of bounds does nothing.
class EditCommand
{
public:
    virtual ~EditCommand() = default;
    virtual void execute(EditContext &context, CommandExecutor &executor) = 0;
};
using EditCommandPtr = std::unique_ptr<EditCommand>;

/// Runs sub-commands inside the transaction of the command that holds it.
class CommandExecutor
{
public:
    explicit CommandExecutor(EditContext &context) : m_context(context) {}
    void execute(EditCommand &command) { command.execute(m_context, *this); }
    void execute(EditCommand &&command) { command.execute(m_context, *this); }
    EditContext &context() { return m_context; }

private:
    EditContext &m_context;
};

/// A command that does nothing: the answer of guards that block a request.
class NoOpCommand final : public EditCommand
{
public:
    void execute(EditContext &, CommandExecutor &) override {}
};

} // namespace nobrel::framework
