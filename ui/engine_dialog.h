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
    // lines joined), the limits and the rule as the window uses them (windowengine).
    explicit EngineDialog(MessageSink* boxes, QWidget* parent = nullptr);

    // 确定: checks what the dialog holds and writes it; the dialog closes only once it is
    // written. The window's own engine/time and engine/nodes go, as the file holds the limits
    // now, and engine/rule takes the rule.
    void accept() override;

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
    std::string shown_;                              // the command as first shown
    library::engine::EngineSettings file_;           // what the setting file set when shown
    library::engine::EngineSettings shownsettings_;  // what the window used then
    std::array<QString, 2> shownlimits_;             // the time's and the nodes' fields then
};

}  // namespace ui
