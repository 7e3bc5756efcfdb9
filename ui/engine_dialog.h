// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine's settings in the window (F6): the program and its arguments, the limit of each
// question (a time or a node limit) and the rule, written to the setting file opening-book reads
// too (library::engine::writesettings). What it holds is checked as the tool checks it before
// anything is written: a command that does not split or names no program, a program that is not
// there or cannot be run, a limit out of its range are said in the dialog, which stays open.

#include "library/engine/engine_command.h"

#include <QDialog>
#include <QString>

#include <array>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {

class MessageSink;

// The settings of the engine's questions in the window: engine/time and engine/nodes of the
// window's own settings when either is set there (the window's only place for them before the
// setting file held them), else the setting file's; engine/rule when set there, else the
// file's. A value of the window's settings that does not read gives the words of a box, and
// settings stays as far as it was read.
std::optional<QString> windowengine(const library::engine::EngineSettings& file,
                                    library::engine::EngineSettings& settings);

class EngineDialog : public QDialog {
public:
    // Shows the settings as they are now: the setting file's command as the file holds it (its
    // lines joined), the limits and the rule as the window uses them (windowengine). With
    // bookrule, the rule the book's notes name, the rule shown is the book's, and the dialog
    // says so: a rule chosen then is the book's, not the settings'.
    explicit EngineDialog(MessageSink* boxes, QWidget* parent = nullptr,
                          std::optional<core::Rule> bookrule = std::nullopt);

    // 确定: checks what the dialog holds and writes it; the dialog closes only once it is
    // written. The window's own engine/time and engine/nodes go, as the file holds the limits
    // now, and engine/rule takes the rule, unless the book has its own: then the setting file's
    // rule and engine/rule stay as they were, and bookrule() says what the book's becomes.
    void accept() override;

    // After 确定, for a book with a rule of its own: the rule chosen for it (the same, or
    // another the window then writes to the book's notes). None for a book without one.
    [[nodiscard]] std::optional<core::Rule> bookrule() const { return chosenbook_; }

    QLineEdit* command = nullptr;   // the program and its arguments, as the setting file holds them
    QPushButton* choose = nullptr;  // a file dialog for the program, which replaces the first word
    QRadioButton* bytime = nullptr;
    QLineEdit* time = nullptr;  // milliseconds a position
    QRadioButton* bynodes = nullptr;
    QLineEdit* nodes = nullptr;  // a node limit
    QComboBox* rule = nullptr;   // freestyle, standard, renju, in this order
    QLabel* note = nullptr;      // what else the user should know: OPENING_ENGINE, a bad line
    QLabel* problem = nullptr;   // why 确定 wrote nothing; empty until then
    QPushButton* ok = nullptr;

private:
    void chooseprogram();

    MessageSink* boxes_;
    std::optional<core::Rule> bookrule_;    // the book's own rule when shown
    std::optional<core::Rule> chosenbook_;  // the rule chosen for it at 确定
    std::string shown_;                              // the command as first shown
    library::engine::EngineSettings file_;           // what the setting file set when shown
    library::engine::EngineSettings shownsettings_;  // what the window used then
    std::array<QString, 2> shownlimits_;             // the time's and the nodes' fields then
};

}  // namespace ui
